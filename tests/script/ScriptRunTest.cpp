// A script on the real game screen with the in-game interface running headless:
// started in a free context of the game's runner, it is stepped by the
// interface's own frame, draws its text, scrolls its notice through the ticker
// while it holds the UI lock, and opens the bank window once it lets go.
#include "client/gfx/GameScreen.h"
#include "client/ingame/GameUI.h"
#include "client/ingame/GameWindows.h"
#include "client/ingame/InputFocus.h"
#include "client/ingame/NoticeTicker.h"
#include "client/script/ScriptRunner.h"
#include "client/shell/DunmarkView.h"
#include "client/shell/FrameState.h"
#include "client/shell/InputState.h"
#include "client/ui/CommandQueue.h"
#include "client/world/CharObj.h"
#include "client/world/ObjLayer.h"
#include "platform/Afx.h"
#include "platform/Gdi.h"
#include "platform/Headless.h"
#include "tests/gfx/SpriteTestUtil.h"
#include "tests/ingame/GameScreenTestUtil.h"
#include "tests/script/ScriptTestUtil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kScanF9 = 67;
// The HUD's system button (command 191, the main option window): HUD at y 502, button at 754, 55.
constexpr int kSysButtonX = 754 + 10;
constexpr int kSysButtonY = 502 + 55 + 10;

class ScriptInGame : public uitest::GameScreenTest {
protected:
    void BeforeWindows() override
    {
        const std::string name = Utf8ToCp949("용사");
        std::memset(g_szMyCharName, 0, sizeof g_szMyCharName);
        std::memcpy(g_szMyCharName, name.data(), name.size());
    }
    static int RunningContexts()
    {
        int running = 0;
        for (int i = 0; i < CScriptRunner::kContexts; ++i)
            running += g_ScriptRunner.GetContext(i).IsRunning();
        return running;
    }
    void Shot(const char* name) { EXPECT_TRUE(ShotOf(name).Valid()) << name; }
    // F9 held for one frame: it posts the chat switch (193), which opens the chat main window.
    void PressHotKey()
    {
        g_nLastKey = kScanF9;
        g_anKeyDown[kScanF9] = 1;
        Frame();
        g_anKeyDown[kScanF9] = 0;
    }
    // A press and a release on the HUD's system button, well after any earlier press.
    void ClickSystemButton()
    {
        g_nPlayFrame += 1000;
        SetMouseEvent(MOUSE_LDOWN, kSysButtonX, kSysButtonY);
        Frame();
        SetMouseEvent(MOUSE_LUP, kSysButtonX, kSysButtonY);
        Frame();
    }
    // NPC talk asks nothing of the runner: no context starts, no window opens, nothing is posted.
    void TalkToNpcChangesNothing(int running)
    {
        Drain();
        const bool bankOpen = Open(kWndBank);
        g_pGameUI->TalkToNpc(3);
        EXPECT_EQ(RunningContexts(), running);
        EXPECT_EQ(Open(kWndBank), bankOpen);
        EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
        EXPECT_EQ(g_ScriptRunner.RunScript("ingame"), 0);
        EXPECT_EQ(RunningContexts(), running);
    }
};

