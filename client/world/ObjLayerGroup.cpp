// Groups of up to six players, death-match challenges, the wanted count and the
// chat lines of other players.
#include "client/world/ObjLayer.h"

#include "client/ingame/GameUI.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/world/ObjLayerWire.h"

#include <cstring>

namespace {

// Window numbers for IsWindowOpen and SetWindowState. In this code state 1 brings a window up and
// state 3 is given to a window that is to go away.
constexpr int kProfileWindow = 26;
constexpr int kInvitationWindow = 327;
constexpr int kGroupPanel = 329;
constexpr int kDeathmatchEntryWindow = 309;
constexpr int kDeathmatchWindow = 312;
// String-table texts.
constexpr UINT kMsgJoinedOther = 218, kMsgAlreadyGrouped = 214, kMsgNotAround = 215;
constexpr UINT kMsgInvited = 50, kMsgMemberAdded = 51, kMsgMemberLeft = 52, kMsgDisbanded = 55, kMsgJoined = 56;
constexpr UINT kMsgInviteSent = 57, kMsgExpelled = 58, kMsgNewLeader = 59, kMsgCannotInvite = 60;
constexpr UINT kMsgInGroup = 61, kMsgNotLeader = 62, kMsgNotLeaderLead = 63, kMsgNotLeaderExpel = 64;
constexpr UINT kMsgNotInvited = 65, kMsgCannotLeave = 67, kMsgChallengeNotice = 73;
constexpr UINT kMsgChallengeSent = 187, kMsgChallengeStake = 188, kMsgChallenge = 189;
// The chat packet: the 17-byte head and up to 259 bytes of text.
constexpr int kChatHead = 17, kChatText = 259;
// Own block byte 82, changed by the wanted count.
constexpr int kBlockByte82 = 82;

// A group table starts with the 16-bit ID of the leader, followed by the entries, so entry 0
// begins at offset 2. The index is not checked here; it must lie in 0 to kGroupEntries - 1.
BYTE* Entry(BYTE* table, int i) { return table + 2 + kGroupEntrySize * i; }
const BYTE* Entry(const BYTE* table, int i) { return table + 2 + kGroupEntrySize * i; }
// The ID is the first two bytes of an entry, and 0 marks the entry as free.
int EntryId(const BYTE* table, int i) { return static_cast<int>(GetU16(Entry(table, i))); }
bool IsOwn(unsigned id) { return objmsg::IsOwnId(static_cast<int>(id)); }

// The first of entries 1-5 holding the ID (0: a free one), or -1.
int FindEntry(const BYTE* table, int id)
{
    // Entry 0 is left out because OnGroupJoined keeps the own ID there. The ID is cut to 16 bits
    // to compare like with like, since the table holds no more than that.
    for (int i = 1; i < kGroupEntries; ++i)
        if (EntryId(table, i) == static_cast<int>(static_cast<uint16_t>(id)))
            return i;
    // For an ID this means "not in the group"; for a search with 0 it means "no room left".
    return -1;
}

// Empties the entry among 1-5 that holds the ID, if one does.
void ClearEntryOf(BYTE* table, unsigned id)
{
    // The entries behind are not moved up. The hole stays where it is, and the next FindEntry with
    // 0 returns the first such hole for a new member.
    const int i = FindEntry(table, static_cast<int>(id));
    if (i > 0)
        std::memset(Entry(table, i), 0, kGroupEntrySize);
}

// The answers that change the group call this so that an open panel does not keep buttons from
// before the change. With the panel closed or without a game UI it does nothing.
void ResetPanelButtons()
{
    if (objmsg::IsWindowOpen(kGroupPanel) && g_pGameUI)
        g_pGameUI->ResetGroupButtons();
}

// The character's 12-byte name as a terminated text.
objmsg::Name12 NameOf(const CCharObj* c) { return objmsg::Name12(c->GetRecord()->aby + kRecName); }

}  // namespace

// ---- Tests on a group table ------------------------------------------------------------------------

