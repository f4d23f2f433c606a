// Battles: the announcement and the switch into and out of battle mode, the
// battle marks on the map, attacks, hits and deaths (command 30 with the ability
// kinds handed on to the abilities), and the result.
#include "client/world/ObjLayer.h"
#include "client/res/ExitStatus.h"

#include "client/net/NetDispatch.h"
#include "client/net/NetQueue.h"
#include "client/net/Session.h"
#include "client/shell/Dunmark.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/skills/EffectManager.h"
#include "client/world/ObjLayerWire.h"

#include <cstdlib>
#include <cstring>

namespace {

// The battle record's places.
constexpr int kBattleNumber = 0, kBattleCellX = 4, kBattleCellY = 8, kBattleCount = 12, kBattleEntries = 16;
// String-table texts.
constexpr UINT kMsgBattleWon = 15, kMsgOpponentLeft = 16, kMsgBattleOver = 17;
// UI commands.
constexpr int kUiCloseAll = 238, kUiOpenHud = 147, kUiOpenChat = 148;
constexpr int kWantedWindow = 168;
// Record places the death and battle result change.
constexpr int kBlockByte82 = 82, kBlockField84 = 84, kBlockField86 = 86;

// Stores the low byte first. The cast to unsigned keeps the shifts well defined for negative
// values: -2 becomes FE FF FF FF, and GetI32 turns that back into -2.
void PutI32(BYTE* p, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<BYTE>(static_cast<uint32_t>(v) >> (8 * i));
}

int32_t GetI32(const BYTE* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Adds in 64 bits and clamps before storing, so a full counter stays at its limit instead of
// wrapping: 32760 + 20 gives 32767.
void AddToI16(BYTE* p, int64_t add)
{
    const int64_t v = static_cast<int16_t>(GetU16(p)) + add;
    PutU16(p, static_cast<unsigned>(static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX))));
}

void AddToU8(BYTE* p, int64_t add)
{
    *p = static_cast<BYTE>(std::clamp<int64_t>(*p + add, 0, 255));
}

// The record bytes a kind of command 30 reads after its head (and its sub-code byte).
// 0: no such kind.
int RestOf(int kind, int sub)
{
    // The sizes leave out the sub-code byte. -1 marks a kind that needs a sub-code of 1 or 2 and
    // got another; 0 is kept for unknown kinds, which DispatchBattleKind tests for with sub 1.
    switch (kind) {
    case 1: return sub == 1 ? 4 : sub == 2 ? 21 : -1;
    case 2: case 11: case 17: return 6;
    case 5: return 4;
    case 14: case 15: case 16: case 31: case 36: return 8;
    case 3: case 4: case 6: case 7: case 12: case 13: case 29: case 30: case 32: case 34: case 35:
        return sub == 1 ? 4 : sub == 2 ? 23 : -1;
    default: return 0;
    }
}

// A kind has a sub-code when its two forms differ in size: kind 3 gives 4 and 23, kind 2 gives 6
// and 6. A new kind whose two forms are equally long would be taken for one without a sub-code.
bool HasSubCode(int kind)
{
    return RestOf(kind, 1) != RestOf(kind, 2);
}

}  // namespace

int CObjLayer::GetBattleNumber() const
{
    return GetI32(m_abyBattleBlock + kBattleNumber);
}

// ---- Senders ---------------------------------------------------------------------------------------

namespace {
// The own id goes before the other id in both directions; the sub-kind tells them apart: 1 when
// the own character hit the other, 2 when it was hit by it.
void SendAttackReport(int kind, int battleNumber, int subKind, int otherId)
{
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    w.U8(30).U8(static_cast<unsigned>(kind)).U16(static_cast<unsigned>(battleNumber)).U8(0);
    w.U8(static_cast<unsigned>(subKind)).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(otherId));
    objmsg::Send(w, msg);
}
}  // namespace

void CObjLayer::SendAttackHit(int targetId)
{
    SendAttackReport(1, m_bBattleMode ? GetBattleNumber() : 0, 1, targetId);
}

void CObjLayer::SendHitBy(int attackerId)
{
    SendAttackReport(1, m_bBattleMode ? GetBattleNumber() : 0, 2, attackerId);
}

