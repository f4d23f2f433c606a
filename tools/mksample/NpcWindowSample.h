// The sample pictures of the ranking, blacksmith and quality-up windows, sized to
// hold their children, with their buttons in four looks (ButtonLookColour), the
// repair cells' highlight and the quality energy bar.
#pragma once

#include "tools/mksample/SampleMembers.h"

#include <vector>

namespace sample {

// Adds them; a member of the same name already listed (a stand-in) gives way.
void AddNpcWindowMembers(std::vector<SampleMember>& members);

}  // namespace sample
