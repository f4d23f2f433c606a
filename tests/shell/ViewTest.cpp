#include "client/ingame/GameUI.h"
#include "client/ingame/UiOnlyLayer.h"
#include "client/text/KeyComb.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/gfx/GameScreen.h"
#include "client/shell/InputState.h"
#include "client/skills/EffectManager.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_deleted;
void RecordDeletion(const char* what) { g_deleted.push_back(what); }

// The key messages as the window system sends them: the scan code in lParam bits 16-23.
LPARAM KeyParam(int scan) { return MAKELPARAM(1, scan); }

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetHeadless(true);
        std::memset(g_anKeyDown, 0, sizeof(g_anKeyDown));
        g_nLastKey = 0;
        while (g_CommandQueue.PopCommand() != -1) {
        }
        ResetMouseEvents();
        ClearMouseButtons();
        m_view = std::make_unique<CDunmarkView>();
    }
    void TearDown() override
    {
        g_pfnTeardownObserver = nullptr;
        m_view->TearDownGame();
        m_view.reset();
        platform::ClearMessageBoxLog();
    }
    std::unique_ptr<CDunmarkView> m_view;
};

TEST_F(ViewTest, PublishesItselfWhileItLives)
{
    EXPECT_EQ(g_pView, m_view.get());
    EXPECT_EQ(m_view->IsConnected(), 0);
}

TEST_F(ViewTest, KeyUpClearsTheLastKeyWhileAnotherIsHeld)
{
    m_view->WindowProc(WM_KEYDOWN, 'A', KeyParam(30));
    m_view->WindowProc(WM_KEYDOWN, 'S', KeyParam(31));
    EXPECT_EQ(g_nLastKey, 31);
    m_view->WindowProc(WM_KEYUP, 'A', KeyParam(30) | (LPARAM)0xC0000000);
    EXPECT_EQ(g_nLastKey, 0);
    EXPECT_EQ(g_anKeyDown[30], 0);
    EXPECT_EQ(g_anKeyDown[31], 1);
}

TEST_F(ViewTest, ScanCodesBeyondTheTableAreNotStored)
{
    m_view->WindowProc(WM_KEYDOWN, 'A', KeyParam(0xC8));
    EXPECT_EQ(g_nLastKey, 0xC8);
    for (int code : g_anKeyDown)
        EXPECT_EQ(code, 0);
}

TEST_F(ViewTest, F11OpensTheChatWhenItIsClosed)
{
    m_view->WindowProc(WM_KEYDOWN, VK_F11, KeyParam(0x57));
    EXPECT_EQ(g_CommandQueue.PopCommand(), 193);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 152);
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
}

TEST_F(ViewTest, MouseMessagesBecomeEventsAndHeldButtons)
{
    m_view->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 200));
    EXPECT_EQ(GetMouseEvents(), MOUSE_LDOWN);
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT), MOUSE_BUTTON_LEFT);
    EXPECT_EQ(GetMousePos().x, 100);
    EXPECT_EQ(GetMousePos().y, 200);
    m_view->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(101, 201));
    m_view->WindowProc(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 6));
    EXPECT_EQ(GetMouseEvents(), MOUSE_LDOWN | MOUSE_LUP | MOUSE_RDBLCLK);
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT), 0);
    EXPECT_EQ(g_MouseState.byButtonUp, 1);
}

TEST_F(ViewTest, ReportTimerRunsOnlyInTheWorldAndReportsEvery1800Ticks)
{
    m_view->m_pLoginLayer = std::make_unique<CLoginLayer>(nullptr);
    m_view->UpdateReportTimer();
    EXPECT_FALSE(m_view->m_ReportTimer.IsRunning());  // account screens

    m_view->m_pLoginLayer->SetLoginState(kLoginInGame);
    m_view->UpdateReportTimer();
    ASSERT_TRUE(m_view->m_ReportTimer.IsRunning());
    for (int tick = 0; tick < 1799; ++tick)
        m_view->OnReportTick();
    EXPECT_EQ(m_view->m_nReportSeconds, 1799);
    m_view->OnReportTick();  // the thirty-minute report goes out and the count restarts
    EXPECT_EQ(m_view->m_nReportSeconds, 0);

    m_view->OnReportTick();
    m_view->m_pLoginLayer->SetLoginState(kLoginAccountScreens);
    m_view->UpdateReportTimer();
    EXPECT_FALSE(m_view->m_ReportTimer.IsRunning());
    EXPECT_EQ(m_view->m_nReportSeconds, 0);
}

TEST_F(ViewTest, TeardownDeletesInItsFixedOrder)
{
    m_view->m_pScreen = std::make_unique<CGameScreen>(nullptr, "Software\\Pelmora\\Zarn");
    CreateGameUI(m_view->GetScreen());
    m_view->CreateTextAndWorld();
    m_view->m_pBgLayer = std::make_unique<CBgLayer>(nullptr);
    m_view->m_pObjLayer = std::make_unique<CObjLayer>(nullptr, m_view->m_pBgLayer.get());
    m_view->m_pEffectMgr = std::make_unique<CEffectManager>(m_view->m_pObjLayer.get());
    m_view->m_pLoginLayer = std::make_unique<CLoginLayer>(nullptr);
    m_view->m_pUiOnlyLayer = std::make_unique<CUiOnlyLayer>(nullptr);
    ASSERT_NE(g_pKeyCombHead, nullptr);  // Ctrl+X was registered
    EXPECT_EQ(g_pKeyCombHead->m_nId, 18);

    g_deleted.clear();
    g_pfnTeardownObserver = RecordDeletion;
    m_view->TearDownGame();
    EXPECT_EQ(g_deleted, (std::vector<std::string>{"effect manager", "ui-only layer", "login layer", "background layer",
                                                   "object layer", "game screen", "bitmap", "text layer", "key combinations",
                                                   "world manager"}));
    EXPECT_EQ(m_view->GetObjLayer(), nullptr);
    EXPECT_EQ(g_pWorldMgr, nullptr);
    EXPECT_EQ(g_pKeyCombHead, nullptr);
    DeleteGameUI();
}

}  // namespace