void CObjLayer::SendAbilityHitBy(int casterId, int ability)
{
    // The ability takes the place of the kind, where the plain attack reports send 1.
    SendAttackReport(ability, m_bBattleMode ? GetBattleNumber() : 0, 2, casterId);
}

// The own character is the victim here, so its id comes first, in the order OnDeath and OnCharDies
// read the pair.
void CObjLayer::SendDeath(int killerId)
{
    BYTE msg[5];
    CWireWriter w(msg, sizeof msg);
    w.U8(31).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(killerId));
    objmsg::Send(w, msg);
}

void CObjLayer::SendLeaveBattle()
{
    // Sent once: the cleared warp target marks it as gone.
    if (m_nWarpX == -1)
        return;
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(25).U16(static_cast<unsigned>(g_nMyObjId));
    objmsg::Send(w, msg);
    m_nWarpX = -1;
    m_nWarpY = -1;
    // From here on GetBattleNumber gives 0, so EnterBattle refuses to start an online battle from
    // this block until OnBattleStart has filled it again.
    std::memset(m_abyBattleBlock, 0, sizeof m_abyBattleBlock);
}

void CObjLayer::SendBattlePosition(int x, int y, int battleNumber)
{
    BYTE msg[10];
    CWireWriter w(msg, sizeof msg);
    w.U8(20).U8(4).U16(static_cast<unsigned>(g_nMyObjId)).U16(static_cast<unsigned>(battleNumber));
    w.U16(static_cast<unsigned>(x)).U16(static_cast<unsigned>(y));
    objmsg::Send(w, msg);
}

// ---- Entering and leaving ----------------------------------------------------------------------------

void CObjLayer::OnBattleStart(const BYTE* body)
{
    CWireReader r(body, 7);
    const int number = r.I16(0);
    if (number == 0)
        return;
    // Zeroing first leaves unused entries with id 0, an id OnBattlePosition refuses to match.
    std::memset(m_abyBattleBlock, 0, sizeof m_abyBattleBlock);
    PutI32(m_abyBattleBlock + kBattleNumber, number);
    PutI32(m_abyBattleBlock + kBattleCellX, r.I16(2));
    PutI32(m_abyBattleBlock + kBattleCellY, r.I16(4));
    const int count = static_cast<int>(r.U8(6));
    // This is the announced count, not the number of entries kept: 15 announced leaves 15 here but
    // twelve entries below. Code that walks the entries must stop at kBattleParticipants.
    PutI32(m_abyBattleBlock + kBattleCount, count);
    if (count == 0)
        TRACE("battle %d announced without participants\n", number);
    int kept = 0;
    for (int i = 0; i < count; ++i) {
        BYTE entry[kParticipantSize];
        // Surplus entries are still read, because they have to be taken off the stream before the
        // next message. A short read ends the loop and keeps the entries stored so far.
        if (ReadMessageBytes(entry, kParticipantSize) != kParticipantSize)
            break;
        // Entries past the twelfth are dropped.
        if (kept < kBattleParticipants)
            std::memcpy(m_abyBattleBlock + kBattleEntries + kParticipantSize * kept++, entry, kParticipantSize);
    }
    // Battle mode is not switched on yet; that is left to EnterBattle, which works from the block
    // filled here.
    m_Transition.Start(CMapTransition::kEnterBattle, GetCurMap(), r.I16(2), r.I16(4));
}

