/*
 * Checks the ways out of the game: what QuitGame, QuitFromLogin and LogoutToTitle ask of a
 * CQuitSession, the Ctrl+Alt chord, and the system commands the main frame swallows.
 * RecordingSession answers the state questions from plain flags and logs each request with the
 * clock, so comparing one list covers content, order and timing. The routines also work with
 * process-wide flags, which the fixture resets around each test.
 */
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/MainFrm.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what the quit routines asked, with the clock at each step.
class RecordingSession : public CQuitSession {
public:
    // The defaults describe a connected player in the world; a test clears only what its case
    // lacks.
    bool view = true, objLayer = true, onMap = true, inGame = true, connected = true;
    std::vector<std::string> calls;

    // The time suffix makes waiting visible: after a start at 5000, "close@6000" means that one
    // second passed on the test clock.
    void Note(const std::string& what) { calls.push_back(what + "@" + std::to_string(timeGetTime())); }
    bool HasView() override { return view; }
    bool HasObjLayer() override { return objLayer; }
    bool IsOnMap() override { return onMap; }
    bool IsInGame() override { return inGame; }
    bool IsConnected() override { return connected; }
    void SendLeaveMap() override { Note("leave-map"); }
    void SendCharField(int field) override { Note("char-field " + std::to_string(field)); }
    void SendSessionState(int code) override { Note("session " + std::to_string(code)); }
    void SetInGame(int value) override { Note("set-in-game " + std::to_string(value)); }
    void RemoveAllChars() override { Note("remove-chars"); }
    void RemoveGameLayers() override { Note("remove-layers"); }
    void UnloadMap() override { Note("unload-map"); }
    void CloseMainWindow() override { Note("close"); }
};

class QuitRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseTestClock(true, 5000);
        g_bQuitPosted = 0;
        g_bReturnToTitle = 0;
        // Starts at 1 so that the logout test can see it being cleared.
        g_bLoginKeysBlocked = 1;
    }
    void TearDown() override
    {
        g_bQuitPosted = 0;
        g_bReturnToTitle = 0;
        g_bLoginKeysBlocked = 0;
        platform::UseTestClock(false);
    }
    RecordingSession s;
};

using Calls = std::vector<std::string>;

TEST_F(QuitRoutines, QuitInTheWorldTellsTheServerThenWaitsThenCloses)
{
    QuitGame(s);
    // All three messages leave at the same tick; the one-second wait comes after them and before
    // the close.
    EXPECT_EQ(s.calls, (Calls{"leave-map@5000", "char-field 5@5000", "session 2@5000", "close@6000"}));
}

TEST_F(QuitRoutines, QuitOnTheAccountScreensOnlyWaitsAndCloses)
{
    // The socket still counts as connected, so it is the missing map and game state that keeps the
    // messages back.
    s.onMap = s.inGame = false;
    QuitGame(s);
    EXPECT_EQ(s.calls, (Calls{"close@6000"}));
}

TEST_F(QuitRoutines, QuitOverADeadSocketSendsNothing)
{
    s.connected = false;
    QuitGame(s);
    EXPECT_EQ(s.calls, (Calls{"close@6000"}));
}

TEST_F(QuitRoutines, QuitWithoutObjectLayerOnlyCloses)
{
    // Map, game and connection all remain true: the missing object layer alone is enough to drop
    // the three messages.
    s.objLayer = false;
    QuitGame(s);
    EXPECT_EQ(s.calls, (Calls{"close@6000"}));
}

TEST_F(QuitRoutines, QuittingIsOneShot)
{
    QuitGame(s);
    QuitGame(s);
    QuitFromLogin(s);
    // Three messages and one close, all from the first QuitGame. The repeated quit and the quit
    // from login add nothing.
    EXPECT_EQ(s.calls.size(), 4u);
    EXPECT_EQ(timeGetTime(), 6000u);  // one second of waiting, not three
}

TEST_F(QuitRoutines, QuitFromLoginSendsCodeFive)
{
    QuitFromLogin(s);
    // The map and in-game flags are still true here, yet this route sends neither leave-map nor
    // the char field.
    EXPECT_EQ(s.calls, (Calls{"session 5@5000", "close@6000"}));
}

