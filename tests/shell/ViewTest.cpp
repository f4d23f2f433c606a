/*
 * Drives a CDunmarkView without a real window: tests hand it window messages directly and read the
 * result from shared globals such as the key table, the command queue and the mouse state. Because
 * those globals outlive a test, the base fixture clears them before it builds the view and tears
 * the game down afterwards. A second fixture adds a connected loopback socket and a test clock to
 * count the seconds between reports. The last test builds a full game scene by hand, records the
 * release of each watched object and compares the order with a fixed list.
 */
#include "ReleaseLog.h"
#include "tests/net/NetTestUtil.h"

#include "client/ingame/GameUI.h"
#include "client/ingame/UiOnlyLayer.h"
#include "client/text/KeyComb.h"
#include "client/text/TextLayer.h"
#include "client/shell/Dunmark.h"
#include "client/shell/DunmarkView.h"
#include "client/gfx/GameScreen.h"
#include "client/shell/InputState.h"
#include "client/skills/EffectManager.h"
#include "client/sound/MidiMusic.h"
#include "client/sound/Mixer.h"
#include "client/ui/CommandQueue.h"
#include "client/ui/LoginLayer.h"
#include "client/world/BgLayer.h"
#include "client/world/ObjLayer.h"
#include "client/world/WorldMgr.h"
#include "platform/Headless.h"
#include "platform/Mci.h"
#include "tools/protocol/LoopbackServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The key messages as the window system sends them: the scan code in lParam bits 16-23.
LPARAM KeyParam(int scan) { return MAKELPARAM(1, scan); }

class ViewTest : public ::testing::Test {
protected:
    // The view is built last, so it starts with no keys down, no queued commands and no mouse
    // events left over from an earlier test.
    void SetUp() override
    {
        platform::SetHeadless(true);
        std::memset(g_anKeyDown, 0, sizeof(g_anKeyDown));
        g_nLastKey = 0;
        // PopCommand answers -1 for an empty queue, so this loop discards whatever an earlier test
        // left behind.
        while (g_CommandQueue.PopCommand() != -1) {
        }
        ResetMouseEvents();
        ClearMouseButtons();
        m_view = std::make_unique<CDunmarkView>();
    }
    void TearDown() override
    {
        // The teardown-order test has already called TearDownGame on its view when this runs, so
        // the method has to accept a second call with its objects gone.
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

// Releasing any key resets the last key to 0 instead of falling back to one still held: with 30
// and 31 down, letting go of 30 leaves 0, although entry 31 of the table stays 1.
TEST_F(ViewTest, KeyUpClearsTheLastKeyWhileAnotherIsHeld)
{
    m_view->WindowProc(WM_KEYDOWN, 'A', KeyParam(30));
    m_view->WindowProc(WM_KEYDOWN, 'S', KeyParam(31));
    EXPECT_EQ(g_nLastKey, 31);
    // The two top bits mark a key that was down and is now released, as Windows sets them on
    // WM_KEYUP; the scan code in bits 16-23 is untouched.
    m_view->WindowProc(WM_KEYUP, 'A', KeyParam(30) | (LPARAM)0xC0000000);
    EXPECT_EQ(g_nLastKey, 0);
    EXPECT_EQ(g_anKeyDown[30], 0);
    EXPECT_EQ(g_anKeyDown[31], 1);
}

// Scan code 0xC8 (200) still becomes the last key, but it lies past the table's end, so the whole
// table is scanned to show that no entry was written in its place.
TEST_F(ViewTest, ScanCodesBeyondTheTableAreNotStored)
{
    m_view->WindowProc(WM_KEYDOWN, 'A', KeyParam(0xC8));
    EXPECT_EQ(g_nLastKey, 0xC8);
    for (int code : g_anKeyDown)
        EXPECT_EQ(code, 0);
}

// One key press queues two commands, and their order counts: 193 comes out before 152, and the
// closing -1 shows that nothing else was queued.
TEST_F(ViewTest, F11OpensTheChatWhenItIsClosed)
{
    m_view->WindowProc(WM_KEYDOWN, VK_F11, KeyParam(0x57));
    EXPECT_EQ(g_CommandQueue.PopCommand(), 193);
    EXPECT_EQ(g_CommandQueue.PopCommand(), 152);
    EXPECT_EQ(g_CommandQueue.PopCommand(), -1);
}

// Events add up until they are reset, while the held state follows the latest message. After the
// left release the event set still contains MOUSE_LDOWN, but the button no longer counts as down.
TEST_F(ViewTest, MouseMessagesBecomeEventsAndHeldButtons)
{
    m_view->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 200));
    EXPECT_EQ(GetMouseEvents(), MOUSE_LDOWN);
    // A held button is answered with its own mask, not with 1.
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT), MOUSE_BUTTON_LEFT);
    EXPECT_EQ(GetMousePos().x, 100);
    EXPECT_EQ(GetMousePos().y, 200);
    m_view->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(101, 201));
    m_view->WindowProc(WM_RBUTTONDBLCLK, MK_RBUTTON, MAKELPARAM(5, 6));
    EXPECT_EQ(GetMouseEvents(), MOUSE_LDOWN | MOUSE_LUP | MOUSE_RDBLCLK);
    EXPECT_EQ(IsMouseButtonDown(MOUSE_BUTTON_LEFT), 0);
    EXPECT_EQ(g_MouseState.byButtonUp, 1);
}