void CObjLayer::EnterBattle(const BYTE* record)
{
    if (m_bBattleMode)
        return;
    // A null record, or the block itself, means the block is already in place. Copying it onto
    // itself would hand memcpy overlapping ranges.
    if (record && record != m_abyBattleBlock)
        std::memcpy(m_abyBattleBlock, record, sizeof m_abyBattleBlock);
    const int number = GetBattleNumber();
    // Without an own character the previous centre stays.
    auto centreOnOwn = [this] {
        if (m_pMyChar) {
            m_nBattleCentreX = m_pMyChar->GetCellX();
            m_nBattleCentreY = m_pMyChar->GetCellY();
        }
    };
    // Needs the battle centre, so centreOnOwn has to run first. For a centre of 100 the light map
    // corners are 84 and 117.
    auto battleView = [this] {
        m_bBattleView = 1;
        m_bLightOn = 1;
        if (m_pBgLayer) {
            m_pBgLayer->SetBattleDraw(1);
            m_pBgLayer->ResetLightMap(m_nBattleCentreX - 16, m_nBattleCentreY - 16, m_nBattleCentreX + 17,
                                      m_nBattleCentreY + 17);
        }
    };
    // Offline there is no server and no battle number to ask for: the view changes around the own
    // character, and the characters and marks on the map stay.
    if (!g_bOnline) {
        m_bBattleMode = 1;
        if (m_pMyChar) {
            centreOnOwn();
            battleView();
        }
        ClearMouseButtons();
        return;
    }
    if (number == 0) {
        ClearMouseButtons();
        return;
    }
    m_bBattleMode = 1;
    std::memset(m_nDeathmatch, 0, sizeof m_nDeathmatch);
    // Has to come before RemoveAllChars: the centre is taken from the own character's cell on the
    // map being left.
    centreOnOwn();
    objmsg::PushUiCommand(kUiCloseAll);
    battleView();
    ClearAllGroundItems();
    SendLeaveMap();
    RemoveAllChars();
    RemoveAllMarks();
    int x = m_nBattleCentreX, y = m_nBattleCentreY;
    // x and y start as the centre, and the search gives that cell back if it finds no better one.
    FindFreeCellNear(11, m_nBattleCentreX, m_nBattleCentreY, &x, &y);
    if (CCharObj* me = SpawnMyChar(x, y)) {
        SetMyChar(me);
        me->SetLight(0);
    }
    SendBattlePosition(x, y, number);
    SendBattleMove(x, y, 0);
    // CheckBattleWon does nothing while a result is set, so the last battle's result must be
    // cleared for this one to be won.
    m_nBattleResult = 0;
    g_CharData.SetBattleTeam(number);
    ClearMouseButtons();
}

// Shared by two callers. LeaveBattle passes true to tell the server and give up the battle team;
// ResetForMapChange passes false and only resets the view, the characters and the dead flag.
void CObjLayer::EndBattleView(bool leaving)
{
    m_bBattleMode = 0;
    m_bBattleView = 0;
    m_bLightOn = 0;
    if (leaving) {
        SendLeaveBattle();
        g_CharData.SetBattleTeam(0);
    }
    if (m_pBgLayer)
        m_pBgLayer->SetBattleDraw(0);
    if (g_bOnline) {
        // The way back to the map needs the cell the own character stood on.
        if (m_pMyChar) {
            // Read before RemoveAllChars below, which takes the characters away.
            m_nLastOwnX = m_pMyChar->GetCellX();
            m_nLastOwnY = m_pMyChar->GetCellY();
        }
        RemoveAllChars();
    }
    ClearMouseButtons();
    m_bDead = 0;
    objmsg::PushUiCommand(kUiOpenHud);
    objmsg::PushUiCommand(kUiOpenChat);
}

void CObjLayer::LeaveBattle()
{
    if (m_bBattleMode)
        EndBattleView(true);
}

// Does nothing during a battle, so a map change cannot drop battle mode without the leave message
// that LeaveBattle sends.
void CObjLayer::ResetForMapChange()
{
    if (!m_bBattleMode)
        EndBattleView(false);
}

// A random walk from the start cell. Each try steps -1, 0 or 1 on both axes from the last accepted
// cell; a refused step uses up its try. If none is accepted the start cell is returned, even when
// it is occupied or blocked.
void CObjLayer::FindFreeCellNear(int steps, int x0, int y0, int* outX, int* outY) const
{
    int x = x0, y = y0;
    // For steps = 11 this gives 2 to 12 tries. Zero or negative steps count as 1, which avoids a
    // remainder by zero and gives exactly 2 tries.
    const int tries = 2 + std::rand() % (steps > 0 ? steps : 1);
    // Both bounds are exclusive: a start of 100 allows 85 to 114, a start of 5 allows 1 to 19.
    auto inside = [](int v, int start) { return v > std::max(0, start - 16) && v < std::min(kMapCells, start + 16) - 1; };
    for (int i = 0; i < tries; ++i) {
        const int cx = x + std::rand() % 3 - 1;
        const int cy = y + std::rand() % 3 - 1;
        if (!inside(cx, x0) || !inside(cy, y0) || IsCellOccupied(cx, cy))
            continue;
        if (m_pBgLayer && (m_pBgLayer->GetCellFlags(cx, cy) & kCellBlocked))
            continue;
        x = cx;
        y = cy;
    }
    if (outX)
        *outX = x;
    if (outY)
        *outY = y;
}

