// The map-change screen as constructed, its frame step through the states, and
// its message line.
#include "client/world/MapTransition.h"

#include "client/net/Session.h"
#include "client/world/WorldMgr.h"

#include <gtest/gtest.h>

namespace {

// A transition put into its started state the way a start leaves it.
class StartedTransition : public CMapTransition {
public:
    // Writes the protected members directly, so the frame steps can be tested without an object
    // layer. Start itself is tested further down.
    StartedTransition(int type, int map, int x, int y)
    {
        m_nType = type;
        m_nState = kStarted;
        m_nFrames = 0;
        m_nMap = map;
        m_nCellX = x;
        m_nCellY = y;
    }
};

// Saves the map-entered flag and the current map, which are global, and starts each test with no
// map entered.
class MapTransitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedEntered = g_nMapEntered;
        m_savedMap = g_nCurMap;
        g_nMapEntered = 0;
    }
    void TearDown() override
    {
        g_nMapEntered = m_savedEntered;
        g_nCurMap = m_savedMap;
    }
    int m_savedEntered = 0, m_savedMap = 0;
};

TEST_F(MapTransitionTest, ConstructedFinishedSoTheWorldIsDrawn)
{
    CMapTransition t;
    EXPECT_EQ(t.GetState(), CMapTransition::kFinished);
    // Update returns 1 when no transition holds the frame. A finished one stays that way and
    // counts no frames.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(t.Update(nullptr), 1);
    EXPECT_EQ(t.GetFrameCount(), 0);
    t.Finish();
    EXPECT_EQ(t.GetState(), CMapTransition::kFinished);
    EXPECT_EQ(t.Update(nullptr), 1);
}

// The first Update goes from started to running and the second finishes, yet still returns 0. Only
// the third gives the frame back.
TEST_F(MapTransitionTest, EnteringABattleFinishesOnTheSecondFrame)
{
    StartedTransition t(CMapTransition::kEnterBattle, 3, 10, 11);
    EXPECT_EQ(t.Update(nullptr), 0);
    EXPECT_EQ(t.GetState(), CMapTransition::kRunning);
    EXPECT_EQ(t.Update(nullptr), 0);
    EXPECT_EQ(t.GetState(), CMapTransition::kFinished);
    EXPECT_EQ(t.Update(nullptr), 1);
    // Map 3 was passed in, but a battle leaves the current map as it was.
    EXPECT_EQ(g_nCurMap, m_savedMap);
}

TEST_F(MapTransitionTest, StageMoveWaitsForTheMapEntry)
{
    StartedTransition t(CMapTransition::kStageMove, 0, 250, 250);
    // Differs from the target map 0, so the check below can see the change.
    g_nCurMap = 7;
    EXPECT_EQ(t.Update(nullptr), 0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t.Update(nullptr), 0);
    EXPECT_EQ(g_nCurMap, 0);
    // Six updates have run, but the one that left the started state is not counted.
    EXPECT_EQ(t.GetFrameCount(), 5);
    EXPECT_EQ(t.GetState(), CMapTransition::kRunning);
    // Stands in for the map entry, the one thing the running stage move waits for.
    g_nMapEntered = 1;
    EXPECT_EQ(t.Update(nullptr), 0);
    EXPECT_EQ(t.GetState(), CMapTransition::kFinished);
    EXPECT_EQ(t.Update(nullptr), 1);
}

TEST_F(MapTransitionTest, MessagesByTypeAndTheirPlace)
{
    EXPECT_EQ(CMapTransition::MessageIdOf(CMapTransition::kStageMove), 11);
    EXPECT_EQ(CMapTransition::MessageIdOf(CMapTransition::kEnterBattle), 12);
    EXPECT_EQ(CMapTransition::MessageIdOf(CMapTransition::kLeaveBattle), 13);
    // Returning to town shares its message with the stage move.
    EXPECT_EQ(CMapTransition::MessageIdOf(CMapTransition::kReturnToTown), 11);
    EXPECT_EQ(CMapTransition::MessageX(20), 660);
}

}  // namespace

// ---- Starting, on an object layer -------------------------------------------------------------

#include "tests/world/ObjLayerMessageFixture.h"

namespace objtest {
namespace {

// Runs Start on a real object layer. The map-entered flag is saved after the base is set up and
// restored before it is torn down.
class TransitionStart : public MessageTest {
protected:
    void SetUp() override
    {
        MessageTest::SetUp();
        m_savedEntered = g_nMapEntered;
        g_nMapEntered = 0;
    }
    void TearDown() override
    {
        g_nMapEntered = m_savedEntered;
        MessageTest::TearDown();
    }
    int m_savedEntered = 0;
};

TEST_F(TransitionStart, AStageMoveLetsEscQuitAndHidesTheBackground)
{
    // Shown first, so that the check for a hidden background proves something. The old notice
    // serves the same end.
    bg->SetVisible(1);
    g_NoticeList.AddNotice("old");
    layer->GetMapTransition().Start(CMapTransition::kStageMove, 0, 240, 241);
    const CMapTransition& t = layer->GetMapTransition();
    EXPECT_EQ(t.GetState(), CMapTransition::kStarted);
    EXPECT_EQ(t.GetCellX(), 240);
    EXPECT_EQ(bg->IsVisible(), 0);
    EXPECT_EQ(LastNotice(), "");
}

TEST_F(TransitionStart, LeavingABattleToMap0AsksForTheCellTheOwnCharacterLastHad)
{
    // The own character stood on (251, 249) when leaving removed every character.
    me->PlaceAt(251, 249, 0);
    CMapTransition& t = layer->GetMapTransition();
    t.Start(CMapTransition::kLeaveBattle, 0, 0, 0);
    EXPECT_EQ(SentCommands().front(), 5);
    // Drops the request sent by Start, so that the list compared below holds only what the updates
    // send.
    SentRequests().clear();
    layer->RemoveAllChars();
    EXPECT_EQ(t.Update(nullptr), 0);
    EXPECT_EQ(t.Update(nullptr), 0);
    // Start was given (0, 0), so this cell can only come from the character, which is already
    // removed.
    EXPECT_EQ(layer->GetWarpX(), 251);
    EXPECT_EQ(layer->GetWarpY(), 249);
    // Two updates send the request once, not once for each frame.
    ASSERT_EQ(SentCommands(), std::vector<int>{3});
    g_nMapEntered = 1;
    t.Update(nullptr);
    EXPECT_EQ(t.GetState(), CMapTransition::kFinished);
}

TEST_F(TransitionStart, EnteringABattleLetsGoOfTheHeldPosition)
{
    // Set beforehand, so that the 0 afterwards is the work of Start.
    me->SetHoldPosition(1);
    layer->GetMapTransition().Start(CMapTransition::kEnterBattle, 0, 0, 0);
    EXPECT_EQ(me->IsHoldPosition(), 0);
}

}  // namespace
}  // namespace objtest
