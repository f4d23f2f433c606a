// The interface frame: its 1/60-second steps, keys, mouse routing, the timers
// of the windows that close by themselves and the walk-away check.
#include "tests/ingame/GameUiTestUtil.h"

#include "client/ingame/Hud.h"

using uitest::GameUiTest;
using uitest::Recorder;

namespace {

TEST_F(GameUiTest, WindowsAreBuiltOnceInTableOrder)
{
    CWndContainer& root = m_ui->GetRoot();
    ASSERT_EQ(root.GetChildCount(), 36);
    // The position in this list is also the stacking order, with later windows on top. Id 0
    // appears at positions 30, 34 and 35, so an id alone does not identify those windows; the
    // message line is checked by its position.
    const int order[] = {347, 94, 351, 353, 355, 168, 200, 201, 58, 67, 139, 26, 309, 303, 316, 312, 327, 135,
                         136, 137, 125, 109, 110, 111, 112, 113, 115, 114, 329, 3, 0, 63, 2, 118, 0, 0};
    for (int i = 0; i < 36; ++i)
        EXPECT_EQ(root.GetChild(i)->GetId(), order[i]) << "position " << i;
    EXPECT_TRUE(Open(kWndHud));
    EXPECT_TRUE(Open(kWndChat));
    EXPECT_FALSE(m_ui->IsAnyWindowOpen()) << "the HUD and the chat window do not count";
    EXPECT_EQ(g_InputFocus.GetFocus(), nullptr);
    EXPECT_EQ(g_pMessageLine, root.GetChild(35));
    EXPECT_EQ(g_nSoundVolume, 80);

    // Back to the title and in again: the same windows.
    CWndBase* hud = m_ui->FindWindow(kWndHud);
    // Clearing the flag stands for a return to the title. The next frame enters the game again and
    // must reuse the windows, not add a second set.
    g_bInGame = 0;
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_bInGame, 1);
    EXPECT_EQ(m_ui->FindWindow(kWndHud), hud);
    EXPECT_EQ(root.GetChildCount(), 36);
}

TEST_F(GameUiTest, FrameStepCarriesItsRemainder)
{
    ASSERT_EQ(g_dwUiLastTime, 1000u);
    g_dwFrameTime = 1033;
    // 33 ms hold 33 * 60 / 1000 = 1 whole step. One step accounts for 16 ms, so the last time
    // moves to 1016 and not to 1033.
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_nUiFrameStep, 1);
    EXPECT_EQ(g_dwUiLastTime, 1016u) << "17 ms stay for the next frame";
    EXPECT_EQ(g_nScreenWidth, 800);

    g_dwFrameTime = 1050;
    // The 17 ms left over join the new 17: 34 ms give 2 steps, which use 33 ms and leave the last
    // time at 1049.
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_nUiFrameStep, 2);
    EXPECT_EQ(g_dwUiLastTime, 1049u);

    // Skipped frames change nothing; the next drawn one catches up.
    g_bSkipDraw = 1;
    for (DWORD t : {1100u, 1200u}) {
        g_dwFrameTime = t;
        m_ui->RunFrame(nullptr);
        EXPECT_EQ(g_dwUiLastTime, 1049u);
        EXPECT_EQ(g_nUiFrameStep, 2);
    }
    g_bSkipDraw = 0;
    g_dwFrameTime = 1250;
    // Since the last drawn frame 1250 - 1049 = 201 ms have passed, which is 12 steps or 200 ms.
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_nUiFrameStep, 12);
    EXPECT_EQ(g_dwUiLastTime, 1249u);

    // Across the wrap of the millisecond clock.
    g_dwUiLastTime = 0xFFFFFFF0u;
    g_dwFrameTime = 0x10;
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_nUiFrameStep, 1);
    EXPECT_EQ(g_dwUiLastTime, 0x00000000u);
}

TEST_F(GameUiTest, FirstFrameShowsTheF1HintBelowLevel10Once)
{
    m_me.GetRecord()->SetI16(kRecLevel, 9);
    ASSERT_NE(g_pMessageLine, nullptr);
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_pMessageLine->GetFramesLeft(), 200);
    // Sets the remaining frames to 0, so a second hint would show up as 200 again.
    g_pMessageLine->ShowMessage("", 0);
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_pMessageLine->GetFramesLeft(), 0) << "once per game entry";
    g_bInGame = 0;
    m_ui->RunFrame(nullptr);
    EXPECT_EQ(g_pMessageLine->GetFramesLeft(), 200) << "the next entry shows it again";
}