// The battle is won once no living character from pool slot 1 on belongs to another group. With
// own leader 7, living characters of group 7 do not matter, but one of group 9 keeps the battle
// open. Without a group (leader 0) a single living character is enough to keep it open.
void CObjLayer::CheckBattleWon()
{
    if (m_nBattleResult != 0)
        return;
    const int leader = static_cast<int16_t>(GetU16(m_abyGroupBlock));
    for (int i = 1; i < kCharPoolSize; ++i) {
        CPoolChar& c = m_pChars[i];
        if (!c.IsActive() || !c.IsLiving())
            continue;
        const int side = static_cast<int16_t>(GetU16(c.GetGroupTable()));
        if (leader == 0 || side != leader)
            return;
    }
    objmsg::Notice(kMsgBattleWon);
    objmsg::Notice(kMsgBattleOver);
    // The same value OnBattleResult stores for a win; it also keeps the two notices from being
    // shown again.
    m_nBattleResult = 1;
}

// ---- Marks --------------------------------------------------------------------------------------------

void CObjLayer::OnBattleMarks(const BYTE* body)
{
    const int n = static_cast<int>(GetU16(body));
    TRACE("GM_MAK_BMARK****%d\n", n);
    for (int i = 0; i < n; ++i) {
        BYTE record[6];
        if (ReadMessageBytes(record, sizeof record) != static_cast<int>(sizeof record))
            break;
        // Tested after the read, so that the records are taken off the stream even when battle
        // mode has no use for them.
        if (m_bBattleMode)
            continue;
        CWireReader r(record, sizeof record);
        const int x = static_cast<int>(r.U16(2)), y = static_cast<int>(r.U16(4));
        if (!IsCellOnMap(x, y)) {
            objmsg::TraceCell("battle mark cell", x, y);
            continue;
        }
        AddMark(x, y, static_cast<int>(r.U16(0)));
    }
}

void CObjLayer::OnBattleMark(const BYTE* body)
{
    CWireReader r(body, 6);
    const int number = r.I16(0);
    if (number == 0)
        return;
    const int x = r.I16(2), y = r.I16(4);
    if (!IsCellOnMap(x, y)) {
        objmsg::TraceCell("battle mark cell", x, y);
        return;
    }
    AddMark(x, y, number);
}

void CObjLayer::OnBattleMarkGone(const BYTE* body)
{
    if (m_bBattleMode)
        return;
    if (CMarkObj* mark = FindMark(static_cast<int16_t>(GetU16(body))))
        mark->Remove();
}

void CObjLayer::OnBattlePosition(const BYTE* body)
{
    if (!m_bBattleMode)
        return;
    CWireReader r(body, 8);
    const int id = r.I16(0);
    // Both sides are signed 16-bit values, since OnBattleStart reads the number the same way:
    // 40000 on the wire is -25536 in both places and still matches.
    if (r.I16(2) != GetBattleNumber())
        return;
    const int x = r.I16(4), y = r.I16(6);
    if (!IsCellOnMap(x, y)) {
        objmsg::TraceCell("battle position", x, y);
        return;
    }
    for (int i = 0; i < kBattleParticipants; ++i) {
        CWireReader p(m_abyBattleBlock + kBattleEntries + kParticipantSize * i, kParticipantSize);
        // Id 0 would match the zeroed, unused entries.
        if (id == 0 || p.I16(0) != id)
            continue;
        PutI32(m_abyBattleBlock + kBattleCellX, x);
        PutI32(m_abyBattleBlock + kBattleCellY, y);
        // A character that is already present is not moved by this message; apart from the block's
        // cell, only its light changes below.
        if (FindChar(id) || objmsg::IsOwnId(id))
            continue;
        CCharObj* added = AddChar(id, x, y, p.I16(2), static_cast<int>(p.U8(4)), p.I16(5), 0);
        // The group goes into the table CheckBattleWon compares with the own leader; without it
        // the new character would not be counted on its side.
        if (added)
            PutU16(added->GetGroupTable(), static_cast<unsigned>(p.I16(7)));
        else
            TRACE("battle participant %d could not be placed\n", id);
    }
    if (CCharObj* character = FindChar(id))
        character->SetLight(0);
}

