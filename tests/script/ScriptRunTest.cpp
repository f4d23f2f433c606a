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
#include "tests/ingame/GameUiTestUtil.h"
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

// The interface's frame inside the screen's frame, as the object layer runs it:
// a black picture, the frame's mouse events offered to the windows, then the frame.
class InGameLayer : public CLayer {
public:
    explicit InGameLayer(CGameScreen* screen) : m_pScreen(screen) {}
    int Draw() override
    {
        CDrawTarget* target = m_pScreen->GetDrawTarget();
        for (int y = 0; y < 600; ++y)
            std::memset(reinterpret_cast<BYTE*>(target->pPixels) + y * target->nPitch, 0, 1600);
        g_pGameUI->ProcessInput();
        g_pGameUI->RunFrame(target);
        return 1;
    }

private:
    CGameScreen* m_pScreen;
};

// 5-6-5 of the script text colour (159, 186, 197).
constexpr uint16_t kTextPixel = (159 >> 3) << 11 | (186 >> 2) << 5 | (197 >> 3);
constexpr int kScanF9 = 67;
// The HUD's system button (command 191, the main option window): HUD at y 502, button at 754, 55.
constexpr int kSysButtonX = 754 + 10;
constexpr int kSysButtonY = 502 + 55 + 10;

class ScriptInGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::ResetForTest();
        platform::SetHeadless(true);
        m_archive = std::make_unique<spritetest::TempArchive>(uitest::InGameMembers());
        g_bInGame = 0;
        g_bSkipDraw = 0;
        g_bScriptUiLock = 0;
        g_bUiPressPending = 0;
        g_nLastKey = 0;
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        ResetMouseEvents();
        ClearMouseButtons();
        Drain();
        ASSERT_TRUE(m_frame.CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        m_view = std::make_unique<CDunmarkView>();
        m_view->m_pScreen = std::make_unique<CGameScreen>(&m_frame, "Software\\Pelmora\\Zarn");
        m_view->CreateTextAndWorld();
        CreateGameUI(Screen());
        m_view->m_pObjLayer = std::make_unique<CObjLayer>(Screen(), nullptr);
        // After the object layer, whose constructor forgets the own character.
        m_me.GetRecord()->SetI16(kRecLevel, 20);
        g_pMyChar = &m_me;
        const std::string name = Utf8ToCp949("용사");
        std::memset(g_szMyCharName, 0, sizeof g_szMyCharName);
        std::memcpy(g_szMyCharName, name.data(), name.size());
        g_pGameUI->CreateWindows();
        Screen()->SetPresentFlag(1);
        m_layer = std::make_unique<InGameLayer>(Screen());
        Screen()->AddLayer(m_layer.get());
    }
    void TearDown() override
    {
        platform::SetTextRecorder(nullptr);
        if (m_view) {
            if (Screen())
                Screen()->RemoveLayer(m_layer.get());
            m_view->TearDownGame();
            m_view.reset();
        }
        DeleteGameUI();
        g_pMyChar = nullptr;
        g_InputFocus.ClearFocus();
        g_InputFocus.SetDefaultFocus(nullptr);
        g_bInGame = 0;
        g_bScriptUiLock = 0;
        g_nLastKey = 0;
        std::memset(g_anKeyDown, 0, sizeof g_anKeyDown);
        ResetMouseEvents();
        Drain();
        m_frame.DestroyWindow();
        m_archive.reset();
    }
    CGameScreen* Screen() { return m_view->GetScreen(); }
    static void Drain()
    {
        while (g_CommandQueue.PopCommand() != -1) {
        }
    }
    // One game frame; afterwards the frame's key and mouse events are spent, as the view's frame step leaves them.
    void Frame()
    {
        Screen()->Draw();
        g_nLastKey = 0;
        ResetMouseEvents();
    }
    static bool Open(int id) { return g_pGameUI->IsWindowOpen(id); }
    static int RunningContexts()
    {
        int running = 0;
        for (int i = 0; i < CScriptRunner::kContexts; ++i)
            running += g_ScriptRunner.GetContext(i).IsRunning();
        return running;
    }
    static int TextPixels()
    {
        const std::vector<uint16_t>& picture = platform::LastPresentedPicture();
        int count = 0;
        for (int y = 140; y < 180; ++y)
            for (int x = 90; x < 400; ++x)
                count += picture[size_t(y) * 800 + size_t(x)] == kTextPixel;
        return count;
    }
    void Shot(const char* name)
    {
        EXPECT_TRUE(platform::WritePng565(std::string(BRAMWOLD_BIN_DIR) + "/" + name,
                                          platform::LastPresentedPicture().data(), 800, 600, 1600));
    }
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

    std::unique_ptr<spritetest::TempArchive> m_archive;
    CWnd m_frame;
    std::unique_ptr<CDunmarkView> m_view;
    CCharObj m_me;
    std::unique_ptr<InGameLayer> m_layer;
};

TEST_F(ScriptInGame, TextNoticeLockAndBankWindowThroughTheInterfacesFrame)
{
    if (!Screen()->GetDisplay() || !Screen()->GetDisplay()->IsReady())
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
        shown.push_back(TextPixels() > 20);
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
