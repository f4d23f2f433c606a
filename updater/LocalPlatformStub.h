// LOCAL STUB until the platform layer offers these (asked of the core helper):
// putting a file's data, or a folder's entries, on the disk.
#pragma once

#include <cstdio>

// fflush is not enough: the data must survive a power cut before it replaces an
// installed file.
bool VeltropSyncFile(std::FILE* file);
// A file or a folder by its path.
bool VeltropSyncPath(const char* path);
