#include "client/world/ObjLayer.h"

#include "client/ingame/GameUI.h"
#include "client/net/MySocket.h"
#include "client/net/NetDispatch.h"
#include "client/net/Session.h"
#include "client/net/WireBytes.h"

#include <cstring>

int g_bMoneyOnCursor = 0;

namespace {
// Places in the saved own record and the account record the senders read.
constexpr int kRecordClassCode = 56;
constexpr int kRecordAgeCounter = 60;
constexpr int kAccountSlotClasses = 293;
constexpr int kAccountSlotNames = 299;
constexpr int kAccountSlotData = 48;
constexpr int kNameSize = 12;

int SendBytes(const CWireWriter& w, const BYTE* data)
{
    if (!g_pSocket || !w.Ok() || w.Size() == 0)
        return 0;
    return g_pSocket->Send(data, static_cast<int>(w.Size()));
}
}  // namespace

CObjLayer::CObjLayer(CGameScreen* screen, CBgLayer* bgLayer) : m_pScreen(screen), m_pBgLayer(bgLayer)
{
    m_pGameUI = g_pGameUI;
    ResetSession();
}

CObjLayer::~CObjLayer() = default;

int CObjLayer::Draw()
{
    return 1;
}

void CObjLayer::ResetSession()
{
    m_bChatMode = 0;
    m_bHasMyChar = 0;
    m_bInGame = 0;
    m_bOnMap = 0;
    m_bBattleMode = 0;
    m_nWarpMap = 0;
    m_nWarpX = -1;
    m_nWarpY = -1;
    std::memset(m_abyMyRecord, 0, sizeof m_abyMyRecord);
    std::memset(m_abyGroupBlock, 0, sizeof m_abyGroupBlock);
}

void CObjLayer::RemoveAllChars()
{
    m_bHasMyChar = 0;
}

void CObjLayer::DrawMouseCursor() {}

void CObjLayer::SetOwnGroupId(int id)
{
    PutU16(m_abyGroupBlock, static_cast<unsigned>(id));
    PutU16(m_abyGroupBlock + 2, static_cast<unsigned>(id));
}

void CObjLayer::SetWarpTarget(int map, int x, int y)
{
    m_nWarpMap = map;
    m_nWarpX = x;
    m_nWarpY = y;
}

void CObjLayer::SetMyRecord(const BYTE* record)
{
    if (record)
        std::memcpy(m_abyMyRecord, record, sizeof m_abyMyRecord);
}

void CObjLayer::SetMyExtraBlock(const BYTE* block)
{
    if (block)
        std::memcpy(m_abyMyBlock, block, sizeof m_abyMyBlock);
}

// ---- Session senders ---------------------------------------------------------------------------

void CObjLayer::RequestVersion()
{
    g_bVersionChecked = 0;
    BYTE msg[1];
    CWireWriter w(msg, sizeof msg);
    w.U8(1);
    SendBytes(w, msg);
}

void CObjLayer::SendJoinGame(int slot)
{
    g_nJoinState = 0;
    char name[kNameSize] = {};
    if (slot >= 1 && slot <= 3)
        std::memcpy(name, g_abyAccountRecord + kAccountSlotNames + (slot - 1) * kNameSize, kNameSize - 1);
    BYTE msg[15];
    CWireWriter w(msg, sizeof msg);
    w.U8(2).U16(0x0601).Text(name, kNameSize);
    SendBytes(w, msg);
}

void CObjLayer::SendDropOldSession(const char* text)
{
    g_nJoinState = 0;
    BYTE msg[13];
    CWireWriter w(msg, sizeof msg);
    w.U8(99).Text(text, kNameSize);
    SendBytes(w, msg);
}

void CObjLayer::SendSessionState(int code)
{
    g_nEnterAnswer = 0;
    unsigned value = 0;
    if (code == kSessionEntering)
        value = GetU16(m_abyMyRecord + kRecordClassCode);
    BYTE msg[4];
    CWireWriter w(msg, sizeof msg);
    w.U8(50).U8(static_cast<unsigned>(code)).U16(value);
    SendBytes(w, msg);
}

void CObjLayer::RequestEnterMap()
{
    g_nMapEntered = 0;
    BYTE msg[6];
    CWireWriter w(msg, sizeof msg);
    w.U8(3).U8(static_cast<unsigned>(m_nWarpMap + 1)).U16(static_cast<unsigned>(m_nWarpX)).U16(static_cast<unsigned>(m_nWarpY));
    SendBytes(w, msg);
}

void CObjLayer::SendLeaveMap()
{
    BYTE msg[3];
    CWireWriter w(msg, sizeof msg);
    w.U8(5).U16(static_cast<unsigned>(g_nMyObjId));
    SendBytes(w, msg);
    m_bOnMap = 0;
}

