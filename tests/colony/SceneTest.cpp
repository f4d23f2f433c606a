// The colony scene: keys and screen edges, the tick frame that leaves the
// interface out, view-only, the clock, the starting camera and the chat line.
#include "client/colony/Camera.h"
#include "client/colony/KingdomScene.h"
#include "platform/Afx.h"
#include "client/colony/ColonyTextures.h"
#include "client/gfx/Display.h"
#include "client/colony/Objects.h"
#include "client/colony/Minimap.h"
#include "client/colony/Picking.h"
#include "client/shell/FrameState.h"
#include "platform/Headless.h"
#include "tests/colony/KingdomFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

namespace {

// Each test sets the key table, the mouse or the test clock, drives the scene through HandleKeys,
// Frame or UpdateClock, and reads the result from the camera, sky, minimap or objects. Frame
// compares the clock with the last tick time: from 1000 ms on it runs a tick and leaves the
// interface out, below that the interface runs. Keys, clock and kingdom record are global, so
// SetUp fixes them before the scene is made and TearDown restores them after it is gone.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kingdomtest::ResetKingdomGlobals();
        std::memset(g_anKeyDown, 0, sizeof(g_anKeyDown));
        // The test clock has to run before the tick time and clock base are taken from timeGetTime
        // below. A test that then advances it by N ms gives the next Frame exactly N ms since the
        // last tick.
        platform::UseTestClock(true, 100000);
        scene = std::make_unique<CKingdomScene>(false);
        scene->SetUp();
        scene->SetLastTickTime(timeGetTime());
        scene->SetClock(0, timeGetTime());
        // The middle of the screen touches no edge, so the mouse does not move the camera unless a
        // test places it elsewhere.
        scene->SetMouse(400, 300);
        scene->GetCamera().SetTarget(6400, 6400, 0);
    }
    void TearDown() override
    {
        // The scene is destroyed while the test clock and the kingdom globals it worked with are
        // still in place.
        scene.reset();
        std::memset(g_anKeyDown, 0, sizeof(g_anKeyDown));
        platform::UseTestClock(false);
        kingdomtest::ResetKingdomGlobals();
    }
    // A building of the kingdom still under construction, at its own handle.
    CColonyObject* Scaffolding()
    {
        CColonyObjectTable& table = scene->GetKingdom().GetObjectTable();
        // The table takes the building over, so the pointer returned is borrowed and lasts only as
        // long as the scene. The building has had no update, which leaves its progress at 0.
        EXPECT_TRUE(table.InsertAt(kFirstBuildingHandle, CreateBuilding(kingdomtest::kHome1, 20, 20), 0));
        return table.Get(kFirstBuildingHandle);
    }

    std::unique_ptr<CKingdomScene> scene;
};

struct KeyCase {
    const char* name;
    std::vector<int> keys;
    int mouseX, mouseY;
    // The camera call that the input should equal; null means the camera must stay where it was.
    std::function<void(CKingdomCamera&)> expected;
    int panorama;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class SceneKeys : public SceneTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SceneKeys, MoveTheCameraAsTheTableSays)
{
    const KeyCase& c = GetParam();
    // The expected move is made on a second camera from the same start, so the table names a
    // movement and needs no step sizes of its own.
    CKingdomCamera reference;
    reference.SetTarget(6400, 6400, 0);
    if (c.expected)
        c.expected(reference);
    for (int key : c.keys)
        g_anKeyDown[key] = 1;
    scene->SetMouse(c.mouseX, c.mouseY);
    scene->HandleKeys();
    const CKingdomCamera& camera = scene->GetCamera();
    EXPECT_NEAR(camera.GetTarget()->x, reference.GetTarget()->x, 1e-3);
    EXPECT_NEAR(camera.GetTarget()->y, reference.GetTarget()->y, 1e-3);
    EXPECT_NEAR(camera.GetAngle(), reference.GetAngle(), 1e-6);
    EXPECT_NEAR(camera.GetPitch(), reference.GetPitch(), 1e-6);
    EXPECT_NEAR(camera.GetDistance(), reference.GetDistance(), 1e-3);
    EXPECT_EQ(scene->GetPanorama().GetOffset(), c.panorama);
}

