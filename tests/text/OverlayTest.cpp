// Rectangles in the drawing target, the lists shown over the picture, and the window timer.
#include "platform/Afx.h"
#include "platform/Headless.h"
#include "platform/Text.h"
#include "client/gfx/DrawPrim.h"
#include "client/text/OverlayList.h"
#include "client/text/WinTimer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- Rectangles -------------------------------------------------------------------------------

class RectTest : public ::testing::Test {
protected:
    // Each row is 832 WORDs, 32 more than the visible 800. The clip size is set again each time
    // because some tests change it.
    void SetUp() override
    {
        m_pixels.assign(static_cast<size_t>(kPitch / 2) * 600, 0);
        m_target = {m_pixels.data(), kPitch};
        SetBlitTarget(&m_target);
        g_BlitClip.SetClipSize(800, 600);
    }
    void TearDown() override { SetBlitTarget(nullptr); }
    // The pitch is in bytes and the pixels are WORDs, hence the halving.
    WORD At(int x, int y) const { return m_pixels[static_cast<size_t>(y) * (kPitch / 2) + x]; }
    // A pitch wider than 800 pixels: rows must be found through it.
    static constexpr int kPitch = 1664;
    std::vector<WORD> m_pixels;
    CDrawTarget m_target;
};

// Red sits in the low byte of the colour but in the top five bits of the pixel, so 0xFF becomes
// 0xF800.
TEST_F(RectTest, ColoursBecome565FromBgr)
{
    EXPECT_EQ(ColorTo565(0xFF), 0xF800);
    EXPECT_EQ(ColorTo565(0xFF00), 0x07E0);
    EXPECT_EQ(ColorTo565(0xFF0000), 0x001F);
}

// One or two pixels leave no room for an interior, so the white fill must not show anywhere.
TEST_F(RectTest, SmallRectanglesAreAllBorder)
{
    DrawFrameRect(10, 10, 1, 1, 0xFFFFFF, 0xFF);
    EXPECT_EQ(At(10, 10), 0xF800);
    DrawFrameRect(20, 20, 5, 2, 0xFFFFFF, 0xFF);
    for (int x = 20; x < 25; ++x) {
        EXPECT_EQ(At(x, 20), 0xF800);
        EXPECT_EQ(At(x, 21), 0xF800);
    }
}

// Each channel of white is halved over black: 31, 63 and 31 become 15, 31 and 15, which packs to
// 0x7BEF. The border is drawn at full strength, and column 110 is already outside.
TEST_F(RectTest, HalfFillOfWhiteOverBlackIsHalfGrey)
{
    FillRectHalf(100, 100, 10, 10, 0xFFFFFF, 0xFF00);
    EXPECT_EQ(At(105, 105), 0x7BEF);
    EXPECT_EQ(At(100, 105), 0x07E0);
    EXPECT_EQ(At(110, 105), 0);
}

// Ten columns from 50 end at 59, which carries the border. The marked pixel inside must keep its
// value.
TEST_F(RectTest, OutlineLeavesTheInterior)
{
    m_pixels[static_cast<size_t>(55) * (kPitch / 2) + 55] = 0x1234;
    DrawRectOutline(50, 50, 10, 10, 0xFF);
    EXPECT_EQ(At(55, 55), 0x1234);
    EXPECT_EQ(At(59, 55), 0xF800);
}

// Columns -3 to 6 are cut to 0 to 6, and the border is drawn round what remains, so column 0 is
// red although the rectangle's own left side is off the target.
TEST_F(RectTest, RectangleLeftOfTheEdgeStartsAtColumnZeroWithABorder)
{
    DrawFrameRect(-3, 10, 10, 10, 0xFFFFFF, 0xFF);
    EXPECT_EQ(At(0, 15), 0xF800);
    EXPECT_EQ(At(1, 15), 0xFFFF);
    EXPECT_EQ(At(6, 15), 0xF800);
}

TEST_F(RectTest, ClippedToTheTargetWhateverTheLastBlitLeft)
{
    // A blit clip larger than the target must not let rows run past it.
    g_BlitClip.SetClipSize(4000, 4000);
    // Cut to 790 to 799 and 590 to 599, so the last visible pixel is border and not fill.
    DrawFrameRect(790, 590, 40, 40, 0xFFFFFF, 0xFF);
    EXPECT_EQ(At(799, 599), 0xF800);
    EXPECT_EQ(At(795, 595), 0xFFFF);
}

// The whole buffer is scanned, including the part of each row beyond the 800 visible pixels.
TEST_F(RectTest, NothingIsDrawnWithoutATarget)
{
    SetBlitTarget(nullptr);
    FillRectHalf(0, 0, 100, 100, 0xFFFFFF, 0xFFFFFF);
    DrawFrameRect(0, 0, 100, 100, 0xFFFFFF, 0xFFFFFF);
    DrawRectOutline(0, 0, 100, 100, 0xFFFFFF);
    for (WORD p : m_pixels)
        ASSERT_EQ(p, 0);
}