bool CObjLayer::IsGroupLeader(const BYTE* t)
{
    // A character that leads has its own ID at the head of the table. ResetGroupToSelf uses the
    // own ID for a lone character too, so the head alone does not prove a group and the entries
    // must be searched as well.
    if (!IsOwn(GetU16(t)))
        return false;
    // Entry 0 takes part in the loop but cannot count, because the own ID is excluded. One foreign
    // ID is enough.
    for (int i = 0; i < kGroupEntries; ++i)
        if (EntryId(t, i) != 0 && !IsOwn(EntryId(t, i)))
            return true;
    return false;
}

// A member has its own ID in an entry while someone else's ID is at the head. A leader therefore
// fails this test, and the same table cannot pass both this and IsGroupLeader.
bool CObjLayer::IsGroupMember(const BYTE* t)
{
    if (GetU16(t) != 0 && IsOwn(GetU16(t)))
        return false;
    // The scan has to include entry 0, where OnGroupJoined writes the own ID.
    for (int i = 0; i < kGroupEntries; ++i)
        if (IsOwn(EntryId(t, i)))
            return true;
    return false;
}

// Inviting needs the own ID at the head and a free entry. A lone character qualifies like a leader
// does, which is how a new group can begin.
bool CObjLayer::CanInvite(const BYTE* t)
{
    if (!IsOwn(GetU16(t)))
        return false;
    for (int i = 0; i < kGroupEntries; ++i)
        if (EntryId(t, i) == 0)
            return true;
    return false;
}

bool CObjLayer::IsUngrouped(const BYTE* t)
{
    // Looks at the head of the table alone; the entries are not read.
    return IsOwn(GetU16(t));
}

// m_abyGroupBlock is the layer's own table and exists without a character. The answers change it
// first and then call this, so the character's copy lags until the call is made.
void CObjLayer::CopyGroupToMyChar()
{
    if (m_pMyChar)
        std::memcpy(m_pMyChar->GetGroupTable(), m_abyGroupBlock, kGroupBlockSize);
}

void CObjLayer::ResetGroupToSelf()
{
    // The clearing has to come first, or it would wipe the own ID again. This changes the layer's
    // table; the callers follow it with CopyGroupToMyChar.
    std::memset(m_abyGroupBlock, 0, sizeof m_abyGroupBlock);
    SetOwnGroupId(g_nMyObjId);
}

// ---- Requests ---------------------------------------------------------------------------------------

namespace {
// Five bytes: the command, then two 16-bit IDs. Both callers put the own ID first: 60 invites the
// second player, 61 accepts the second player's invitation.
void SendIdPair(int command, int first, int second)
{
    BYTE msg[5];
    CWireWriter w(msg, sizeof msg);
    w.U8(static_cast<unsigned>(command)).U16(static_cast<unsigned>(first)).U16(static_cast<unsigned>(second));
    objmsg::Send(w, msg);
}

// Command 62 grows with its sub-code: 1 (disband) is 2 bytes, 2 (leave) adds the own ID for 4, and
// 3 (expel) and 4 (new leader) add the member's ID for 6. The buffer fits the longest form.
void SendGroupChange(int sub, int memberId)
{
    BYTE msg[6];
    CWireWriter w(msg, sizeof msg);
    w.U8(62).U8(static_cast<unsigned>(sub));
    if (sub >= 2)
        w.U16(static_cast<unsigned>(g_nMyObjId));
    if (sub >= 3)
        w.U16(static_cast<unsigned>(memberId));
    objmsg::Send(w, msg);
}
}  // namespace

void CObjLayer::SendGroupInvite(int playerId)
{
    CCharObj* player = FindChar(playerId);
    // IDs from kFirstNpcId up are not players. A target that is gone, not a player or the own
    // character is passed over without a notice.
    if (!m_pMyChar || !player || playerId >= kFirstNpcId || player == m_pMyChar)
        return;
    if (CanInvite(m_abyGroupBlock)) {
        SendIdPair(60, g_nMyObjId, playerId);
        objmsg::SetWindowState(kProfileWindow, 3);
        objmsg::Notice(kMsgInviteSent, {TextArg(NameOf(player).text)});
    } else {
        objmsg::Notice(kMsgCannotInvite);
    }
}