// The last pixels, 799 and 599, already count as edges, and a position beyond them is treated the
// same. Q and the right edge pan in opposite directions and leave the target unchanged. Turning
// left scrolls the sky from 0 to -4; turning right would give +4, which wraps to 4 - 800 = -796.
INSTANTIATE_TEST_SUITE_P(
    Table, SceneKeys,
    ::testing::Values(
        KeyCase{"Nothing", {}, 400, 300, nullptr, 0},
        KeyCase{"Q", {16}, 400, 300, [](CKingdomCamera& c) { c.PanAcross(true); }, 0},
        KeyCase{"LeftEdge", {}, 0, 300, [](CKingdomCamera& c) { c.PanAcross(true); }, 0},
        KeyCase{"W", {17}, 400, 300, [](CKingdomCamera& c) { c.PanAcross(false); }, 0},
        KeyCase{"RightEdge", {}, 799, 300, [](CKingdomCamera& c) { c.PanAcross(false); }, 0},
        KeyCase{"QOnTheRightEdgeCancelsOut", {16}, 799, 300, nullptr, 0},
        KeyCase{"A", {30}, 400, 300, [](CKingdomCamera& c) { c.PanAlong(true); }, 0},
        KeyCase{"TopEdge", {}, 400, 0, [](CKingdomCamera& c) { c.PanAlong(true); }, 0},
        KeyCase{"Z", {44}, 400, 300, [](CKingdomCamera& c) { c.PanAlong(false); }, 0},
        KeyCase{"BottomEdge", {}, 400, 599, [](CKingdomCamera& c) { c.PanAlong(false); }, 0},
        KeyCase{"BeyondTheScreenIsTheEdge", {}, 5000, 300, [](CKingdomCamera& c) { c.PanAcross(false); }, 0},
        KeyCase{"Up", {72}, 400, 300, [](CKingdomCamera& c) { c.Tilt(true); }, 0},
        KeyCase{"Down", {80}, 400, 300, [](CKingdomCamera& c) { c.Tilt(false); }, 0},
        KeyCase{"LeftTurnsAndScrollsBack", {75}, 400, 300, [](CKingdomCamera& c) { c.Rotate(true); }, -4},
        KeyCase{"RightTurnsAndWrapsTheSky", {77}, 400, 300, [](CKingdomCamera& c) { c.Rotate(false); }, -796},
        KeyCase{"PageUpZoomsOut", {73}, 400, 300, [](CKingdomCamera& c) { c.Zoom(true); }, 0},
        KeyCase{"PageDownZoomsIn", {81}, 400, 300, [](CKingdomCamera& c) { c.Zoom(false); }, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkyPanorama, WrapsIntoItsRange)
{
    CSkyPanorama sky;
    sky.Scroll(-800);
    // Both ends, -800 and 0, belong to the range. Going below it restarts at 0, so -804 does not
    // become -4; going above it subtracts 800, so 4 becomes -796.
    EXPECT_EQ(sky.GetOffset(), -800);
    sky.Scroll(-4);
    EXPECT_EQ(sky.GetOffset(), 0);
    sky.Scroll(4);
    EXPECT_EQ(sky.GetOffset(), -796);
}

TEST_F(SceneTest, ATickFrameLeavesTheInterfaceAndItsClickForTheNextFrame)
{
    platform::AdvanceTestClock(1000);
    SetClickPending(false);
    EXPECT_EQ(scene->Frame(), 1);
    // The click is still pending because the tick frame never reached the interface.
    EXPECT_TRUE(IsRightClickPending());
    // The tick moves its own start to now, so the 41 ms that follow are far short of another tick
    // and the next frame runs the interface.
    EXPECT_EQ(scene->GetLastTickTime(), timeGetTime());
    // The next frame runs the interface, which takes the click or drops it.
    platform::AdvanceTestClock(41);
    scene->Frame();
    EXPECT_FALSE(IsRightClickPending());
}

class MarkerWindow : public CWnd {
public:
    bool Make() { return CreateEx(0, "Test", "test", WS_POPUP, RECT{0, 0, 800, 600}, nullptr, 1) != FALSE; }
};

TEST_F(SceneTest, ItsOwnBarrierMarkerAnimatesInEveryDrawnFrame)
{
    // Headless mode is switched on before the window and the display are created on it.
    platform::SetHeadless(true);
    MarkerWindow window;
    ASSERT_TRUE(window.Make());
    CDisplay display;
    display.Create(window.GetSafeHwnd(), 800, 600, false, nullptr);
    ASSERT_TRUE(display.IsReady());
    // The scene below is made with the display already in place. The inner block destroys that
    // scene before the pointer is cleared and before the display itself goes out of scope.
    g_pKingdomDisplay = &display;
    {
        CKingdomScene drawn(false);
        drawn.SetUp();
        drawn.SetLastTickTime(timeGetTime());
        ASSERT_NE(drawn.GetBarrierMarker(), nullptr);
        EXPECT_EQ(drawn.GetBarrierMarker()->GetFrame(), 0);
        platform::AdvanceTestClock(41);
        drawn.Frame();
        // Each frame comes 41 ms after the one before, past the 33 ms step, and moves the marker
        // by exactly one picture.
        EXPECT_EQ(drawn.GetBarrierMarker()->GetFrame(), 1) << "drawn after the kingdom, it steps after 33 ms";
        platform::AdvanceTestClock(41);
        drawn.Frame();
        EXPECT_EQ(drawn.GetBarrierMarker()->GetFrame(), 2);
    }
    g_pKingdomDisplay = nullptr;
    window.DestroyWindow();
}

TEST_F(SceneTest, AFrameBeforeTheSecondRunsTheInterfaceAndTheMinimapClick)
{
    // One millisecond short of a tick, so this frame handles the interface and the minimap.
    platform::AdvanceTestClock(999);
    scene->GetMinimap().SetClick(30, 40);
    EXPECT_EQ(scene->Frame(), 1);
    // One minimap pixel stands for 100 world units: the click at 30, 40 moves the target to 3000,
    // 4000.
    EXPECT_FLOAT_EQ(scene->GetCamera().GetTarget()->x, 3000);
    EXPECT_FLOAT_EQ(scene->GetCamera().GetTarget()->y, 4000);
    int x, y;
    // The frame has already taken the click, so there is none left to fetch.
    EXPECT_FALSE(scene->GetMinimap().TakeClick(&x, &y));
}

TEST_F(SceneTest, ViewOnlyStopsTheEconomyButNotTheMinimap)
{
    CColonyObject* o = Scaffolding();
    g_KingdomPolicy.viewOnly = 1;
    platform::AdvanceTestClock(5000);
    scene->Frame();
    // Five seconds are enough for a tick, yet the building gains nothing while view-only is set.
    // The white texel on its cell shows that the minimap was still redrawn.
    EXPECT_EQ(o->m_fBuildProgress, 0);
    EXPECT_EQ(scene->GetMinimap().GetTexel(20, 20), scene->GetMinimap().Pack(255, 255, 255));

    // The same wait without view-only does bring progress, which proves that the flag was what
    // held the building back.
    g_KingdomPolicy.viewOnly = 0;
    platform::AdvanceTestClock(5000);
    scene->Frame();
    EXPECT_GT(o->m_fBuildProgress, 0);
}

TEST_F(SceneTest, AnHourAfterTheLastTickBuildsForwards)
{
    // 3,600,000 ms x 600 is beyond the int range: held to its end, never negative.
    CColonyObject* o = Scaffolding();
    // Ample money and force rule out a shortage as the reason for missing progress.
    g_KingdomPolicy.money = g_KingdomPolicy.force = 1e9f;
    platform::AdvanceTestClock(3600000);
    scene->Frame();
    EXPECT_GT(o->m_fBuildProgress, 0);
}

struct ClockCase {
    int clock;
    bool day;
    int season;
};
void PrintTo(const ClockCase& c, std::ostream* os) { *os << "clock " << c.clock; }

class SceneClock : public SceneTest, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(SceneClock, GivesDayAndSeason)
{
    const ClockCase& c = GetParam();
    scene->UpdateClock(c.clock);
    EXPECT_EQ(scene->GetPanorama().IsDay(), c.day);
    EXPECT_EQ(GetSeason(), c.season);
    // The lights follow the day: both values are 0.6 by day, and at night they fall to 0.5 and
    // 0.3.
    EXPECT_FLOAT_EQ(scene->GetLight(0).dcvColor.r, c.day ? 0.6f : 0.5f);
    EXPECT_FLOAT_EQ(scene->GetLight(1).dcvColor.g, c.day ? 0.6f : 0.3f);
}

// Day and night change every 4 minutes: 0-3 is day, 4-7 night, and 8 is day again. A season lasts
// 720 minutes and the four repeat, so 2160 / 720 gives 3 and 2880 / 720 = 4 returns to 0.
INSTANTIATE_TEST_SUITE_P(Minutes, SceneClock,
                         ::testing::Values(ClockCase{0, true, 0}, ClockCase{3, true, 0}, ClockCase{4, false, 0},
                                           ClockCase{7, false, 0}, ClockCase{8, true, 0}, ClockCase{720, true, 1},
                                           ClockCase{2160, true, 3}, ClockCase{2880, true, 0}),
                         [](const auto& info) { return "Clock" + std::to_string(info.param.clock); });

TEST_F(SceneTest, TheClockCountsMinutesFromItsBase)
{
    // Four minutes on from 716 the clock reads 720, the first minute of season 1. It is day, since
    // 720 / 4 = 180 is even.
    scene->SetClock(716, timeGetTime());
    platform::AdvanceTestClock(4 * 60000);
    scene->Frame();  // a tick frame: the clock waits for the next
    platform::AdvanceTestClock(41);
    scene->Frame();
    EXPECT_EQ(GetSeason(), 1);
    EXPECT_TRUE(scene->GetPanorama().IsDay());
}

TEST_F(SceneTest, PicksThroughItsOwnRayPickerWhileItLives)
{
    // The kingdom's pick asks for the picker: without one a click selects nothing.
    ASSERT_NE(GetRayPicker(), nullptr);
    // TearDown resets the pointer once more, which does nothing on an empty unique_ptr.
    scene.reset();
    EXPECT_EQ(GetRayPicker(), nullptr);
}

TEST_F(SceneTest, StartsOverTheOwnedRegion)
{
    scene->GetKingdom().SetRegionOwned(2, 5, true);
    scene->CentreOnOwnedRegion();
    // A region is 1600 units wide and the camera aims at its centre: 2.5 x 1600 = 4000 and 5.5 x
    // 1600 = 8800.
    EXPECT_FLOAT_EQ(scene->GetCamera().GetTarget()->x, 4000);
    EXPECT_FLOAT_EQ(scene->GetCamera().GetTarget()->y, 8800);
}

TEST_F(SceneTest, WithoutAnOwnedRegionStartsOverTheMiddle)
{
    scene->CentreOnOwnedRegion();
    // 7200 is 4.5 x 1600, the centre of region (4, 4).
    EXPECT_FLOAT_EQ(scene->GetCamera().GetTarget()->x, 7200);
    EXPECT_FLOAT_EQ(scene->GetCamera().GetTarget()->y, 7200);
}

int g_nPrevCalls = 0;
LRESULT CountingProc(HWND, UINT, WPARAM, LPARAM)
{
    ++g_nPrevCalls;
    // An unusual result, so the test can tell that ChatEditProc handed back the previous
    // procedure's answer.
    return 7;
}

TEST_F(SceneTest, EnterOpensTheChatLineAndEnterClearsIt)
{
    g_anKeyDown[28] = 1;
    scene->HandleKeys();
    // HandleKeys clears the Enter entry itself, so one press is not acted on again by the next
    // call.
    EXPECT_EQ(g_anKeyDown[28], 0);

    std::strcpy(g_szChatText, "hello");
    g_pfnChatEditPrevProc = CountingProc;
    g_nPrevCalls = 0;
    // Another key goes on unchanged.
    EXPECT_EQ(ChatEditProc(nullptr, WM_KEYDOWN, 'A', 30 << 16), 7);
    EXPECT_STREQ(g_szChatText, "hello");
    // The scan code sits in bits 16 to 23 of lParam, hence 28 << 16 for Enter. Enter clears the
    // text and is still passed on, so the previous procedure has been called twice.
    EXPECT_EQ(ChatEditProc(nullptr, WM_KEYDOWN, 13, 28 << 16), 7);
    EXPECT_STREQ(g_szChatText, "");
    EXPECT_EQ(g_nPrevCalls, 2);
    // The pointer is global and would otherwise lead later tests into CountingProc.
    g_pfnChatEditPrevProc = nullptr;
}

}  // namespace
