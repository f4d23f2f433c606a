// The kingdom screen's sample pictures: the menu bar's pictures and masks, the
// window buttons in their normal and highlighted looks, the main menu's
// buttons, the set-up dialog's level buttons and label picture.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sample {

// Adds every picture the kingdom screen's panels load, each name once.
void AddColonyUiFiles(std::map<std::string, std::vector<uint8_t>>& files);

}  // namespace sample
