// The sample members of the option, death-match, group and mail windows: their
// buttons (four looks each, labelled), the option sliders, the group page's faces
// and bars.
#pragma once

#include "tools/mksample/SampleMembers.h"

namespace sample {

// The member bars of the group page: 46 pixels wide.
constexpr int kGroupBarWidth = 46, kGroupBarHeight = 8;
// The group page's faces, one frame per class code 0-5.
constexpr int kGroupFaceWidth = 50, kGroupFaceHeight = 55;

// Adds the members no earlier generator has added.
void AddSocialMembers(std::vector<SampleMember>& members);

}  // namespace sample
