/*
 * Merges generated members into an ordered list in two ways: ReplaceMembers lets the newcomer win
 * and compares names as spelt, NewMembers keeps the first and compares them lowered.
 */
#include "tools/mksample/MemberLists.h"

#include <algorithm>

namespace sample {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return s;
}

void ReplaceMembers(std::vector<SampleMember>& members, const std::vector<SampleMember>& own)
{
    for (const SampleMember& m : own) {
        // Erasing before each append also means that the last of two equal names within own wins.
        members.erase(std::remove_if(members.begin(), members.end(),
                                     [&](const SampleMember& other) { return other.name == m.name; }),
                      members.end());
        members.push_back(m);
    }
}

NewMembers::NewMembers(std::vector<SampleMember>& members) : m_members(members)
{
    for (const SampleMember& m : members)
        m_seen.insert(Lower(m.name));
}

void NewMembers::Add(const std::string& name, std::function<Bytes()> make)
{
    // The insert reports whether the lowered name was new; otherwise make is dropped.
    if (m_seen.insert(Lower(name)).second)
        m_members.push_back({name, std::move(make)});
}

}  // namespace sample
