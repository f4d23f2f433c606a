// The game screen: its lock and device-context states, the layer group and
// the order of one frame, with the display's calls recorded.
#include "tests/gfx/DisplayFixture.h"

#include "platform/Gdi.h"
#include "client/gfx/GameScreen.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Writes its name to a shared log when drawn, then runs an optional body, so a test can read the
// drawing order back or act from inside a frame. The log is borrowed, not owned, and must outlive
// the layer.
class RecordingLayer : public CLayer {
public:
    RecordingLayer(std::vector<std::string>* log, std::string name, std::function<void()> body = nullptr)
        : m_log(log), m_name(std::move(name)), m_body(std::move(body))
    {
    }
    int Draw() override
    {
        // The name goes in before the body runs, so calls the body causes are logged after it.
        m_log->push_back(m_name);
        if (m_body)
            m_body();
        return 1;
    }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
    std::function<void()> m_body;
};

// The screen is built on the first Screen() call and not in SetUp, so a test can first change the
// machine or the pitch that the display will find when it starts.
class GameScreenTest : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        platform::UseTestClock(true, 1000);
    }
    void TearDown() override
    {
        // The screen was given the address of m_window, so it goes before the base fixture is torn
        // down. Left to the member's own destructor, it would outlive TearDown.
        m_screen.reset();
        platform::UseTestClock(false);
        DisplayTest::TearDown();
    }
    CGameScreen& Screen()
    {
        // Later calls hand back the same screen, so the machine and the pitch must be set before
        // the first one.
        if (!m_screen)
            m_screen = std::make_unique<CGameScreen>(&m_window, "Software\\Pelmora\\Zarn");
        return *m_screen;
    }
    void Record()
    {
        platform::ddraw::SetCallRecorder([this](const char* call) {
            std::string c = call;
            // These five are dropped to keep the expected list short: a layer that takes a device
            // context for text shows up there by its Unlock and Lock alone.
            if (c != "GetDC" && c != "ReleaseDC" && c != "Blt" && c != "CreateSurface" && c != "CreateDevice")
                m_calls.push_back(c);
        });
    }
    std::unique_ptr<CGameScreen> m_screen;
    std::vector<std::string> m_calls;
};

TEST_F(GameScreenTest, StartsWithItsBuiltInPictureAndTheDisplayPublished)
{
    CGameScreen& screen = Screen();
    EXPECT_EQ(screen.GetX(), 800);
    EXPECT_EQ(screen.GetY(), 600);
    // The pitch is in bytes: 800 pixels of 2 bytes make 1600.
    EXPECT_EQ(screen.GetDrawTarget()->nPitch, 1600);
    EXPECT_NE(screen.GetDrawTarget()->pPixels, nullptr);
    EXPECT_EQ(g_pDisplay, screen.GetDisplay());
    EXPECT_TRUE(screen.GetDisplay()->IsReady());
    EXPECT_TRUE(screen.GetDisplay()->IsActive());
    EXPECT_TRUE(screen.IsFullScreen());
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kFree);
}

// Walks the three states, free, locked and context held, and tries the calls that do not fit. A
// refused call must leave the state as it was.
TEST_F(GameScreenTest, LockAndDeviceContextRefuseEachOther)
{
    CGameScreen& screen = Screen();
    // Free -> locked: no context, no second lock.
    ASSERT_TRUE(screen.LockBackBuffer());
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kLocked);
    EXPECT_EQ(screen.GetDC(), nullptr);
    EXPECT_FALSE(screen.LockBackBuffer());
    // Releasing a context nobody holds must not free the lock, so the state is still kLocked
    // afterwards.
    screen.ReleaseDC(nullptr);
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kLocked);
    // Locked -> free.
    EXPECT_TRUE(screen.UnlockBackBuffer());
    EXPECT_FALSE(screen.UnlockBackBuffer());
    // Free -> context held: no lock, no unlock.
    HDC dc = screen.GetDC();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kDcHeld);
    EXPECT_FALSE(screen.LockBackBuffer());
    EXPECT_FALSE(screen.UnlockBackBuffer());
    EXPECT_EQ(screen.GetDC(), nullptr);
    screen.ReleaseDC(dc);
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kFree);
    // A full lock and unlock after the release shows that the refused calls above left nothing
    // behind.
    EXPECT_TRUE(screen.LockBackBuffer());
    EXPECT_TRUE(screen.UnlockBackBuffer());
}

