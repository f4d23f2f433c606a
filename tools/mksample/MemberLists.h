// How a window's generator puts its members among the ones already listed. The
// list's order is the archive's, so each way keeps the places it gives.
#pragma once

#include "tools/mksample/SampleMembers.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace sample {

// The name with A-Z turned to a-z (member names are matched without case).
std::string Lower(std::string s);

// Appends `own`, each after taking out the members of its name listed before it.
void ReplaceMembers(std::vector<SampleMember>& members, const std::vector<SampleMember>& own);

// Appends only members whose names, in any case, are not listed yet: the first of a name stays.
class NewMembers {
public:
    explicit NewMembers(std::vector<SampleMember>& members);
    void Add(const std::string& name, std::function<Bytes()> make);

private:
    std::vector<SampleMember>& m_members;
    std::set<std::string> m_seen;
};

}  // namespace sample