TEST_F(ScriptInGame, TextNoticeLockAndBankWindowThroughTheInterfacesFrame)
{
    if (!DisplayReady())
        GTEST_SKIP() << "the display does not start in this build";
    ASSERT_EQ(RunningContexts(), 0) << "the game's runner starts with every context free";
    for (int i = 0; i < 3; ++i)
        Frame();
    ASSERT_TRUE(Open(kWndHud));
    ASSERT_FALSE(Open(kWndChatMain));
    ASSERT_FALSE(Open(kWndMainOption));
    ASSERT_FALSE(Open(kWndBank));

    scripttest::Compiled compiled = scripttest::CompileToMemory(scripttest::LoadSource("ingame.scr"));
    ASSERT_EQ(compiled.ok, 1) << compiled.message;
    ASSERT_EQ(scripttest::Start(g_ScriptRunner, compiled.bytes, "ingame"), 1);
    EXPECT_EQ(g_ScriptRunner.GetContext(0).IsRunning(), 1);
    EXPECT_EQ(scripttest::Start(g_ScriptRunner, compiled.bytes, "ingame"), 0) << "the same name while it runs";
    EXPECT_EQ(RunningContexts(), 1);
    TalkToNpcChangesNothing(1);

    std::set<std::string> tickerLines;
    int atPlace = 0;
    platform::SetTextRecorder([&](const char* text, int x, int y, COLORREF color) {
        if (x == 100 && y == 150 && color == RGB(159, 186, 197) && std::string(text) == Utf8ToCp949("어서 오세요, 100번째 손님"))
            ++atPlace;
        if (x == 50 && y >= 30 && y <= 110 && text[0] != '\0')
            tickerLines.insert(text);
    });

    // The text: eleven frames in a row, seen in the presented pictures.
    std::vector<int> shown;
    for (int frame = 0; frame < 16; ++frame) {
        atPlace = 0;
        Frame();
        shown.push_back(scripttest::TextPixels() > 20);
        EXPECT_EQ(shown.back(), atPlace) << "frame " << frame;
        if (frame == 6)
            Shot("script-ingame-text.png");
    }
    const std::vector<int> expected = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    EXPECT_EQ(shown, expected);

    // The notice under the lock: hot keys and buttons do nothing while the ticker scrolls.
    for (int frame = 0; frame < 100 && g_pNoticeTicker->GetText()[0] == '\0'; ++frame)
        Frame();
    ASSERT_EQ(g_bScriptUiLock, 1);
    const std::string notice = Utf8ToCp949("용사 님, 은행 창구에 오신 것을 환영합니다. 맡기실 물건과 돈은 창구에서 받습니다. "
                                           "좋은 하루 되세요.");
    ASSERT_EQ(std::string(g_pNoticeTicker->GetText()), notice);
    ASSERT_GT(notice.size(), size_t(CNoticeTicker::kLineBytes)) << "more than one ticker line";
    PressHotKey();
    ClickSystemButton();
    EXPECT_FALSE(Open(kWndChatMain));
    EXPECT_FALSE(Open(kWndMainOption));
    EXPECT_FALSE(Open(kWndBank));
    EXPECT_EQ(g_ScriptRunner.GetContext(0).IsRunning(), 1);
    TalkToNpcChangesNothing(1);

    // The ticker moves a line on about every second: wait for the script's end on the wall clock.
    bool shotTaken = false;
    for (int frame = 0; frame < 3000 && RunningContexts() > 0; ++frame) {
        if (!g_pNoticeTicker->IsAtEnd()) {
            EXPECT_EQ(g_bScriptUiLock, 1) << "the lock holds until the notice has been shown";
        }
        // The ticker draws its lines before it moves them on: its first line shows from the frame after.
        const bool scrolled = g_pNoticeTicker->GetReadPos() > 0;
        Frame();
        if (!shotTaken && scrolled) {
            Shot("script-ingame-notice.png");
            shotTaken = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(RunningContexts(), 0);
    EXPECT_TRUE(g_pNoticeTicker->IsAtEnd());
    // The whole text went through the ticker's lines, the name first.
    std::string scrolled;
    for (int i = 0; i < CNoticeTicker::kLines; ++i)
        scrolled += g_pNoticeTicker->GetLine(i);
    EXPECT_EQ(scrolled, notice);
    int drawnWithName = 0;
    for (const std::string& line : tickerLines)
        drawnWithName += line.rfind(Utf8ToCp949("용사 님, "), 0) == 0;
    EXPECT_EQ(drawnWithName, 1);
    EXPECT_GE(tickerLines.size(), 2u);

    // Unlocked and ended: the posted 123 opens the bank window in the next frame.
    EXPECT_EQ(g_bScriptUiLock, 0);
    Frame();
    EXPECT_TRUE(Open(kWndBank));
    for (int i = 0; i < 10; ++i)
        Frame();
    Shot("script-ingame-bank.png");
    TalkToNpcChangesNothing(0);

    // Hot keys and buttons work again.
    ClickSystemButton();
    EXPECT_TRUE(Open(kWndMainOption));
    PressHotKey();
    EXPECT_TRUE(Open(kWndChatMain));
    for (int i = 0; i < 10; ++i)
        Frame();
    Shot("script-ingame-after.png");
}

}  // namespace