TEST_F(GameScreenTest, DrawTargetIgnoresANullPointerOrAZeroPitch)
{
    CGameScreen& screen = Screen();
    // A copy of the structure, not the pointer: GetDrawTarget points at the screen's own target,
    // which would change together with what it is compared to.
    CDrawTarget before = *screen.GetDrawTarget();
    WORD pixel = 0;
    screen.SetDrawTarget(nullptr, 64);
    // The first call has a good pitch and the second a good pointer, so either fault alone must be
    // enough to refuse the target.
    screen.SetDrawTarget(&pixel, 0);
    EXPECT_EQ(screen.GetDrawTarget()->pPixels, before.pPixels);
    EXPECT_EQ(screen.GetDrawTarget()->nPitch, before.nPitch);
    // Two bytes is the pitch of a row of one WORD, the smallest target that makes sense here.
    screen.SetDrawTarget(&pixel, 2);
    EXPECT_EQ(screen.GetDrawTarget()->pPixels, &pixel);
}

TEST_F(GameScreenTest, GroupHoldsEightLayersInOrderAndClosesGaps)
{
    CLayerGroup group;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<RecordingLayer>> layers;
    for (int i = 0; i < 9; ++i)
        layers.push_back(std::make_unique<RecordingLayer>(&log, std::to_string(i)));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(group.AddLayer(layers[i].get()), 1);
    EXPECT_EQ(group.AddLayer(layers[8].get()), 0);
    group.RemoveLayer(layers[2].get());
    // Layer 8 was refused above and is not in the group, so removing it changes nothing: 8 held,
    // less layer 2, leaves 7.
    group.RemoveLayer(layers[8].get());
    EXPECT_EQ(group.GetLayerCount(), 7);
    EXPECT_EQ(group.Draw(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"0", "1", "3", "4", "5", "6", "7"}));
    log.clear();
    // Both forms draw the whole group whatever numbers they are given here: 7 entries and 7 more
    // make the 14 below.
    group.DrawLayers(5);
    group.DrawLayers(1, 2);
    EXPECT_EQ(log.size(), 14u);
}

TEST_F(GameScreenTest, BaseLayerDrawsNothingAndBothSetPosFormsAgree)
{
    CLayer layer;
    EXPECT_EQ(layer.Draw(), 1);
    EXPECT_EQ(layer.SetPos(3, 4), 1);
    EXPECT_EQ(layer.GetPos(), std::make_pair(3, 4));
    // The pair form replaces the position set by the two-number form, so 5 and 6 must come back
    // and not 3 and 4.
    EXPECT_EQ(layer.SetPos(std::make_pair(5, 6)), 1);
    int x = 0, y = 0;
    layer.GetPos(&x, &y);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 6);
}

// Layers, overlay hook and call recorder write into the one list m_calls, so their order against
// each other can be checked. The inner Unlock and Lock come from the text layer's body, the outer
// two from the frame itself.
TEST_F(GameScreenTest, FrameRunsLockLayersUnlockCopyOverlaysFlip)
{
    CGameScreen& screen = Screen();
    RecordingLayer first(&m_calls, "layer 1");
    RecordingLayer text(&m_calls, "text layer", [&] {
        // A layer's text: unlock, context, draw, release, lock again.
        ASSERT_TRUE(screen.UnlockBackBuffer());
        HDC dc = screen.GetDC();
        ASSERT_NE(dc, nullptr);
        TextOut(dc, 10, 10, "hi", 2);
        screen.ReleaseDC(dc);
        // The frame unlocks after its last layer. A body that left the buffer unlocked would make
        // that unlock fail, since unlocking a free buffer is refused.
        ASSERT_TRUE(screen.LockBackBuffer());
    });
    screen.AddLayer(&first);
    screen.AddLayer(&text);
    screen.SetOverlayHook([&] { m_calls.push_back("overlays"); });
    // Recording starts after the screen is made, which keeps the display's start-up calls out of
    // the list.
    Record();
    screen.Draw();
    EXPECT_EQ(m_calls, (std::vector<std::string>{"Lock", "layer 1", "text layer", "Unlock", "Lock", "Unlock",
                                                 "BltFast", "BeginScene", "overlays", "EndScene", "Flip"}));
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kFree);
}