void CObjLayer::SendJoinGroup()
{
    // Element 3 is the inviter's ID, set by OnGroupInvitation. It shares the array with the
    // challenge data: 0 is the challenger, 1 the stake of a received challenge and 2 the stake
    // that SendDeathmatchChallenge sends.
    const int inviter = m_nDeathmatch[3];
    // A zero means that no invitation has been stored.
    if (inviter == 0 || IsOwn(static_cast<unsigned>(inviter))) {
        objmsg::Notice(kMsgNotInvited);
        return;
    }
    // The inviter may have left the layer since the invitation came, so the ID is looked up again
    // before anything is sent.
    CCharObj* who = FindChar(inviter);
    if (who && m_pMyChar && m_pMyChar != m_pPointedChar && inviter < kFirstNpcId) {
        if (IsUngrouped(m_abyGroupBlock))
            SendIdPair(61, g_nMyObjId, inviter);
        else
            objmsg::Notice(kMsgInGroup);
        return;
    }
    objmsg::Notice(kMsgNotAround);
}

void CObjLayer::SendDisbandGroup()
{
    // IsGroupLeader needs another member, so a lone character gets the notice instead of sending a
    // request.
    if (IsGroupLeader(m_abyGroupBlock))
        SendGroupChange(1, 0);
    else
        objmsg::Notice(kMsgNotLeader);
}

void CObjLayer::SendLeaveGroup()
{
    // A leader does not pass IsGroupMember and gets the notice; the request open to a leader is
    // SendDisbandGroup.
    if (IsGroupMember(m_abyGroupBlock))
        SendGroupChange(2, 0);
    else
        objmsg::Notice(kMsgCannotLeave);
}

namespace {
// The own character leads a group in which the other member holds an entry.
bool LeadsMember(const BYTE* table, int memberId)
{
    // The test for 0 matters because FindEntry with 0 would return a free entry and let an empty
    // ID through. For example, with entry 2 free, memberId 0 would otherwise yield 2 and pass as a
    // member.
    return !IsOwn(static_cast<unsigned>(memberId)) && memberId != 0 && CObjLayer::IsGroupLeader(table) &&
           FindEntry(table, memberId) > 0;
}
}  // namespace

void CObjLayer::SendExpelMember(int memberId)
{
    if (LeadsMember(m_abyGroupBlock, memberId))
        SendGroupChange(3, memberId);
    else
        objmsg::Notice(kMsgNotLeaderExpel);
}

void CObjLayer::SendChangeLeader(int memberId)
{
    // The table is not changed here. The new leader's ID is written when OnGroupLeader handles the
    // server's message.
    if (LeadsMember(m_abyGroupBlock, memberId))
        SendGroupChange(4, memberId);
    else
        objmsg::Notice(kMsgNotLeaderLead);
}

namespace {
// Commands 81 and 82 name the listed members but the own character, at most five.
void SendMemberRequest(int command, const BYTE* list)
{
    // One command byte and five 16-bit IDs make 11 bytes, whatever the number of members.
    BYTE msg[11];
    CWireWriter w(msg, sizeof msg);
    w.U8(static_cast<unsigned>(command));
    int n = 0;
    // The list has a 2-byte head and then six IDs. The limit on n keeps a list without the own ID
    // from writing a sixth one past the message.
    for (int i = 0; i < 6 && n < 5; ++i) {
        const unsigned id = GetU16(list + 2 + 2 * i);
        if (id != 0 && !IsOwn(id)) {
            w.U16(id);
            ++n;
        }
    }
    // Unused places are filled with 0 to keep the length fixed. With own ID 7, the list 7, 12, 0,
    // 15, 0, 0 goes out as 12, 15, 0, 0, 0.
    for (; n < 5; ++n)
        w.U16(0);
    objmsg::Send(w, msg);
}
}  // namespace

void CObjLayer::RequestGroupStatus()
{
    // The IDs come from m_abyMemberList, which OnGroupWatch fills, and not from the entries of
    // m_abyGroupBlock.
    SendMemberRequest(81, m_abyMemberList);
}

void CObjLayer::RequestGroupNames()
{
    SendMemberRequest(82, m_abyMemberList);
}

