// The updater's "version" file: the version stamps of "Bramwold.exe" and
// "Zarn.exe", four numbers each, most significant first.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Reads the eight numbers of an open text stream into the two stamps. The
// numbers pass through four places that both groups share, so a number missing
// from the second group repeats the one in the same place of the first; missing
// numbers of the first group are 0. Only the low 8 bits of each number count.
void ReadVersionStamps(std::FILE* file, uint32_t (&stamps)[2]);
// The file's text: two lines of "%d %d %d %d\n", the numbers as unsigned bytes.
std::string FormatVersionStamps(const uint32_t (&stamps)[2]);
