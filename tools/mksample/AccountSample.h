// The account screens' members of the sample "Bramwold.dat": the ten windows
// (one frame each, each in its own accent colour, with inset boxes where the
// fields stand and ASCII labels), the progress bar, the four-frame buttons with
// their labels and the six turning character previews.
#pragma once

#include "tools/mksample/SampleMembers.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sample {

// Where a window shows its accent colour, from its top left corner.
constexpr int kAccentProbeX = 10, kAccentProbeY = 10;
constexpr int kAccountPreviewFrames = 24;

struct AccountWindowArt {
    const char* member;
    int width, height;
    uint16_t accent;
};
// The ten windows.
const std::vector<AccountWindowArt>& AccountWindowArts();

struct AccountButtonArt {
    const char* member;
    int width, height;
    const char* label;
    int labelY = -1;    // the label's top row; centred down the button when negative
    int maxScale = 2;   // the label's largest scale (one size for a row of buttons)
};
const std::vector<AccountButtonArt>& AccountButtonArts();

// The previews by class code 0-5.
const std::vector<std::string>& AccountPreviewNames();

// Adds the account screens' members; throws std::runtime_error when the members
// given lack one of the sounds or the cursor the screens use (other generators
// make them, so call it after those).
void AddAccountMembers(std::vector<SampleMember>& members);
// The names of those sounds and the cursor not among the members (empty when all are).
std::vector<std::string> MissingAccountMembers(const std::vector<SampleMember>& members);

}  // namespace sample
