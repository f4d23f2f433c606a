// The character book's and the skill training window's members of the sample
// "Bramwold.dat": the tab, page, topic and arrow buttons (four looks each), the
// training window's picture, the ten help texts and the skill definitions the
// training window offers.
#pragma once

#include "tools/mksample/SampleMembers.h"

#include <string>
#include <vector>

namespace sample {

// The help topics' member names ("Move.htx" .. "Etc.htx") and their CP949 texts.
const std::vector<std::pair<std::string, std::string>>& HelpTexts();

// Adds the members, or takes the place of a member of the same name made before.
void AddBookMembers(std::vector<SampleMember>& members);

}  // namespace sample