// ---- Answers --------------------------------------------------------------------------------------------

void CObjLayer::OnGroupInvitation(const BYTE* body)
{
    // The body is a 16-bit ID and a 12-byte name. ID 0 is no inviter: it reports that the named
    // player is already in a group, and the stored invitation stays as it was.
    const int id = static_cast<int>(GetU16(body));
    const objmsg::Name12 name(body + 2);
    if (id == 0) {
        objmsg::Notice(kMsgAlreadyGrouped, {TextArg(name.text)});
        return;
    }
    // An inviter who is not on the layer is ignored, since SendJoinGroup could not find that
    // player either.
    if (!FindChar(id))
        return;
    ResetPanelButtons();
    // Kept for SendJoinGroup, which takes no argument and reads the inviter from here.
    m_nDeathmatch[3] = id;
    objmsg::SetWindowState(kInvitationWindow, 1);
    objmsg::PlaySound("group.wav");
    objmsg::Notice(kMsgInvited, {TextArg(name.text)});
}

void CObjLayer::OnGroupJoined(const BYTE* body)
{
    // The body holds the sub-code, the leader's ID and the number of entries; the entries
    // themselves are still in the message and are read below. Sub-code 1 means the own character
    // joined and takes them all, 2 means another player joined and takes the first.
    const int sub = body[0];
    const int n = body[3];
    PutU16(m_abyGroupBlock, GetU16(body + 1));
    // Entry 0 is set to the own ID before any entry is placed, because FindEntry and place leave
    // it alone and rely on it.
    PutU16(Entry(m_abyGroupBlock, 0), static_cast<unsigned>(g_nMyObjId));
    if (n == 0)
        TRACE("group joined without entries\n");
    ResetPanelButtons();
    if (objmsg::IsWindowOpen(kInvitationWindow))
        objmsg::SetWindowState(kInvitationWindow, 3);
    // Entries beyond the free places are read off and dropped.
    auto place = [this](const BYTE* entry) -> BYTE* {
        // Free, own and already listed IDs are turned away, so a repeated message cannot list a
        // player twice. The null result also tells the caller that nobody new came in.
        const unsigned id = GetU16(entry);
        if (id == 0 || IsOwn(id) || FindEntry(m_abyGroupBlock, static_cast<int>(id)) > 0)
            return nullptr;
        const int free = FindEntry(m_abyGroupBlock, 0);
        if (free < 0)
            return nullptr;
        BYTE* to = Entry(m_abyGroupBlock, free);
        std::memcpy(to, entry, kGroupEntrySize);
        to[kGroupEntrySize - 1] = 0;  // the name keeps its terminator
        return to;
    };
    for (int i = 0; i < n; ++i) {
        BYTE entry[kGroupEntrySize];
        // A message that ends early stops the loop, but the entries placed so far stay and are
        // still copied to the character below.
        if (ReadMessageBytes(entry, kGroupEntrySize) != kGroupEntrySize)
            break;
        if (sub == 1) {
            place(entry);
        } else if (sub == 2 && i == 0) {
            // The name starts at byte 10 of the entry. The notice appears only when the entry was
            // really placed, so a player already listed is not announced again.
            if (BYTE* placed = place(entry))
                objmsg::Notice(kMsgJoinedOther, {TextArg(reinterpret_cast<const char*>(placed + 10), 12)});
        }
    }
    if (sub == 1)
        objmsg::Notice(kMsgJoined);
    CopyGroupToMyChar();
}

void CObjLayer::OnGroupDisbanded(const BYTE*)
{
    // The body is not needed: a disbanded group leaves the own character alone, whoever led it.
    ResetPanelButtons();
    ResetGroupToSelf();
    CopyGroupToMyChar();
    objmsg::Notice(kMsgDisbanded);
}

void CObjLayer::OnGroupLeft(const BYTE* body)
{
    ResetPanelButtons();
    const unsigned id = GetU16(body);
    // If the own character left, the whole table goes back to a lone character. If another member
    // left, that member's entry is emptied and the head with the leader's ID stays.
    if (IsOwn(id))
        ResetGroupToSelf();
    else if (id != 0)
        ClearEntryOf(m_abyGroupBlock, id);
    CopyGroupToMyChar();
    objmsg::Notice(kMsgMemberLeft);
}