void CObjLayer::RequestCharField(int objId, int field)
{
    BYTE msg[4];
    CWireWriter w(msg, sizeof msg);
    w.U8(51).U16(static_cast<unsigned>(objId)).U8(static_cast<unsigned>(field));
    SendBytes(w, msg);
}

void CObjLayer::SendCharField(int field, int arg, int)
{
    BYTE msg[2 + kAccountSlotData];
    CWireWriter w(msg, sizeof msg);
    w.U8(52).U8(static_cast<unsigned>(field));
    switch (field) {
    case 5:
        w.Bytes(m_abyMyRecord + kRecordAgeCounter, 4);
        break;
    case 60:
        w.Bytes(g_abyAccountRecord + kAccountSlotClasses, kAccountSlotData);
        break;
    default:
        // The other fields come with the character record.
        return;
    }
    SendBytes(w, msg);
}

// ---- Handlers: seams until the world is built ------------------------------------------------------

void CObjLayer::OnEnterMap(const BYTE*) {}
void CObjLayer::OnCharAppear(const BYTE*) {}
void CObjLayer::OnCharGone(const BYTE*) {}
void CObjLayer::OnChatLine() {}
void CObjLayer::OnAreaRefresh(const BYTE*) {}
void CObjLayer::OnCharStep(const BYTE*) {}
void CObjLayer::OnStats(const BYTE*) {}
void CObjLayer::OnQualityRaised(const BYTE*) {}
void CObjLayer::OnBankAnswer(const BYTE*) {}
void CObjLayer::OnProfile(const BYTE*) {}
void CObjLayer::OnMoneyHandedOver(const BYTE*) {}
void CObjLayer::OnMoneyDropped(const BYTE*) {}
void CObjLayer::OnMoneyPickedUp(const BYTE*) {}
void CObjLayer::OnMoneyRefused(int) {}
void CObjLayer::OnSkillLearned(const BYTE*) {}
void CObjLayer::OnWantedCount(const BYTE*) {}
void CObjLayer::OnDeathmatchChallenge(const BYTE*) {}
void CObjLayer::OnBattleMark(const BYTE*) {}
void CObjLayer::OnBattlePosition(const BYTE*) {}
void CObjLayer::OnBattleStart(const BYTE*) {}
void CObjLayer::OnBattleStep(const BYTE*) {}
void CObjLayer::OnBattleMarks(const BYTE*) {}
void CObjLayer::OnBattleMarkGone(const BYTE*) {}
void CObjLayer::OnBattleLeft(const BYTE*) {}
void CObjLayer::OnCharDies(const BYTE*) {}
void CObjLayer::OnBattleResult(const BYTE*) {}
void CObjLayer::OnBattleCommand(const BYTE*) {}
void CObjLayer::OnDeath(const BYTE*) {}
void CObjLayer::OnBurrowEnd(const BYTE*) {}
void CObjLayer::OnCharPlaced(const BYTE*) {}
void CObjLayer::OnUpgradeResult(const BYTE*) {}
void CObjLayer::OnRepairResult(const BYTE*) {}
void CObjLayer::OnPickUpAnswer(int, const BYTE*) {}
void CObjLayer::OnPickUpNotice(const BYTE*) {}
void CObjLayer::OnDropAnswer(int) {}
void CObjLayer::OnGroundItem(const BYTE*) {}
void CObjLayer::OnGroundItems() {}
void CObjLayer::OnGiveAnswer(int) {}
void CObjLayer::OnItemReceived(const BYTE*) {}
void CObjLayer::OnItemMoveAnswer(int) {}
void CObjLayer::OnBought(const BYTE*) {}
void CObjLayer::OnSold(const BYTE*) {}
void CObjLayer::OnWear(const BYTE*) {}
void CObjLayer::OnRingWear(const BYTE*) {}
void CObjLayer::OnItemUsed(const BYTE*) {}
void CObjLayer::OnCharField(const BYTE*) {}
void CObjLayer::OnGroupInvitation(const BYTE*) {}
void CObjLayer::OnGroupJoined(const BYTE*) {}
void CObjLayer::OnGroupDisbanded(const BYTE*) {}
void CObjLayer::OnGroupLeft(const BYTE*) {}
void CObjLayer::OnGroupExpelled(const BYTE*) {}
void CObjLayer::OnGroupLeader(const BYTE*) {}
void CObjLayer::OnGroupWatch(const BYTE*) {}
void CObjLayer::OnGroupStatus(const BYTE*) {}
void CObjLayer::OnGroupNames(const BYTE*) {}
void CObjLayer::OnChallengeNotice(const BYTE*) {}