// The report timer as the platform runs it (a one-second WM_TIMER on the test
// clock), with the game socket connected to a loopback peer that sees the wire.
class ReportTimer : public ViewTest {
protected:
    // The server has to listen before the socket can connect, and the owner window has to exist
    // before the socket that is given a pointer to it.
    void SetUp() override
    {
        nettest::ResetPlatform();
        ViewTest::SetUp();
        ASSERT_TRUE(m_server.Start());
        m_owner = std::make_unique<nettest::OwnerWnd>();
        m_socket = std::make_unique<CMySocket>(m_owner.get(), INVALID_SOCKET);
        ASSERT_GT(m_socket->Connect("127.0.0.1", m_server.Port()), 0);
        // A positive result from Connect is not yet a connection; messages must be pumped until
        // the socket reports one.
        ASSERT_TRUE(nettest::PumpUntil([&] { return m_socket->IsConnected() != 0; }));
        // The global only borrows the socket here; m_socket stays the owner.
        g_pSocket = m_socket.get();
    }
    void TearDown() override
    {
        // TearDownGame deletes whatever g_pSocket points to. The pointer is cleared first because
        // m_socket owns this socket, which would otherwise be deleted twice.
        g_pSocket = nullptr;
        m_socket.reset();
        m_owner.reset();
        m_server.Stop();
        ViewTest::TearDown();
        platform::UseTestClock(false);
    }
    // One second on the test clock, then everything the pump has for it.
    static void TickOneSecond()
    {
        // Windows folds missed timer periods into one WM_TIMER, so the clock moves a single second
        // before the queue is drained; a larger step could count too few ticks.
        platform::AdvanceTestClock(1000);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // The total runs from the start of the connection, so reading 4 again at the end of the test
    // means that nothing was sent after the first report.
    size_t BytesOnTheWire()
    {
        // Long enough for a queued send to reach the peer.
        nettest::PumpFor(100);
        return m_server.BytesReceived(0);
    }

    gameproto::LoopbackServer m_server;
    std::unique_ptr<nettest::OwnerWnd> m_owner;
    std::unique_ptr<CMySocket> m_socket;
};

// Follows the counter through a whole period: ticks 1 to 1799 only count, tick 1800 sends the
// report and returns the count to 0, and the next tick gives 1.
TEST_F(ReportTimer, RunsOnlyInTheWorldAndReportsEvery1800Ticks)
{
    m_view->m_pLoginLayer = std::make_unique<CLoginLayer>(nullptr);
    m_view->m_pObjLayer = std::make_unique<CObjLayer>(nullptr, nullptr);
    // A saved own record with a class code: only the entering report carries it.
    constexpr size_t kClassCode = 56;
    BYTE record[gameproto::kCharRecordSize] = {};
    record[kClassCode] = 3;
    m_view->m_pObjLayer->SetMyRecord(record);

    // UpdateReportTimer looks at the login state and starts or stops the timer to match, so the
    // test calls it after each change of state.
    m_view->UpdateReportTimer();
    EXPECT_FALSE(m_view->m_ReportTimer.IsRunning());  // account screens
    for (int tick = 0; tick < 3; ++tick)
        TickOneSecond();
    EXPECT_EQ(m_view->m_nReportSeconds, 0);

    m_view->m_pLoginLayer->SetLoginState(kLoginInGame);
    m_view->UpdateReportTimer();
    ASSERT_TRUE(m_view->m_ReportTimer.IsRunning());
    for (int tick = 0; tick < 1799; ++tick)
        TickOneSecond();
    EXPECT_EQ(m_view->m_nReportSeconds, 1799);
    EXPECT_EQ(BytesOnTheWire(), 0u) << "nothing before thirty minutes";

    TickOneSecond();
    EXPECT_EQ(m_view->m_nReportSeconds, 0);
    // Waiting for the first four bytes proves that the report arrives; the further pumping in
    // BytesOnTheWire then gives a fifth byte time to show up.
    ASSERT_TRUE(nettest::PumpUntil([&] { return m_server.BytesReceived(0) >= 4; }));
    // Command 50, code 6 (still playing), a zero value: four bytes and no more.
    const gameproto::Bytes stillPlaying = {0x32, 0x06, 0x00, 0x00};
    EXPECT_EQ(BytesOnTheWire(), 4u);
    EXPECT_EQ(m_server.Requests(0), std::vector<gameproto::Bytes>{stillPlaying});

    // This tick brings the count to 1, so the 0 expected after leaving the world can only come
    // from a reset.
    TickOneSecond();
    EXPECT_EQ(m_view->m_nReportSeconds, 1);
    m_view->m_pLoginLayer->SetLoginState(kLoginAccountScreens);
    m_view->UpdateReportTimer();
    EXPECT_FALSE(m_view->m_ReportTimer.IsRunning());
    EXPECT_EQ(m_view->m_nReportSeconds, 0);
    // The platform's timer is gone too: later seconds count nothing.
    for (int tick = 0; tick < 3; ++tick)
        TickOneSecond();
    EXPECT_EQ(m_view->m_nReportSeconds, 0);
    EXPECT_EQ(BytesOnTheWire(), 4u);
}

// A game screen that notes how many layers its group still held when it was deleted.
class WatchedScreen : public CGameScreen {
public:
    explicit WatchedScreen(int* heldAtDeath) : CGameScreen(nullptr, "Software\\Pelmora\\Zarn"), m_pnHeld(heldAtDeath) {}
    // A derived destructor runs before its base's, so the layer group can still be counted here.
    ~WatchedScreen() override { *m_pnHeld = GetLayerCount(); }

private:
    int* m_pnHeld;
};

// The whole line has to match; a longer line that merely contains the text does not count.
bool Logged(const std::vector<std::string>& log, const std::string& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// Builds each object the teardown handles, watches its release, then checks both the order and the
// state left behind.
TEST_F(ViewTest, TeardownDeletesInItsFixedOrder)
{
    StartWinsock();
    // Stays -1 if the screen is never deleted, which sets that case apart from a deletion with 0
    // layers held.
    int heldAtDeath = -1;
    m_view->m_pScreen = std::make_unique<WatchedScreen>(&heldAtDeath);
    CGameScreen* screen = m_view->GetScreen();
    CreateGameUI(screen);
    m_view->CreateTextAndWorld();
    m_view->m_pBgLayer = std::make_unique<CBgLayer>(screen);
    m_view->m_pObjLayer = std::make_unique<CObjLayer>(screen, m_view->m_pBgLayer.get());
    m_view->m_pEffectMgr = std::make_unique<CEffectManager>(m_view->m_pObjLayer.get());
    m_view->m_pLoginLayer = std::make_unique<CLoginLayer>(screen);
    m_view->m_pUiOnlyLayer = std::make_unique<CUiOnlyLayer>(screen);
    ASSERT_NE(g_pKeyCombHead, nullptr);  // Ctrl+X was registered
    EXPECT_EQ(g_pKeyCombHead->m_nId, 18);
    // The text layer asks the world which edits take tab spaces.
    EXPECT_EQ(g_pfnFocusTakesTabs, &WorldEditTakesTabs);
    // The world scene: all three game layers in the group.
    screen->AddLayer(m_view->m_pLoginLayer.get());
    screen->AddLayer(m_view->m_pBgLayer.get());
    screen->AddLayer(m_view->m_pObjLayer.get());
    ASSERT_EQ(screen->GetLayerCount(), 3);
    nettest::OwnerWnd owner;
    // Ownership passes to the global, because TearDownGame is expected to delete the socket.
    g_pSocket = std::make_unique<CMySocket>(&owner).release();
    // The handle is copied now, since the socket object can no longer be asked for it after the
    // teardown.
    const HWND socketWindow = g_pSocket->GetSafeHwnd();
    ASSERT_TRUE(IsWindow(socketWindow));
    // Music at half volume through the mixer's synthesizer line.
    ASSERT_TRUE(g_Mixer.Open());
    ASSERT_TRUE(g_Mixer.FindSynthVolume());
    g_MidiMusic.SetMusicVolume(50);
    // The volume must be above 0 beforehand, or the later check for 0 would prove nothing.
    ASSERT_NE(platform::SynthVolume(), 0u);
    // With the log emptied here, a "close all" found later must come from the teardown.
    platform::ClearMciCommandLog();

    shelltest::ReleaseLog released;
    ASSERT_TRUE(released.Ready());
    // Objects are registered while the accessors still return them; after the teardown the same
    // accessors give null.
    released.Watch(m_view->GetEffectManager(), "effect manager");
    released.Watch(m_view->GetUiOnlyLayer(), "ui-only layer");
    released.Watch(m_view->GetLoginLayer(), "login layer");
    released.Watch(m_view->GetBgLayer(), "background layer");
    released.Watch(m_view->GetObjLayer(), "object layer");
    released.Watch(screen->GetDisplay(), "display");
    released.Watch(screen, "game screen");
    released.Watch(m_view->m_pDib.get(), "bitmap");
    released.Watch(g_pSocket, "socket");
    released.Watch(g_pTextLayer, "text layer");
    released.Watch(g_pKeyCombHead, "ctrl+x combination");
    released.Watch(g_pKeyCombs, "key-combination list head");
    released.Watch(g_pWorldMgr, "world manager");

    m_view->TearDownGame();

    // The effect manager goes before the object layer it was built on, the layers before their
    // screen, and the world manager after the text layer, whose tab callback asks the world.
    EXPECT_EQ(released.Released(),
              (std::vector<std::string>{"effect manager", "ui-only layer", "login layer", "background layer", "object layer",
                                        "display", "game screen", "bitmap", "socket", "text layer", "ctrl+x combination",
                                        "key-combination list head", "world manager"}));
    // A value of 3 would mean that the screen died with its three layers still in the group.
    EXPECT_EQ(heldAtDeath, 0) << "the game layers leave the group before they are deleted";
    EXPECT_FALSE(IsWindow(socketWindow)) << "the socket's window is destroyed with it";
    EXPECT_EQ(platform::SynthVolume(), 0u) << "the volume goes to 0 while the mixer is still open";
    EXPECT_EQ(g_Mixer.GetHandle(), nullptr);
    EXPECT_TRUE(Logged(platform::MciCommandLog(), "close all"));
    EXPECT_EQ(m_view->GetObjLayer(), nullptr);
    EXPECT_EQ(m_view->GetScreen(), nullptr);
    EXPECT_EQ(g_pSocket, nullptr);
    EXPECT_EQ(g_pTextLayer, nullptr);
    EXPECT_EQ(g_pWorldMgr, nullptr);
    EXPECT_EQ(g_pKeyCombHead, nullptr);
    EXPECT_EQ(g_pKeyCombs, nullptr);
    // The test releases the game UI itself, after the screen it was created with is gone.
    DeleteGameUI();
}

}  // namespace
