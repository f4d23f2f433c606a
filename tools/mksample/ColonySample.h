// The colony mode's sample files: every texture and ".val" mesh the colony
// objects, the building classes, the markers, the cursor and the ground read,
// drawn procedurally, written into a "colony" folder beside "Bramwold.dat".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sample {

struct ColonyFile {
    std::string name;  // as the colony mode asks for it: "\building\police.bmp"
    std::vector<uint8_t> data;
};

// Every file, each name once.
std::vector<ColonyFile> ColonyFiles();

// Where a name lands under the game folder: dir/colony/building/police.bmp.
std::filesystem::path ColonyPath(const std::filesystem::path& dir, const std::string& name);

// Writes every file through write (which puts one file in place whole); false
// when a folder cannot be made or a write fails.
using WriteFileFn = bool (*)(const std::filesystem::path& target, const std::vector<uint8_t>& data);
bool WriteColonyFolder(const std::filesystem::path& dir, WriteFileFn write);

}  // namespace sample