void CObjLayer::OnGroupExpelled(const BYTE* body)
{
    ResetPanelButtons();
    const unsigned id = GetU16(body);
    // The notice is for the expelled player. The remaining members just lose the entry, without a
    // text.
    if (IsOwn(id)) {
        ResetGroupToSelf();
        objmsg::Notice(kMsgExpelled);
    } else if (id != 0) {
        ClearEntryOf(m_abyGroupBlock, id);
    }
    CopyGroupToMyChar();
}

void CObjLayer::OnGroupLeader(const BYTE* body)
{
    // The leader is defined by the head alone, so the entries stay in place. The own entry 0 lets
    // IsGroupMember hold as soon as someone else's ID is written here.
    PutU16(m_abyGroupBlock, GetU16(body));
    ResetPanelButtons();
    objmsg::Notice(kMsgNewLeader);
    CopyGroupToMyChar();
}

void CObjLayer::OnGroupWatch(const BYTE* body)
{
    const unsigned id = GetU16(body);
    // The ID goes into the first free place of six. When all are taken the list stays unchanged.
    for (int i = 0; i < 6; ++i) {
        BYTE* slot = m_abyMemberList + 2 + 2 * i;
        if (GetU16(slot) == 0) {
            PutU16(slot, id);
            break;
        }
    }
    if (m_pMyChar)
        std::memcpy(m_pMyChar->GetMemberList(), m_abyMemberList, kMemberListSize);
    // The request is built from m_abyMemberList, so the new ID must already be stored there, or
    // its name would not be asked for.
    RequestGroupNames();
    objmsg::Notice(kMsgMemberAdded);
}

namespace {
// The status slot holding the ID, else the first free one, else null.
BYTE* StatusSlotFor(BYTE* slots, int count, int size, unsigned id)
{
    BYTE* free = nullptr;
    for (int i = 0; i < count; ++i) {
        BYTE* slot = slots + size * i;
        // A slot begins with a 32-bit ID, read as two halves; the shift binds tighter than the OR.
        // Zero in all four bytes marks a free slot.
        const uint32_t held = GetU16(slot) | GetU16(slot + 2) << 16;
        if (held == id)
            return slot;
        // The first free slot is only remembered, because a later one may hold the ID. With slots
        // 0, 9 and ID 9 the second is returned; stopping at the first would give the member two
        // slots.
        if (held == 0 && !free)
            free = slot;
    }
    return free;
}

// Writes the lowest byte first, whatever the alignment of the target: 300 becomes 44, 1, 0, 0.
void PutI32At(BYTE* p, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
}

// The five 16-byte records of a group status message: each with an ID finds its
// status slot (a free one when it has none), which takes the ID; the fill writes the rest.
template <class Fill>
void ForEachStatusRecord(BYTE* slots, int count, int size, const BYTE* body, Fill fill)
{
    // The body must hold all five records, 80 bytes; unused ones have ID 0 and are skipped.
    for (int rec = 0; rec < 5; ++rec) {
        const BYTE* in = body + 16 * rec;
        const unsigned id = GetU16(in);
        if (id == 0)
            continue;
        BYTE* slot = StatusSlotFor(slots, count, size, id);
        // With every slot taken by another member the record is dropped.
        if (!slot)
            continue;
        // The lower half of the ID is enough, because a free slot has zeros in the upper half.
        PutU16(slot, id);
        fill(slot, in);
    }
}
}  // namespace

namespace {
// Status slots of members no longer in the member list are emptied.
void ClearUnlistedStatusSlots(BYTE* slots, int count, int size, const BYTE* memberList)
{
    for (int i = 0; i < count; ++i) {
        BYTE* slot = slots + size * i;
        const unsigned held = GetU16(slot);
        // A slot with ID 0 counts as unlisted and is cleared too, so free slots carry no leftovers
        // of an earlier member.
        bool listed = false;
        for (int k = 0; k < 6 && !listed; ++k)
            listed = held != 0 && GetU16(memberList + 2 + 2 * k) == held;
        if (!listed)
            std::memset(slot, 0, size_t(size));
    }
}
}  // namespace