TEST_F(RectTest, EmptyFillWritesNothing)
{
    ::FillRect(0, 0, 100, 100);
    for (WORD p : m_pixels)
        ASSERT_EQ(p, 0);
    FlushDrawQueue();
}

// ---- Lists -----------------------------------------------------------------------------------------

TEST(LabelList, HoldsAHundredAndCentresAtSixPixelsPerByte)
{
    // The 101st label is dropped and the first hundred stay.
    CLabelList labels;
    for (int i = 0; i < 101; ++i)
        labels.Add(i, 0, "x");
    EXPECT_EQ(labels.GetCount(), 100);
    labels.Clear();
    // Ten bytes at six pixels are 60 wide; half of that to the left of 100 gives 70.
    labels.AddCentered(100, 5, "0123456789");
    const CLabelList::Entry* e = labels.First();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->x, 70);
    EXPECT_EQ(labels.Next(), nullptr);
}

TEST(LabelList, LongTextIsCutOnACharacterBoundary)
{
    CLabelList labels;
    // 한 can't fit whole, so the text must end at 130 and not keep its first byte.
    std::string text(130, 'a');
    text += K("한");  // would need bytes 130 and 131 plus a terminator
    labels.Add(0, 0, text.c_str());
    EXPECT_EQ(std::strlen(labels.First()->text), 130u);
    labels.Clear();
    // The formatted text is far longer than an entry. It is cut to leave one byte for the
    // terminator, so the trailing 7 is lost.
    std::string huge(5000, 'b');
    labels.AddF(0, 0, "%s%d", huge.c_str(), 7);
    EXPECT_EQ(std::strlen(labels.First()->text), static_cast<size_t>(CLabelList::kTextSize - 1));
}

TEST(NoticeList, EighthLineDropsTheOldest)
{
    CNoticeList notices(50, 400, 15, 300, 8);
    for (int i = 0; i < 8; ++i)
        notices.AddNotice(std::to_string(i).c_str());
    EXPECT_EQ(notices.GetLineCount(), 7);
    EXPECT_STREQ(notices.GetLine(0)->text, "7");
    EXPECT_STREQ(notices.GetLine(6)->text, "1");
    notices.Clear();
    EXPECT_EQ(notices.GetLineCount(), 0);
}

// Both lines are equally old, so both are past their lifetime on the third frame, yet only "a"
// leaves then. "b" has to wait for the fourth.
TEST(NoticeList, OldLinesLeaveOnePerFrameOldestFirst)
{
    CNoticeList notices(50, 400, 15, 2, 8);
    notices.AddNotice("a");
    notices.AddNotice("b");
    // Ages 1, 2, 3: after the third frame the oldest is past its lifetime of 2.
    notices.Draw();
    notices.Draw();
    EXPECT_EQ(notices.GetLineCount(), 2);
    notices.Draw();
    EXPECT_EQ(notices.GetLineCount(), 1);
    EXPECT_STREQ(notices.GetLine(0)->text, "b");
    notices.Draw();
    EXPECT_EQ(notices.GetLineCount(), 0);
}

TEST(NoticeList, CapacityIsClampedToThirty)
{
    // The requested 100 becomes 30, and as with the smaller list one fewer line than that is kept.
    CNoticeList notices(0, 0, 0, 10, 100);
    for (int i = 0; i < 40; ++i)
        notices.AddNotice("x");
    EXPECT_EQ(notices.GetLineCount(), 29);
}

// The eighth entry is refused with 0 and the earlier ones stay. An entry keeps its seven numbers
// in argument order, so index 6 is the last argument, 5.
TEST(HpBarList, HoldsSevenEntries)
{
    CHpBarList bars;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(bars.Add(i, 0, 1, 2, 3, 4, 5), 1);
    EXPECT_EQ(bars.Add(7, 0, 1, 2, 3, 4, 5), 0);
    EXPECT_EQ(bars.First()[6], 5);
}

// ---- Window timer -------------------------------------------------------------------------------------

TEST(WinTimer, StartOnARunningTimerChangesNothing)
{
    platform::SetHeadless(true);
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "Test", "t", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 1));
    CWinTimer timer;
    // Captures nothing, so it can convert to the plain function pointer a timer callback needs.
    auto tick = [](HWND, UINT, uintptr_t, DWORD) {};
    // Stopping a timer that was never started is harmless and returns 0.
    EXPECT_EQ(timer.Stop(), 0);
    EXPECT_EQ(timer.Start(&window, 16, 1000, tick), 1);
    EXPECT_TRUE(timer.IsRunning());
    // Refused even though the id and interval differ; a change needs a Stop first.
    EXPECT_EQ(timer.Start(&window, 17, 10, tick), 0);
    // Stopped while the window it was set on still exists.
    EXPECT_NE(timer.Stop(), 0);
    EXPECT_FALSE(timer.IsRunning());
    window.DestroyWindow();
}

}  // namespace