void CObjLayer::OnBattleLeft(const BYTE* body)
{
    if (!m_bBattleMode)
        return;
    const int id = static_cast<int16_t>(GetU16(body));
    // The own character leaves only with the battle itself.
    CCharObj* character = objmsg::IsOwnId(id) ? nullptr : FindChar(id);
    if (character) {
        character->Remove();
        objmsg::Notice(kMsgOpponentLeft);
    }
    // Runs even when no character was removed, as the remaining ones may already decide the
    // battle.
    CheckBattleWon();
}

// ---- Attacks, hits and deaths ----------------------------------------------------------------------------

void CObjLayer::OnBattleCommand(const BYTE* body)
{
    const int kind = body[0];
    const int m = body[3];
    TRACE("***receive battle command %d\n", kind);
    // Read before the kind is looked at, so the rest is off the stream whatever the dispatch
    // decides. The count really read is passed on, which lets a short read be refused there.
    const int got = ReadMessageBytes(g_abyRecvBody2, m);
    DispatchBattleKind(kind, got);
}

void CObjLayer::DispatchBattleKind(int kind, int m)
{
    const BYTE* rest = g_abyRecvBody2;
    // Known kinds give a size other than 0 for sub-code 1, so 0 means an unknown kind. That is
    // treated as a broken line: the client shows a message and quits.
    if (RestOf(kind, 1) == 0) {
        TRACE("battle command kind %d has no handler\n", kind);
        AfxMessageBox(kMsgBadLine);
        AfxSetExitStatus(kExitLineTrouble);
        QuitGame();
        return;
    }
    int sub = 0;
    if (HasSubCode(kind)) {
        if (m < 1)
            return;
        sub = rest[0];
        if (sub != 1 && sub != 2)
            return;
        // The handlers count their offsets from behind the sub-code. A result of kind 3 therefore
        // needs 24 bytes: 1 for the sub-code and 23 for the record.
        ++rest;
        --m;
    }
    // A rest shorter than its record leaves stale bytes behind it: nothing runs.
    if (m < RestOf(kind, sub)) {
        TRACE("battle command kind %d: %d bytes for a %d-byte record\n", kind, m, RestOf(kind, sub));
        return;
    }
    switch (kind) {
    case 1: sub == 1 ? OnAttack(rest) : OnHitResult(rest); return;
    case 2: OnAbility2(rest); return;
    case 5: OnAbility5(rest); return;
    case 11: OnAbility11(rest); return;
    case 14: OnAbility14(rest); return;
    case 15: OnAbility15(rest); return;
    case 16: OnAbility16(rest); return;
    case 17: OnAbility17(rest); return;
    case 31: OnAbility31(rest); return;
    case 36: OnAbility36(rest); return;
    default: break;
    }
    using Handler = void (CObjLayer::*)(const BYTE*);
    struct Timed {
        int kind;
        Handler start, result;
    };
    // Holds the start and result kinds not handled by the switch above. A new one needs a size in
    // RestOf as well: without the size the client quits, without the entry the command is silently
    // ignored.
    static const Timed kTimed[] = {
        {3, &CObjLayer::OnAbilityStart3, &CObjLayer::OnAbilityResult3},
        {4, &CObjLayer::OnAbilityStart4, &CObjLayer::OnAbilityResult4},
        {6, &CObjLayer::OnAbilityStart6, &CObjLayer::OnAbilityResult6},
        {7, &CObjLayer::OnAbilityStart7, &CObjLayer::OnAbilityResult7},
        {12, &CObjLayer::OnAbilityStart12, &CObjLayer::OnAbilityResult12},
        {13, &CObjLayer::OnAbilityStart13, &CObjLayer::OnAbilityResult13},
        {29, &CObjLayer::OnAbilityStart29, &CObjLayer::OnAbilityResult29},
        {30, &CObjLayer::OnAbilityStart30, &CObjLayer::OnAbilityResult30},
        {32, &CObjLayer::OnAbilityStart32, &CObjLayer::OnAbilityResult32},
        {34, &CObjLayer::OnAbilityStart34, &CObjLayer::OnAbilityResult34},
        {35, &CObjLayer::OnAbilityStart35, &CObjLayer::OnAbilityResult35},
    };
    for (const Timed& t : kTimed)
        if (t.kind == kind) {
            (this->*(sub == 1 ? t.start : t.result))(rest);
            return;
        }
}

