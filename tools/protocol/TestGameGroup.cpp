// The test game's groups and death-match challenges: invitations answered by the
// invited player, joins told to every member with the members' HP and ESP, the
// disband, leave, expel and leader changes told to every member, the status and
// name requests, challenges relayed with the challenger's name and accepts
// recorded; and the option fields of the block that the client stores.
#include "tools/protocol/TestGame.h"

#include "tools/protocol/CharRecord.h"

#include <algorithm>

namespace gameproto {
using namespace rec;
namespace {

// Keeps membership as a group number on each session, with 0 for no group, and the leader's object
// id apart in m_GroupLeaders. An invitation waits under the invited player's id until a matching
// accept takes it or a later invitation replaces it; OnGroupJoin then numbers the group if the
// inviter had none and tells both sides. Leaving, expelling and disbanding send their message
// before the number is cleared, because GroupClients finds the receivers by that number.
// Challenges and accepts leave the groups untouched.
constexpr size_t kMostMembers = 6;
// The block's option names (six of 12 bytes) and the two option switches.
constexpr size_t kBlockNames = 94, kBlockNamesSize = 72, kBlockSwitches = 166, kBlockSwitchesSize = 2;
// Groups made here are numbered from this on (1 is the preset group of SetGroup).
constexpr unsigned kFirstGroup = 100;

}  // namespace

std::vector<int> TestGame::GroupClients(unsigned group) const
{
    std::vector<int> clients;
    // Number 0 stands for no group; without this test all ungrouped players would be returned as
    // if they were one group.
    if (group == 0)
        return clients;
    for (const auto& [c, s] : m_Sessions)
        if (s.group == group && s.objId != 0)
            clients.push_back(c);
    return clients;
}

// A recorded leader is returned first. Without one the names in m_Group are tried in their own
// order, so the answer does not depend on who connected first. The result is 0 when none of them
// is present.
unsigned TestGame::GroupLeader(unsigned group) const
{
    auto it = m_GroupLeaders.find(group);
    if (it != m_GroupLeaders.end())
        return it->second;
    // The preset group is led by its first member present.
    for (const std::string& name : m_Group)
        for (const auto& [c, s] : m_Sessions)
            if (s.group == group && s.character == name && s.objId != 0)
                return s.objId;
    return 0;
}

// A session without a usable record still gets an entry, with HP, ESP and level 0; name and class
// code come from the session itself.
GroupEntry TestGame::GroupEntryOf(const Session& s)
{
    Bytes* r = RecordOfSession(s);
    GroupEntry e{s.objId, r ? Get32(*r, kHp) : 0, r ? Get32(*r, kEsp) : 0, s.character};
    e.classCode = s.classCode;
    e.level = r ? Get16(*r, kLevel) : 0;
    return e;
}

void TestGame::SendToGroup(unsigned group, const Bytes& message)
{
    for (int c : GroupClients(group))
        Send(c, message);
}

// Sends nothing, so a caller that wants the members to know must tell them first. The leader entry
// goes too, or GroupLeader would still answer for the dead number.
void TestGame::DissolveGroup(unsigned group)
{
    for (auto& [c, s] : m_Sessions)
        if (s.group == group)
            s.group = 0;
    m_GroupLeaders.erase(group);
}

// If player 7, alone, invites player 9 as the first group made here, the group becomes 100 with
// leader 7. Player 9 then gets a list holding 7, and 7 gets an entry for 9.
void TestGame::OnGroupJoin(int client, Session& s, Session& inviter)
{
    if (inviter.group == 0) {
        inviter.group = m_nNextGroup++;
        m_GroupLeaders[inviter.group] = inviter.objId;
    }
    const unsigned group = inviter.group;
    const unsigned leader = GroupLeader(group);
    std::vector<GroupEntry> others;
    std::vector<int> otherClients;
    // The members are collected before the newcomer's group is set, otherwise the newcomer would
    // stand in the list of others and be told about itself.
    for (int c : GroupClients(group)) {
        others.push_back(GroupEntryOf(m_Sessions[c]));
        otherClients.push_back(c);
    }
    s.group = group;
    Send(client, GroupJoined(1, leader, others));
    const GroupEntry joined = GroupEntryOf(s);
    for (int c : otherClients) {
        Send(c, GroupJoined(2, leader, {joined}));
        // Each side watches the other and hears its HP and ESP.
        Send(c, GroupWatch(s.objId));
        Send(c, Stats(2, s.objId, joined.hp, joined.esp));
        const Session& o = m_Sessions[c];
        Send(client, GroupWatch(o.objId));
        const GroupEntry e = GroupEntryOf(o);
        Send(client, Stats(2, o.objId, e.hp, e.esp));
    }
}

// False means that the message is not one of this method's; a malformed or refused request still
// returns true and is dropped.
bool TestGame::OnGroupRequest(int client, Session& s, const Bytes& m)
{
    if (m.empty())
        return false;
    switch (m[0]) {
    case 60: {
        PairRequest q;
        int other = 0;
        Session* target = DecodeGroupInvite(m, &q) ? SessionOf(q.other, &other) : nullptr;
        if (!target || target == &s || !target->onMap)
            return true;
        // Only the leader (or a player alone) invites, into a group with room.
        if (s.group != 0 && (GroupLeader(s.group) != s.objId || GroupClients(s.group).size() >= kMostMembers))
            return true;
        // A target who already has a group is not asked: the inviter gets the message back with id
        // 0 and the target's name.
        if (target->group != 0) {
            Send(client, GroupInvitation(0, target->character));
            return true;
        }
        m_Invites[target->objId] = s.objId;
        Send(other, GroupInvitation(s.objId, s.character));
        return true;
    }
    case 61: {
        PairRequest q;
        if (!DecodeGroupAccept(m, &q))
            return true;
        auto it = m_Invites.find(s.objId);
        int inviterClient = 0;
        Session* inviter = SessionOf(q.other, &inviterClient);
        if (it == m_Invites.end() || it->second != q.other || !inviter || s.group != 0)
            return true;
        // The invitation is used up before the room is checked again, since others may have joined
        // after it was sent. An accept that finds six members therefore needs a new invitation.
        m_Invites.erase(it);
        if (inviter->group != 0 && GroupClients(inviter->group).size() >= kMostMembers)
            return true;
        OnGroupJoin(client, s, *inviter);
        return true;
    }
    case 62: {
        GroupRequest q;
        if (!DecodeGroupRequest(m, &q) || s.group == 0)
            return true;
        const unsigned group = s.group;
        const bool leads = GroupLeader(group) == s.objId;
        Session* member = q.sub >= 3 ? SessionOf(q.member) : nullptr;
        const bool memberHere = member && member != &s && member->group == group;
        if (q.sub == 1 && leads) {
            SendToGroup(group, GroupChange(1, 0));
            DissolveGroup(group);
        } else if (q.sub == 2 && !leads) {
            SendToGroup(group, GroupChange(2, s.objId));
            s.group = 0;
        } else if (q.sub == 3 && leads && memberHere) {
            SendToGroup(group, GroupChange(3, member->objId));
            member->group = 0;
        } else if (q.sub == 4 && leads && memberHere) {
            m_GroupLeaders[group] = member->objId;
            SendToGroup(group, GroupChange(4, member->objId));
        }
        // A group of one is none.
        if (GroupClients(group).size() == 1)
            DissolveGroup(group);
        return true;
    }
    case 81:
    case 82: {
        std::array<unsigned, 5> ids{};
        if (!DecodeGroupIds(m, &ids))
            return true;
        std::vector<StatusRecord> status;
        std::vector<NameRecord> names;
        // Zero ids, unknown ids and characters without a record are left out, so the answer can
        // hold fewer than five entries, or none.
        for (unsigned id : ids) {
            Session* o = id != 0 ? SessionOf(id) : nullptr;
            Bytes* r = o ? RecordOfSession(*o) : nullptr;
            if (!r)
                continue;
            status.push_back({id,
                              {unsigned(Get32(*r, kHp)), unsigned(Get32(*r, kEsp)), unsigned(Get32(*r, kWisdom)),
                               unsigned(Get32(*r, kQualities)), unsigned(Get32(*r, kSinew)),
                               unsigned(Get32(*r, kDexterity))}});
            names.push_back({id, o->character});
        }
        Send(client, m[0] == 81 ? GroupStatus(status) : GroupNames(names));
        return true;
    }
    case 20: {
        ChallengeRequest q;
        if (m.size() < 2 || (m[1] != 1 && m[1] != 2))
            return false;
        if (!DecodeChallenge(m, &q))
            return true;
        int other = 0;
        Session* target = SessionOf(q.other, &other);
        if (!target || target == &s)
            return true;
        if (q.sub == 1)
            Send(other, DeathmatchChallenge(s.objId, target->objId, q.stake, s.character));
        else
            m_Accepts.push_back({target->objId, s.objId, q.stake});
        return true;
    }
    default:
        return false;
    }
}

// The answer says whether the code is an option field, not whether it was stored: data of the
// wrong length is ignored but still returns true. Code 46 fills bytes 94 to 165 of the block, code
// 47 bytes 166 and 167.
bool TestGame::KeepOptionField(const Session& s, unsigned code, const Bytes& data)
{
    if (code != 46 && code != 47)
        return false;
    Bytes* block = BlockOfSession(s);
    const size_t at = code == 46 ? kBlockNames : kBlockSwitches;
    const size_t size = code == 46 ? kBlockNamesSize : kBlockSwitchesSize;
    if (block && data.size() == size && at + size <= block->size())
        std::copy(data.begin(), data.end(), block->begin() + static_cast<long>(at));
    return true;
}

std::vector<TestGame::Accept> TestGame::Accepts()
{
    // The list is copied while the lock is held, so the caller can read its copy without it.
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Accepts;
}

Bytes TestGame::BlockOf(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Character* c = FindCharacter(name);
    return c ? c->block : Bytes{};
}

}  // namespace gameproto
