// The colony scene's sample pictures: the day and the night sky and the frame
// around the minimap.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sample {

void AddColonySceneFiles(std::map<std::string, std::vector<uint8_t>>& files);

}  // namespace sample