void CObjLayer::OnAttack(const BYTE* rest)
{
    CWireReader r(rest, 4);
    CCharObj* attacker = FindChar(static_cast<int>(r.U16(0)));
    CCharObj* target = FindChar(static_cast<int>(r.U16(2)));
    if (attacker && target && attacker != m_pMyChar)
        attacker->StartAttack(target, 1);
}

// Bytes 4 to 7 are not used here. The hit points at 8 are taken over only when the damage at 10 is
// not 0; a miss just shows the number 0.
void CObjLayer::OnHitResult(const BYTE* rest)
{
    CWireReader r(rest, 21);
    const int victimId = static_cast<int>(r.U16(0));
    CCharObj* victim = FindChar(victimId);
    CCharObj* attacker = FindChar(static_cast<int>(r.U16(2)));
    if (!victim || !attacker)
        return;
    // These are new totals that replace the old values, unlike the gain OnDeath adds. They are
    // taken only outside battles, when the own character hits an NPC.
    if (!m_bBattleMode && attacker == m_pMyChar && victimId >= kFirstNpcId) {
        attacker->GetRecord()->SetI32(kRecExperience, r.I32(12));
        attacker->GetRecord()->SetI32(kRecBattleExp, r.I32(16));
    }
    if (victim == m_pMyChar && r.U8(20) != 0)
        m_bDead = 1;
    const int damage = r.I16(10);
    if (damage != 0) {
        victim->GetRecord()->SetI32(kRecHp, static_cast<int32_t>(r.U16(8)));
        victim->StartDamaged(attacker, 0, 0, -damage);
    } else if (m_pEffectMgr) {
        // The number keeps a world point and turns it into a screen point as it draws.
        m_pEffectMgr->StartDamageEffect(victim->GetPixelX(), victim->GetPixelY(), 0, 0, victim);
    }
}

// The two ids are kept even if a character is not found. Unlike OnDeath this only starts the dying
// and changes no record.
void CObjLayer::OnCharDies(const BYTE* body)
{
    CWireReader r(body, 4);
    m_nLastVictimId = static_cast<int>(r.U16(0));
    m_nLastKillerId = static_cast<int>(r.U16(2));
    CCharObj* victim = FindChar(m_nLastVictimId);
    CCharObj* killer = FindChar(m_nLastKillerId);
    if (victim && killer)
        victim->StartDie(killer);
}

void CObjLayer::OnBattleResult(const BYTE* body)
{
    if (!m_bBattleMode)
        return;
    CWireReader r(body, 9);
    const unsigned result = r.U8(0);
    if (result != 1 && result != 2)
        return;
    CCharRecord* own = OwnOrSavedRecord();
    m_nBattleResult = static_cast<int>(result);
    // The count, rating and money are new totals from the server and not differences; only the
    // counter of the side that applies is written.
    own->SetI16(result == 1 ? kRecWins : kRecLosses, r.I16(1));
    own->SetI16(kRecRating, r.I16(3));
    own->SetI32(kRecMoney, objmsg::NotBelowZero(r.I32(5)));
}