TEST_F(GameUiTest, TheRecordsVolumeBytesAreClampedBeforeUse)
{
    // Both bytes are above the top of the range, one far and one by a single unit, and both must
    // end at 100.
    m_me.GetRecord()->SetU8(kRecMusicVolume, 250);
    m_me.GetRecord()->SetU8(kRecSoundVolume, 101);
    Run({197});
    EXPECT_EQ(g_nMusicVolume, 100);
    EXPECT_EQ(g_nSoundVolume, 100);
    // A value inside the range passes unchanged, so the 100 above comes from the clamp and not
    // from a fixed setting.
    m_me.GetRecord()->SetU8(kRecMusicVolume, 40);
    Run({197});
    EXPECT_EQ(g_nMusicVolume, 40);
}

// ---- Keys ----

struct KeyCase {
    const char* name;
    int scan;
    bool chatMainOpen;
    // The whole list is compared, so the order of the commands counts and an extra one fails the
    // case.
    std::vector<int> posted;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class KeyTest : public GameUiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTest, LastKeyPostsItsCommands)
{
    const KeyCase& c = GetParam();
    if (c.chatMainOpen) {
        m_ui->OpenWindow(kWndChatMain);
        // Opening the window may post commands of its own; they are removed so that just those of
        // the key remain.
        Drain();
    }
    g_nLastKey = c.scan;
    // HandleKeys needs the key both as the last one and as still held, so the test sets both.
    g_anKeyDown[c.scan] = 1;
    m_ui->HandleKeys();
    EXPECT_EQ(Posted(), c.posted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyTest,
    ::testing::Values(KeyCase{"Enter", 28, false, {29}}, KeyCase{"F9", 67, false, {193, 149}},
                      KeyCase{"F9ChatMainOpen", 67, true, {149}}, KeyCase{"F12", 88, false, {150}},
                      KeyCase{"Other", 30, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameUiTest, KeyLetGoActsNoMore)
{
    g_nLastKey = 28;
    // The last key is still Enter but no longer held, which is enough to stop its command.
    g_anKeyDown[28] = 0;
    m_ui->HandleKeys();
    EXPECT_TRUE(Posted().empty());
}

TEST_F(GameUiTest, F12SwapsToTheChatMainWindowInChatMode)
{
    g_nLastKey = 88;
    g_anKeyDown[88] = 1;
    m_ui->HandleKeys();
    // Checked right after HandleKeys, before a frame has run, so the swap itself does not wait for
    // one.
    EXPECT_FALSE(Open(kWndChat));
    EXPECT_TRUE(Open(kWndChatMain));
    EXPECT_EQ(m_layer->IsChatMode(), 1);
    // Without this the frames below would see F12 as the last key again and could act on it a
    // second time.
    g_nLastKey = 0;
    for (int i = 0; i < 3; ++i)
        m_ui->RunFrame(nullptr);
    EXPECT_FALSE(Open(kWndChat)) << "the frames after keep the swap";
    EXPECT_TRUE(Open(kWndChatMain));
}

TEST_F(GameUiTest, EscapeClosesTheTopmostOpenWindowButNeverTheHudOrChat)
{
    m_ui->OpenWindow(kWndCabinet);
    m_ui->OpenWindow(kWndMarket);
    g_nLastKey = 1;
    g_anKeyDown[1] = 1;
    // Some windows close themselves on Escape through a UI command: run them too.
    auto escape = [&] {
        m_ui->HandleKeys();
        m_ui->ProcessUiEvents();
    };
    escape();
    EXPECT_FALSE(Open(kWndMarket)) << "added later, so on top";
    EXPECT_TRUE(Open(kWndCabinet));
    escape();
    EXPECT_FALSE(Open(kWndCabinet));
    // With both windows closed this Escape finds just the HUD and the chat window open and must
    // leave them so.
    escape();
    EXPECT_TRUE(Open(kWndHud));
    EXPECT_TRUE(Open(kWndChat));
}

// ---- Mouse ----

TEST_F(GameUiTest, AReleaseOverNothingStillEndsThePress)
{
    SetMouseEvent(MOUSE_LDOWN, 400, 100);
    m_ui->ProcessInput();
    // The press is marked as pending even though no window took it, so a second one is held back
    // until the release.
    EXPECT_EQ(g_bUiPressPending, 1);
    EXPECT_EQ(HasMouseEvent(MOUSE_LDOWN), 1) << "the world still sees a press no window took";
    // Events stay set until they are reset, so the press is removed before the release is offered.
    ResetMouseEvents();

    g_bMoneyOnCursor = 1;
    SetMouseEvent(MOUSE_LUP, 400, 100);
    m_ui->ProcessInput();
    EXPECT_EQ(g_bUiPressPending, 0);
    // Letting go over nothing also takes the money off the cursor.
    EXPECT_EQ(g_bMoneyOnCursor, 0);
    EXPECT_EQ(HasMouseEvent(MOUSE_LUP), 1);
}

TEST_F(GameUiTest, ADoubleClickDeliversThePendingReleaseFirst)
{
    std::vector<std::string> log;
    m_ui->GetRoot().AddChild(std::make_unique<Recorder>(&log));
    // Sets up the state after a press whose release has not arrived yet.
    g_bUiPressPending = 1;
    SetMouseButton(MOUSE_BUTTON_LEFT, 1);
    SetMouseEvent(MOUSE_LDBLCLK, 10, 10);
    m_ui->ProcessInput();
    // No release event was set: the "up" is made from the pending press, so a window sees its
    // press end before the double click starts.
    EXPECT_EQ(log, (std::vector<std::string>{"up", "dblclk"}));
    EXPECT_EQ(g_bUiPressPending, 1) << "the pending flag stays";
    EXPECT_EQ(HasMouseEventFlag(MOUSE_LDBLCLK), 0) << "taken";
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT), 0);
}

TEST_F(GameUiTest, ATakenPressIsConsumedAndOnlyOnePressCounts)
{
    std::vector<std::string> log;
    m_ui->GetRoot().AddChild(std::make_unique<Recorder>(&log));
    SetMouseEvent(MOUSE_LDOWN, 10, 10);
    m_ui->ProcessInput();
    EXPECT_EQ(HasMouseEventFlag(MOUSE_LDOWN), 0);
    SetMouseEvent(MOUSE_LDOWN, 10, 10);
    m_ui->ProcessInput();
    // The second press comes while the first is still pending, so the log keeps its single entry.
    EXPECT_EQ(log, (std::vector<std::string>{"down"})) << "a second press before the release is not offered";
    SetMouseEvent(MOUSE_LUP, 10, 10);
    m_ui->ProcessInput();
    EXPECT_EQ(log.back(), "up");
    EXPECT_EQ(g_bUiPressPending, 0);
}

// ---- Auto-close ----

struct AutoCloseCase {
    const char* name;
    int window;
    DWORD start;
    DWORD limit;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const AutoCloseCase& c, std::ostream* os) { *os << c.name; }

class AutoCloseTest : public GameUiTest, public ::testing::WithParamInterface<AutoCloseCase> {};

TEST_P(AutoCloseTest, ClosesStrictlyAfterItsLimit)
{
    const AutoCloseCase& c = GetParam();
    // The test clock moves just when told to, which makes the limit testable to the millisecond.
    platform::UseTestClock(true, c.start);
    m_ui->OpenWindow(c.window);
    // Runs once at the start time, so the window has been seen open before the clock moves on.
    m_ui->UpdateAutoClose();
    platform::SetTestClock(c.start + c.limit);
    m_ui->UpdateAutoClose();
    EXPECT_TRUE(Open(c.window)) << "not yet at exactly the limit";
    // With a start of 5000 and a limit of 10000 the window is still open at 15000 and closes at
    // 15001.
    platform::SetTestClock(c.start + c.limit + 1);
    m_ui->UpdateAutoClose();
    EXPECT_FALSE(Open(c.window));
}

// The wrap row starts 4096 ms before the clock returns to 0, so its limit falls at 5904 after the
// wrap. The start 0xC0000000 is beyond the signed 32-bit range, so the times have to be compared
// as unsigned.
INSTANTIATE_TEST_SUITE_P(
    Windows, AutoCloseTest,
    ::testing::Values(AutoCloseCase{"GroupInvite", kWndGroupInvite, 5000, 10000},
                      AutoCloseCase{"DeathmatchAnswer", kWndDeathmatchAnswer, 5000, 10000},
                      AutoCloseCase{"DeathmatchEntry", kWndDeathmatch, 5000, 15000},
                      AutoCloseCase{"AcrossTheClockWrap", kWndGroupInvite, 0xFFFFF000u, 10000},
                      AutoCloseCase{"AfterFiftyDays", kWndGroupInvite, 0xC0000000u, 10000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameUiTest, AnEarlyCloseRestartsTheCount)
{
    platform::UseTestClock(true, 1000);
    m_ui->OpenWindow(kWndGroupInvite);
    m_ui->UpdateAutoClose();
    platform::SetTestClock(6000);
    m_ui->SetWindowState(kWndGroupInvite, kWndClosing);
    // The update runs while the window is closing, which is where the timer can notice the early
    // close and drop its count.
    m_ui->UpdateAutoClose();
    platform::SetTestClock(9000);
    m_ui->OpenWindow(kWndGroupInvite);
    m_ui->UpdateAutoClose();
    // This is 14 s after the first opening, so a count kept from then would already have closed
    // the window.
    platform::SetTestClock(15000);
    m_ui->UpdateAutoClose();
    EXPECT_TRUE(Open(kWndGroupInvite)) << "6 s after the second opening";
    // 10001 ms after the second opening at 9000, the first moment beyond the limit.
    platform::SetTestClock(19001);
    m_ui->UpdateAutoClose();
    EXPECT_FALSE(Open(kWndGroupInvite));
}

// ---- Walk-away ----

struct WalkCase {
    const char* name;
    int window;
    int classCode;
    int x, y;
    std::vector<int> posted;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }

class WalkAwayTest : public GameUiTest, public ::testing::WithParamInterface<WalkCase> {};

// The class code selects the trainer's area for the skill window. The check posts a command and
// does not close the window itself.
TEST_P(WalkAwayTest, OutsideTheAreaPostsTheToggle)
{
    const WalkCase& c = GetParam();
    m_me.GetRecord()->SetI16(kRecClassCode, c.classCode);
    m_me.m_nCellX = c.x;
    m_me.m_nCellY = c.y;
    m_ui->OpenWindow(c.window);
    m_ui->CheckWalkAway();
    EXPECT_EQ(Posted(), c.posted);
}

// The neighbouring cells mark the borders: for codes 2 and 3, x 237 and y 295 are inside while x
// 236 and y 296 are out. For 0 and 1 the top border lies between y 233 and 234, and for 4 and 5
// the right one between x 301 and 302. The market row borders on x 224.
INSTANTIATE_TEST_SUITE_P(
    Cells, WalkAwayTest,
    ::testing::Values(WalkCase{"EsperInside", kWndSkillTrain, 2, 237, 275, {}},
                      WalkCase{"EsperOnTheLeftEdge", kWndSkillTrain, 3, 236, 275, {366}},
                      WalkCase{"EsperFarCorner", kWndSkillTrain, 2, 257, 295, {}},
                      WalkCase{"EsperOnTheBottomEdge", kWndSkillTrain, 2, 257, 296, {366}},
                      WalkCase{"WarriorInside", kWndSkillTrain, 1, 206, 234, {}},
                      WalkCase{"WarriorOnTheTopEdge", kWndSkillTrain, 0, 206, 233, {366}},
                      WalkCase{"PriestInside", kWndSkillTrain, 4, 301, 276, {}},
                      WalkCase{"PriestOnTheRightEdge", kWndSkillTrain, 5, 302, 276, {366}},
                      WalkCase{"FirstShopInside", kWndMarket, 0, 225, 275, {}},
                      WalkCase{"FirstShopEdge", kWndMarket, 0, 224, 275, {70}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GameUiTest, AClassCodeOutsideTheTableChecksNoTrainer)
{
    // The rows above use codes 0 to 5. With 7 there is no area to compare with, so the window
    // stays without a command wherever the character stands.
    m_me.GetRecord()->SetI16(kRecClassCode, 7);
    m_ui->OpenWindow(kWndSkillTrain);
    m_ui->CheckWalkAway();
    EXPECT_TRUE(Posted().empty());
}

}  // namespace