void CObjLayer::OnGroupStatus(const BYTE* body)
{
    // Runs before the records are stored, so that the slots of departed members are free for new
    // ones.
    ClearUnlistedStatusSlots(m_abyGroupStatus, kStatusSlots, kStatusSlotSize, m_abyMemberList);
    // The order is the order of the 16-bit values in the message; each entry is the offset in a
    // character record where that value goes. The fourth value, for example, is written at
    // kRecStrength.
    static constexpr int kFields[6] = {kRecHp, kRecEsp, kRecWisdom, kRecStrength, kRecSinew, kRecDexterity};
    ForEachStatusRecord(m_abyGroupStatus, kStatusSlots, kStatusSlotSize, body, [](BYTE* slot, const BYTE* in) {
        // A slot is the 4-byte ID followed by a character record, hence the 4. The values are
        // widened to the 32 bits the record uses.
        for (int f = 0; f < 6; ++f)
            PutI32At(slot + 4 + kFields[f], static_cast<int32_t>(GetU16(in + 2 + 2 * f)));
    });
}

void CObjLayer::OnGroupNames(const BYTE* body)
{
    // The same clean-up as for the status, so names and values can arrive in either order and
    // still share one slot per member.
    ClearUnlistedStatusSlots(m_abyGroupStatus, kStatusSlots, kStatusSlotSize, m_abyMemberList);
    ForEachStatusRecord(m_abyGroupStatus, kStatusSlots, kStatusSlotSize, body, [](BYTE* slot, const BYTE* in) {
        const objmsg::Name12 name(in + 4);
        // Clearing all 12 bytes first removes the tail of a longer earlier name and supplies the
        // terminator behind at most 11 copied characters.
        std::memset(slot + 4 + kRecName, 0, 12);
        // The record's 12-byte field keeps a terminator.
        std::memcpy(slot + 4 + kRecName, name.text, std::min<size_t>(std::strlen(name.text), 11));
    });
}

const BYTE* CObjLayer::FindGroupStatus(int objId) const
{
    // Without this test an ID of 0 would match a free slot.
    if (objId == 0)
        return nullptr;
    for (int i = 0; i < kStatusSlots; ++i) {
        const BYTE* slot = m_abyGroupStatus + kStatusSlotSize * i;
        // The result points past the ID at the character record inside m_abyGroupStatus. It is not
        // a copy: later status or name messages may clear the slot or give it to someone else.
        if (GetU16(slot) == static_cast<unsigned>(static_cast<uint16_t>(objId)) && GetU16(slot + 2) == 0)
            return slot + 4;
    }
    return nullptr;
}

// ---- Death match and the wanted notice -----------------------------------------------------------------

void CObjLayer::SendWantedNoticeOk()
{
    // The message is the command byte alone.
    BYTE msg[1];
    CWireWriter w(msg, sizeof msg);
    w.U8(19);
    objmsg::Send(w, msg);
}

void CObjLayer::SendDeathmatchChallenge(int playerId, const char* playerName)
{
    CCharObj* player = FindChar(playerId);
    if (!m_pMyChar || !player || playerId >= kFirstNpcId || player == m_pMyChar)
        return;
    // The parts add up to the 22 bytes: command, sub-code, two IDs, the 32-bit stake and the
    // 12-byte name.
    BYTE msg[22];
    CWireWriter w(msg, sizeof msg);
    w.U8(20).U8(1).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(playerId));
    // The challenged player's notices name the challenger: the own name, not the definition text.
    w.U32(static_cast<uint32_t>(m_nDeathmatch[2])).Bytes(m_pMyChar->GetRecord()->aby + kRecName, 12);
    for (int window : {kDeathmatchEntryWindow, kProfileWindow})
        if (objmsg::IsWindowOpen(window)) {
            objmsg::SetWindowState(window, 3);
            objmsg::PlaySound("Close.wav");
        }
    objmsg::Send(w, msg);
    objmsg::Notice(kMsgChallengeSent, {TextArg(playerName ? playerName : "", 12)});
}