void CObjLayer::OnDeath(const BYTE* body)
{
    CWireReader r(body, 15);
    m_nLastVictimId = static_cast<int>(r.U16(0));
    m_nLastKillerId = static_cast<int>(r.U16(2));
    CCharObj* victim = FindChar(m_nLastVictimId);
    CCharObj* killer = FindChar(m_nLastKillerId);
    if (!victim || !killer)
        return;
    victim->StartDie(killer);
    // In a battle a death costs and earns nothing here; the code below is for deaths on the map.
    if (m_bBattleMode)
        return;
    const int kind = static_cast<int>(r.U8(9));
    const int points = static_cast<int>(r.U8(12));
    const int byte13 = static_cast<int>(r.U8(13));
    // The same byte as the kind. Between players of kind 1 it therefore adds 1 to field 84; for a
    // killed NPC it is the amount added to field 86.
    const int extra = static_cast<int>(r.U8(9));
    if (m_nLastVictimId < kFirstNpcId && m_nLastKillerId < kFirstNpcId) {
        if (kind == 1) {
            if (victim == m_pMyChar) {
                const int quality = static_cast<int>(r.U8(14));
                if (objmsg::InRange(quality, 0, 5, "death quality index")) {
                    CCharRecord* rec = victim->GetRecord();
                    // Six 4-byte values lie in a row from kRecStrength, so quality 2 changes the
                    // one at kRecStrength + 8. The range check above keeps the write inside them.
                    const int at = kRecStrength + 4 * quality;
                    rec->SetI32(at, objmsg::Clamp32(int64_t(rec->I32(at)) - 1));
                }
                // The victim's byte is replaced by the server's value, while the killer's byte
                // under kind 255 is added to and held at 255.
                victim->GetExtraBlock()[kBlockByte82] = static_cast<BYTE>(byte13);
            }
            if (killer == m_pMyChar) {
                CCharRecord* rec = killer->GetRecord();
                rec->SetI32(kRecField116, objmsg::Clamp32(int64_t(rec->I32(kRecField116)) + points));
                AddToI16(killer->GetExtraBlock() + kBlockField84, extra);
            }
        } else if (kind == 255) {
            if (victim == m_pMyChar)
                objmsg::SetWindowState(kWantedWindow, 1);
            if (killer == m_pMyChar) {
                CCharRecord* rec = killer->GetRecord();
                // The clamp only keeps the result within 32 bits, so this field may go below zero,
                // unlike money and experience.
                rec->SetI32(kRecField116, objmsg::Clamp32(int64_t(rec->I32(kRecField116)) - points));
                AddToU8(killer->GetExtraBlock() + kBlockByte82, byte13);
            }
        }
    }
    if (victim == m_pMyChar) {
        CCharRecord* rec = victim->GetRecord();
        const int equip = static_cast<int>(r.U8(4));
        // 255 means that no slot was lost. It is tested first so that this ordinary case does not
        // reach the range check.
        if (equip != 255 && objmsg::InRange(equip, 0, kEquipSlots - 1, "lost equipment slot"))
            CCharData::SetEquipSlot(rec, equip, 0, 0);
        for (int at : {5, 6}) {
            const int slot = static_cast<int>(r.U8(at));
            if (slot != 255 && objmsg::InRange(slot, 0, kInvenSlots - 1, "lost inventory slot"))
                CCharData::SetInvenSlot(rec, slot, 0, 0);
        }
        // -1 means none; no other negative loss is taken either.
        const int money = r.I16(10), exp = r.I16(7);
        // The loss stops at zero: 30 in hand and a loss of 50 leaves 0.
        if (money > 0)
            rec->SetI32(kRecMoney, objmsg::NotBelowZero(int64_t(rec->GetMoney()) - money));
        if (exp > 0)
            rec->SetI32(kRecExperience, objmsg::NotBelowZero(int64_t(rec->GetExperience()) - exp));
        // The value of a lost battle, set here for a death on the map too; entering an online
        // battle resets it to 0.
        m_nBattleResult = 2;
    } else if (killer == m_pMyChar && m_nLastVictimId >= kFirstNpcId) {
        CCharRecord* rec = killer->GetRecord();
        // The field that holds the victim's loss above is a gain for the killer of an NPC, added
        // to both experience counters.
        const int exp = r.I16(7);
        if (exp > 0) {
            rec->SetI32(kRecExperience, objmsg::Clamp32(int64_t(rec->GetExperience()) + exp));
            rec->SetI32(kRecBattleExp, objmsg::Clamp32(int64_t(rec->I32(kRecBattleExp)) + exp));
        }
        AddToI16(killer->GetExtraBlock() + kBlockField86, extra);
    }
}