TEST_F(GameScreenTest, NothingIsShownWhilePresentingIsOffOrTheDisplayInactive)
{
    CGameScreen& screen = Screen();
    Record();
    screen.SetPresentFlag(0);
    screen.Draw();
    // The flag is set again before the display is made inactive, so the second frame is stopped by
    // the display's state alone. Not even a Lock may be recorded in either frame.
    screen.SetPresentFlag(1);
    screen.GetDisplay()->SetActive(false);
    screen.Draw();
    EXPECT_TRUE(m_calls.empty());
}

TEST_F(GameScreenTest, FrameWhoseLockKeepsFailingIsSkipped)
{
    CGameScreen& screen = Screen();
    std::vector<std::string> log;
    RecordingLayer layer(&log, "layer");
    screen.AddLayer(&layer);
    int shown = platform::ddraw::PresentCount();
    // The count is far above what a frame could reasonably retry, so the lock fails for the whole
    // of this Draw.
    platform::ddraw::FailNextLocks(1000000, DDERR_SURFACELOST);
    screen.Draw();
    EXPECT_TRUE(log.empty());
    // The count is compared with the one taken before the frame, so earlier presents do not
    // matter.
    EXPECT_EQ(platform::ddraw::PresentCount(), shown);
    EXPECT_EQ(screen.GetLockState(), CGameScreen::kFree);
    // Once the surface can be locked again, frames are shown again.
    platform::ddraw::FailNextLocks(0, DD_OK);
    screen.Draw();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(platform::ddraw::PresentCount(), shown + 1);
}

TEST_F(GameScreenTest, LayersDrawThroughThePublishedPitch)
{
    // A row of 1600 bytes gets 64 bytes of padding. This has to be set before Screen() makes the
    // surfaces.
    platform::ddraw::SetWidePitch(1664);
    CGameScreen& screen = Screen();
    RecordingLayer corner(&m_calls, "corner", [&] {
        CDrawTarget* t = screen.GetDrawTarget();
        auto* base = reinterpret_cast<BYTE*>(t->pPixels);
        // The pitch counts bytes, so the row is found from a BYTE pointer and the column from a
        // WORD pointer. Row 599 starts at 599 * 1664 = 996736, where a pitch of 1600 would give
        // 958400, inside row 575.
        reinterpret_cast<WORD*>(base + 599 * t->nPitch)[799] = 0xF800;
        reinterpret_cast<WORD*>(base + 1 * t->nPitch)[0] = 0x07E0;
    });
    screen.AddLayer(&corner);
    screen.SetOverlayHook([] {});
    screen.Draw();
    EXPECT_EQ(screen.GetDrawTarget()->nPitch, 1664);
    // The presented picture has no padding: 800 pixels a row, so the corner is element 599 * 800 +
    // 799 = 479999, the last one.
    const std::vector<uint16_t>& shown = platform::LastPresentedPicture();
    EXPECT_EQ(shown[599 * 800 + 799], 0xF800);
    EXPECT_EQ(shown[1 * 800 + 0], 0x07E0);
    EXPECT_EQ(shown[0 * 800 + 799], 0);
}

