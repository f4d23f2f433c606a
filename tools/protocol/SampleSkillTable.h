// The skill definitions of the sample archive: the writers' sample skills with
// the training window's cases (Korean descriptions over 120 bytes, costs within
// a new character's means, one skill needing an item, one needing a skill). The
// sample-data builder writes them; the test game re-checks a learning against them.
#pragma once

#include "tools/writers/ObrWriters.h"

#include <vector>

namespace gameproto {

// Ids 0-45, index = id.
const std::vector<writers::SkillSpec>& SampleSkillTable();
// The skill file of that table, with normal and dim icons.
writers::Bytes SampleSkillFile();

}  // namespace gameproto
