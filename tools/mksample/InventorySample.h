// The sample pictures of the inventory windows (200 male, 201 female): the window
// with the grid's cells and the equipment wells, the equipment slots, the body
// lines and hand marks, the money button, and the money window's four buttons.
#pragma once

#include "tools/mksample/SampleMembers.h"

#include <vector>

namespace sample {

// Adds them; a member of the same name already listed (a stand-in) gives way.
void AddInventoryMembers(std::vector<SampleMember>& members);

}  // namespace sample