TEST_F(GameScreenTest, DisplayThatCannotStartIsReportedOnTheFirstFrameAndQuits)
{
    platform::ddraw::Machine none = platform::ddraw::DefaultMachine();
    none.drivers.clear();
    platform::ddraw::SetMachine(none);
    int ended = 0;
    CGameScreen& screen = Screen();
    // The display has already failed inside the constructor, before a hook could be set. The
    // failure is therefore kept and handed to the hook by the first Draw.
    screen.SetFailureHook([&] { ++ended; });
    EXPECT_TRUE(screen.DisplayFailed());
    ASSERT_EQ(BoxLines().size(), 1u);
    EXPECT_EQ(ended, 0);
    screen.Draw();
    EXPECT_EQ(ended, 1);
    screen.Draw();
    // The message appeared once, when the screen was made, and drawing again must not repeat it.
    EXPECT_EQ(BoxLines().size(), 1u);
}

TEST_F(GameScreenTest, FrameworkFailureShowsItsErrorBeforeQuitting)
{
    // A machine whose devices offer no Z-buffer format.
    platform::ddraw::Machine noZ = platform::ddraw::DefaultMachine();
    noZ.zFormats.clear();
    platform::ddraw::SetMachine(noZ);
    int ended = 0;
    CGameScreen& screen = Screen();
    screen.SetFailureHook([&] { ++ended; });
    // Unlike a machine without drivers, this failure shows no box until the first Draw, which both
    // reports it and calls the hook.
    EXPECT_TRUE(BoxLines().empty());
    screen.Draw();
    ASSERT_EQ(BoxLines().size(), 1u);
    EXPECT_NE(BoxLines()[0].find("No ZBuffer"), std::string::npos);
    EXPECT_NE(BoxLines()[0].find("This sample will now exit."), std::string::npos);
    EXPECT_EQ(ended, 1);
}

TEST_F(GameScreenTest, PopupsPaintedWithGdiShowOverThePicture)
{
    CGameScreen& screen = Screen();
    // The hook draws nothing, so a red pixel below can come from the popup alone.
    screen.SetOverlayHook([] {});
    CWnd popup;
    ASSERT_TRUE(popup.CreateEx(0, "Popup", "list", WS_POPUP | WS_VISIBLE, RECT{100, 100, 150, 120}, &m_window, 0));
    HDC dc = GetDC(popup.GetSafeHwnd());
    ASSERT_NE(dc, nullptr);
    RECT all{0, 0, 50, 20};
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &all, red);
    DeleteObject(red);
    ReleaseDC(popup.GetSafeHwnd(), dc);
    screen.Draw();
    // The popup covers x 100 to 149 and y 100 to 119. Pixel (110, 105) lies inside it and has full
    // red in 565 form; (110, 125) lies just below it and stays black.
    EXPECT_EQ(platform::LastPresentedPicture()[105 * 800 + 110], 0xF800);
    EXPECT_EQ(platform::LastPresentedPicture()[125 * 800 + 110], 0);
    popup.ShowWindow(SW_HIDE);
    screen.Draw();
    // Hiding the popup is enough: the next frame no longer copies it, though the window still
    // exists.
    EXPECT_EQ(platform::LastPresentedPicture()[105 * 800 + 110], 0);
    popup.DestroyWindow();
}

TEST_F(GameScreenTest, RegistryKeepsTheWindowPlace)
{
    // Points the registry at a file in the test folder before the screen is made, so the saved
    // place stays out of the user's own settings.
    setenv("BRAMWOLD_REGISTRY", (::testing::TempDir() + "registry.txt").c_str(), 1);
    CGameScreen& screen = Screen();
    RECT place{100, 120, 900, 720};
    ASSERT_TRUE(screen.SaveWindowPos(0, &place));
    RECT read{};
    // Starts as 1, so the 0 read back must have come from the registry.
    int fullScreen = 1;
    ASSERT_TRUE(screen.RestoreWindowPos(&fullScreen, &read));
    EXPECT_EQ(fullScreen, 0);
    EXPECT_EQ(read.top, 120);
    EXPECT_EQ(read.right, 900);
}

}  // namespace
