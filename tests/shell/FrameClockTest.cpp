/*
 * Checks the frame schedule, which runs a frame every 41 ms and skips drawing when it falls
 * behind. PaceFrame is tested first as a plain decision on two time stamps, then RunFrameStep with
 * the globals it works on, and last NextIdleDue, which tells the idle loop when to wake. The due
 * time is kept in g_dwNextFrameTime between steps, so the fixture restarts the clock before each
 * test. Time stamps are unsigned and wrap, so lateness is taken as a signed difference.
 */
#include "client/ingame/GameUI.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/InputState.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One decision of PaceFrame. skipDraw and newNext count only when run is true; a case that waits
// expects its next time back unchanged.
struct PaceCase {
    const char* name;
    DWORD now;
    DWORD next;
    bool run;
    int skipDraw;
    DWORD newNext;
};

void PrintTo(const PaceCase& c, std::ostream* os) { *os << c.name; }

class FramePacing : public ::testing::TestWithParam<PaceCase> {};

TEST_P(FramePacing, DecidesFromTheSignedLag)
{
    const PaceCase& c = GetParam();
    FramePace pace = PaceFrame(c.now, c.next);
    EXPECT_EQ(pace.run, c.run);
    if (c.run) {
        EXPECT_EQ(pace.skipDraw, c.skipDraw);
        EXPECT_EQ(pace.next, c.newNext);
    } else {
        EXPECT_EQ(pace.next, c.next);
    }
}

// Up to 40 ms late a frame is drawn, from 41 on it is not. Up to 245 ms late the next due time is
// the old one plus 41, so lost frames are caught up; from 246 on it is now plus 41, as in 1246 +
// 41 = 1287. Across the wrap, 0x00000005 - 0xFFFFFFE0 is a lag of 37, and 0xFFFFFFE0 + 41 gives
// 0x00000009.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePacing,
    ::testing::Values(PaceCase{"NotYetDue", 999, 1000, false, 0, 0}, PaceCase{"OnTime", 1000, 1000, true, 0, 1041},
                      PaceCase{"FortyLateStillDraws", 1040, 1000, true, 0, 1041},
                      PaceCase{"FortyOneLateSkipsDrawing", 1041, 1000, true, 1, 1041},
                      PaceCase{"JustBelowRestartCatchesUp", 1245, 1000, true, 1, 1041},
                      PaceCase{"StallRestartsTheSchedule", 1246, 1000, true, 1, 1287},
                      PaceCase{"WrapBetweenStamps", 0x00000005u, 0xFFFFFFE0u, true, 0, 0x00000009u},
                      PaceCase{"WrapStillWaitsWhenEarly", 0xFFFFFFF0u, 0x00000010u, false, 0, 0},
                      PaceCase{"WrapWithALongStall", 0x00000200u, 0xFFFFFF00u, true, 1, 0x00000229u}),
    [](const auto& info) { return std::string(info.param.name); });

// Starts each test online and in the world, the state in which late frames go undrawn. These are
// globals shared by the whole test program, so TearDown takes the game out of the world again.
class FrameStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        RestartFrameClock();
        g_nFrameCount = 0;
        g_bSkipDraw = 0;
        g_bOnline = 1;
        g_bInGame = 1;
        ResetMouseEvents();
    }
    void TearDown() override { g_bInGame = 0; }

    // Runs a step whose frame records what its drawing saw.
    bool Step(DWORD now)
    {
        // The skip flag is read after ForceDrawBeforeWorld, so m_lastSkip holds what drawing would
        // go by at that point of the frame.
        return RunFrameStep(now, [this] {
            ForceDrawBeforeWorld();
            m_lastSkip = g_bSkipDraw;
            ++m_frames;
        });
    }
    int m_lastSkip = -1;
    int m_frames = 0;
};

TEST_F(FrameStep, LateFrameInTheWorldIsNotDrawn)
{
    ASSERT_TRUE(Step(5000));  // the first step starts the schedule
    EXPECT_EQ(m_lastSkip, 0);
    EXPECT_FALSE(Step(5040));
    // The first step made 5041 the due time. This one is 41 ms late, just enough to skip drawing,
    // and moves the due time to 5041 + 41 = 5082.
    EXPECT_TRUE(Step(5041 + 41));
    EXPECT_EQ(m_lastSkip, 1);
    EXPECT_EQ(g_nFrameCount, 2);
    EXPECT_EQ(g_dwNextFrameTime, 5082u);
}

TEST_F(FrameStep, AccountScreensDrawEveryFrame)
{
    g_bInGame = 0;
    Step(5000);
    Step(5200);  // 159 ms late
    EXPECT_EQ(m_lastSkip, 0);
}

TEST_F(FrameStep, StallRunsOneFrameAndTheNextIsDue41Later)
{
    Step(1000);
    // The due time was 1041, so this step is 959 ms late. The schedule restarts at 2000 + 41 =
    // 2041 and does not run the missed frames one after another.
    EXPECT_TRUE(Step(2000));
    EXPECT_EQ(m_lastSkip, 1);
    EXPECT_FALSE(Step(2040));
    EXPECT_TRUE(Step(2041));
    EXPECT_EQ(m_lastSkip, 0);
}

TEST_F(FrameStep, InputCollectedBeforeTheFrameIsDueIsKept)
{
    Step(1000);
    SetMouseEvent(MOUSE_LDOWN, 10, 20);
    g_nLastKey = 30;
    // A step that is not due must leave the input alone, or a click between two frames would be
    // lost.
    EXPECT_FALSE(Step(1010));
    EXPECT_EQ(GetMouseEvents(), MOUSE_LDOWN);
    EXPECT_EQ(g_nLastKey, 30);
    int seen = 0;
    RunFrameStep(1041, [&] { seen = GetMouseEvents(); });
    EXPECT_EQ(seen, MOUSE_LDOWN);  // the frame saw it
    EXPECT_EQ(GetMouseEvents(), 0);  // and it is gone after the frame
    EXPECT_EQ(g_nLastKey, 0);
}

TEST_F(FrameStep, ScheduleSurvivesTheClockWrap)
{
    Step(0xFFFFFFF0u);
    int frames = 0;
    // The loop covers 272 ms. The frame at its first stamp has already run, so the next come 41,
    // 82 and so on up to 246 ms later, which makes six. The condition is != because t passes
    // through zero on the way.
    for (DWORD t = 0xFFFFFFF0u; t != 0x00000100u; ++t)
        if (RunFrameStep(t, [] {}))
            ++frames;
    EXPECT_EQ(frames, 6);  // one every 41 ms across the wrap
}

}  // namespace

TEST_F(FrameStep, TheIdleLoopSleepsUntilTheNextFrameAndNeverPastIt)
{
    EXPECT_EQ(NextIdleDue(700), 710u);  // before the schedule: a short look ahead
    Step(1000);
    EXPECT_EQ(NextIdleDue(1001), 1041u);
    EXPECT_EQ(NextIdleDue(1041), 1041u);  // due now: no wait
    EXPECT_EQ(NextIdleDue(1100), 1100u);  // late: no wait
    g_dwNextFrameTime = 1000 + 5000;     // a stale schedule never holds the loop longer than a frame
    // The stored time is 5000 ms ahead, but the wait is cut to 1000 + 41.
    EXPECT_EQ(NextIdleDue(1000), 1041u);
    g_dwNextFrameTime = 0x00000010u;      // across the clock's wrap
    // The due time is 32 ms ahead although its number is smaller, and that is within one frame, so
    // it is returned as it stands.
    EXPECT_EQ(NextIdleDue(0xFFFFFFF0u), 0x00000010u);
}