TEST_F(QuitRoutines, LogoutLeavesTheWorldWithoutWaitingOrClosing)
{
    LogoutToTitle(s);
    // The server is told first, with session code 4 instead of 2, and the local state is taken
    // down afterwards. Every stamp reads 5000 because a logout does not wait.
    EXPECT_EQ(s.calls, (Calls{"leave-map@5000", "char-field 5@5000", "session 4@5000", "set-in-game 0@5000",
                              "remove-chars@5000", "remove-layers@5000", "unload-map@5000"}));
    EXPECT_EQ(g_bReturnToTitle, 1);
    EXPECT_EQ(g_bLoginKeysBlocked, 0);
    EXPECT_EQ(g_bQuitPosted, 0);
}

TEST_F(QuitRoutines, LogoutOverADeadSocketStillReturnsToTheTitle)
{
    s.connected = false;
    LogoutToTitle(s);
    // A dead socket drops only the three messages; the local clean-up and the return to the title
    // still happen.
    EXPECT_EQ(s.calls, (Calls{"set-in-game 0@5000", "remove-chars@5000", "remove-layers@5000", "unload-map@5000"}));
    EXPECT_EQ(g_bReturnToTitle, 1);
}

TEST_F(QuitRoutines, LogoutWithoutViewDoesNothing)
{
    s.view = false;
    LogoutToTitle(s);
    EXPECT_TRUE(s.calls.empty());
    EXPECT_EQ(g_bReturnToTitle, 0);
}

TEST_F(QuitRoutines, HoldingCtrlAndAltQuitsOnce)
{
    ASSERT_TRUE(platform::InjectEvent("key down LCtrl"));
    ASSERT_TRUE(platform::InjectEvent("key down LAlt"));
    MSG msg;
    // Drains the queue so that both key presses have been dispatched before the chord is polled.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    s.onMap = s.inGame = false;
    // The keys stay down over five polls, as they would over several frames, and still only one
    // close may result.
    for (int frame = 0; frame < 5; ++frame)
        CheckQuitChord(s);
    EXPECT_EQ(s.calls, (Calls{"close@6000"}));
    // Key state would outlast this test, so both keys are released and the releases dispatched
    // too.
    platform::InjectEvent("key up LAlt");
    platform::InjectEvent("key up LCtrl");
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

TEST_F(QuitRoutines, CtrlAloneDoesNotQuit)
{
    platform::InjectEvent("key down LCtrl");
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    CheckQuitChord(s);
    EXPECT_TRUE(s.calls.empty());
    platform::InjectEvent("key up LCtrl");
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

struct SysCommandCase {
    const char* name;
    WPARAM command;
    bool swallowed;
};

void PrintTo(const SysCommandCase& c, std::ostream* os) { *os << c.name; }

class FrameSysCommands : public ::testing::TestWithParam<SysCommandCase> {};

TEST_P(FrameSysCommands, OnlyScreenSaverPowerAndCloseAreSwallowed)
{
    EXPECT_EQ(IsSwallowedSysCommand(GetParam().command), GetParam().swallowed);
    // Commands that are not swallowed are put only to the predicate; the frame is asked just for
    // the swallowed ones, where it must answer 0.
    if (GetParam().swallowed) {
        CMainFrame frame;
        EXPECT_EQ(frame.WindowProc(WM_SYSCOMMAND, GetParam().command, 0), 0);
    }
}

// Windows uses the low four bits of a system command internally, so they must not affect the
// match. SC_CLOSE is 0xF060 and arrives here as 0xF06F; the screen saver case arrives as 0x1F140.
// Masking with 0xFFF0 brings both back to their plain values.
INSTANTIATE_TEST_SUITE_P(Cases, FrameSysCommands,
                         ::testing::Values(SysCommandCase{"Close", SC_CLOSE, true},
                                           SysCommandCase{"ScreenSaver", SC_SCREENSAVE, true},
                                           SysCommandCase{"MonitorPower", SC_MONITORPOWER, true},
                                           SysCommandCase{"LowBitsAreMasked", SC_CLOSE | 0x000F, true},
                                           SysCommandCase{"HighBitsAreIgnored", 0x10000 | SC_SCREENSAVE, true},
                                           SysCommandCase{"Minimize", 0xF020, false},
                                           SysCommandCase{"KeyMenu", 0xF100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