void CObjLayer::SendDeathmatchAccept(int challengerId)
{
    CCharObj* challenger = FindChar(challengerId);
    if (!m_pMyChar || !challenger || challengerId >= kFirstNpcId || challenger == m_pMyChar)
        return;
    // Ten bytes: command, sub-code, two IDs and the stake. The stake is the one
    // OnDeathmatchChallenge stored, so the acceptance repeats the challenger's figure.
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    w.U8(20).U8(2).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(challengerId));
    w.U32(static_cast<uint32_t>(m_nDeathmatch[1]));
    objmsg::Send(w, msg);
}

void CObjLayer::OnDeathmatchChallenge(const BYTE* body)
{
    // The body is the challenger's ID, the challenged player's ID, a 32-bit stake at 4 and a
    // 12-byte name at 8. A challenge addressed to another player is ignored.
    CWireReader r(body, 20);
    if (!m_pMyChar || !IsOwn(r.U16(2)))
        return;
    m_nDeathmatch[0] = static_cast<int>(r.U16(0));
    m_nDeathmatch[1] = r.I32(4);
    objmsg::SetWindowState(kDeathmatchWindow, 1);
    objmsg::PlaySound("deathmatch.wav");
    const objmsg::Name12 text(body + 8);
    // A stake of 0 means a match without money and uses the text that has no amount.
    if (m_nDeathmatch[1] != 0)
        objmsg::Notice(kMsgChallengeStake, {TextArg(text.text), TextArg(m_nDeathmatch[1])});
    else
        objmsg::Notice(kMsgChallenge, {TextArg(text.text)});
}

void CObjLayer::OnChallengeNotice(const BYTE* body)
{
    const int id = static_cast<int>(GetU16(body));
    if (!FindChar(id))
        return;
    // Only the challenger is replaced here; the stake in element 1 is not touched.
    m_nDeathmatch[0] = id;
    objmsg::Notice(kMsgChallengeNotice, {TextArg(objmsg::Name12(body + 2).text)});
}

void CObjLayer::OnWantedCount(const BYTE* body)
{
    if (!IsOwn(GetU16(body)) || !m_pMyChar)
        return;
    CCharRecord* rec = m_pMyChar->GetRecord();
    // The value is widened to 64 bits before the subtraction, so the lowest 32-bit value cannot
    // overflow; Clamp32 brings it back into range.
    rec->SetI32(kRecField116, objmsg::Clamp32(int64_t(rec->I32(kRecField116)) - 1));
    BYTE& count = m_pMyChar->GetExtraBlock()[kBlockByte82];
    // The count is an unsigned byte, so taking 1 from 0 would turn it into 255.
    if (count > 0)
        --count;
}

// ---- Chat relay -------------------------------------------------------------------------------------------

void CObjLayer::OnChatLine()
{
    // The extra byte beyond head and text stays 0, which terminates even a text of the full 259
    // bytes.
    BYTE packet[kChatHead + kChatText + 1] = {};
    if (ReadMessageBytes(packet, kChatHead) != kChatHead) {
        TRACE("chat line cut short in its head\n");
        return;
    }
    // The last two bytes of the head are the text length. A length of 300 keeps 259 bytes and
    // leaves 41 to be read off below.
    const int n = static_cast<int>(GetU16(packet + 15));
    const int keep = std::min(n, kChatText);
    const int got = ReadMessageBytes(packet + kChatHead, keep);
    if (got != keep)
        TRACE("chat line cut short: %d of %d text bytes\n", got, keep);
    // The rest of a longer text is read off with the message; the packet says what it holds.
    BYTE rest[256];
    // Stops when the surplus is used up or nothing more can be read, so a length larger than the
    // message does not loop on.
    for (int left = n - keep; left > 0 && ReadMessageBytes(rest, std::min(left, 256)) > 0;)
        left -= 256;
    // The length is rewritten to the bytes really held, since the UI gets the packet alone. A
    // failed read counts as 0.
    PutU16(packet + 15, static_cast<unsigned>(std::max(got, 0)));
    if (g_pGameUI)
        g_pGameUI->ShowChatPacket(packet);
}
