// A world clear in the middle of a battle (a log-out, a map load, the return to
// the title) leaves the battle with every step of leaving it: nothing of the
// battle is left for the next log-in, and the leave message goes out only where
// there is a warp target to leave to and a connection to send it on.
#include "tests/world/ObjLayerMessageFixture.h"

#include "client/net/MySocket.h"
#include "client/shell/InputState.h"
#include "client/ui/CommandQueue.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace objtest {
namespace {

constexpr BYTE O0 = 0x34, O1 = 0x12;  // the own ID, low byte first
constexpr int kBattle = 9;

enum class Clear { World, Session };

struct ClearCase {
    const char* name;
    Clear clear;
    bool warpTarget;  // the map entry's warp target is set
    bool connected;   // a socket (here: the request observer) takes what is sent
    std::vector<Bytes> sent;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class ClearInBattle : public MessageTest, public ::testing::WithParamInterface<ClearCase> {
protected:
    void TearDown() override
    {
        while (g_CommandQueue.PopCommand() != -1) {
        }
        ClearMouseButtons();
        MessageTest::TearDown();
    }
    static std::vector<int> Queued()
    {
        std::vector<int> ids;
        for (int id = g_CommandQueue.PopCommand(); id != -1; id = g_CommandQueue.PopCommand())
            ids.push_back(id);
        return ids;
    }
};

TEST_P(ClearInBattle, LeavesTheBattleWithEveryStep)
{
    const ClearCase& c = GetParam();
    while (g_CommandQueue.PopCommand() != -1) {
    }
    if (c.warpTarget)
        layer->SetWarpTarget(0, 250, 250);
    // A battle of one monster; the monster stands in the arena, the own character has
    // taken its fatal hit and the left button is held.
    Deliver(Msg().U8(21).U16(kBattle).U16(260).U16(250).U8(1).U16(kMonster).U16(kSlugType).U8(0).U16(0).U16(
                kMonster),
            7);
    layer->OnBattleStart(g_abyRecvBody);
    layer->EnterBattle(layer->GetBattleBlock());
    ASSERT_TRUE(layer->IsBattleMode());
    ASSERT_NE(layer->GetMyChar(), nullptr);
    Deliver(Msg().U8(20).U8(4).U16(kMonster).U16(kBattle).U16(252).U16(250), 8, true);
    layer->OnBattlePosition(g_abyRecvBody);
    ASSERT_NE(layer->FindChar(kMonster), nullptr);
    layer->SetDead(1);
    layer->SetLightOn(1);
    SetMouseButton(1, 1);
    ASSERT_EQ(Queued(), std::vector<int>{238}) << "entering closed the windows";
    ASSERT_EQ(g_CharData.GetBattleTeam(), kBattle);
    SentRequests().clear();
    if (!c.connected)
        g_pfnRequestObserver = nullptr;

    if (c.clear == Clear::World)
        layer->ClearWorld();
    else
        layer->ResetSession();

    g_pfnRequestObserver = CatchRequest;
    EXPECT_EQ(Sent(), c.sent);
    EXPECT_EQ(layer->IsBattleMode(), 0);
    EXPECT_EQ(bg->GetBattleDraw(), 0) << "the map is drawn as outside battles";
    EXPECT_EQ(layer->IsLightOn(), 0);
    EXPECT_EQ(layer->IsDead(), 0);
    EXPECT_EQ(g_CharData.GetBattleTeam(), 0) << "no battle side is left";
    EXPECT_EQ(IsMouseButtonDown(1), 0);
    EXPECT_EQ(layer->FindChar(kMonster), nullptr) << "the arena is emptied";
    EXPECT_EQ(layer->GetMyChar(), nullptr);
    EXPECT_EQ(Queued(), (std::vector<int>{147, 148})) << "the HUD and the chat window open again";
    // Without the send the rest of leaving still happens: the warp target is spent
    // and the battle record is gone.
    EXPECT_EQ(layer->GetWarpX(), -1);
    EXPECT_EQ(layer->GetBattleNumber(), c.warpTarget || c.clear == Clear::Session ? 0 : kBattle);

    SentRequests().clear();
    layer->ClearWorld();
    EXPECT_TRUE(Sent().empty()) << "a second clear has no battle to leave";
    EXPECT_TRUE(Queued().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Clears, ClearInBattle,
    ::testing::Values(ClearCase{"AClearWithAWarpTargetSendsTheLeave", Clear::World, true, true, {{25, O0, O1}}},
                      ClearCase{"AClearWithoutAWarpTargetSendsNothing", Clear::World, false, true, {}},
                      ClearCase{"AClearWithoutAConnectionSkipsOnlyTheSend", Clear::World, true, false, {}},
                      ClearCase{"TheReturnToTitleSpendsTheWarpTargetFirst", Clear::Session, true, true, {}}),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace objtest
