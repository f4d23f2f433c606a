// The plain surface copy and the two frame counters.
#include "client/gfx/FrameCopy.h"
#include "tests/gfx/DisplayFixture.h"

namespace {

using FrameCopyTest = DisplayTest;

// Copies a patterned image to a DirectDraw surface whose rows are wider than its pixels, with lock
// failures injected along the way, and drives the frame counters with made-up clock values. The
// counters keep their state in globals, so that test sets them before counting.
TEST_F(FrameCopyTest, RowsLandThePitchApartAfterTheSurfaceStopsDrawing)
{
    // Set before the surface is created. 1664 bytes are 832 words, leaving 32 words of padding
    // after 800 pixels.
    platform::ddraw::SetWidePitch(1664);
    auto display = MakeDisplay();
    ASSERT_TRUE(display->IsReady());
    int handle = 0;
    ASSERT_TRUE(display->CreateSurface(&handle, 800, 600, 0, 0, 0, 0));
    IDirectDrawSurface4* surface = display->GetSurface(handle);
    ASSERT_NE(surface, nullptr);

    // 800 rows of 1600 bytes: row y holds the value y in every pixel.
    std::vector<uint16_t> source(800 * 800);
    for (int y = 0; y < 800; ++y)
        std::fill(source.begin() + y * 800, source.begin() + (y + 1) * 800, uint16_t(y));
    // Three busy locks in a row must be retried, not reported as failure.
    platform::ddraw::FailNextLocks(3, DDERR_WASSTILLDRAWING);
    ASSERT_TRUE(CopyToSurface(surface, source.data(), 1600));

    int pitch = 0, width = 0, height = 0;
    uint16_t* pixels = platform::ddraw::SurfacePixels(surface, &pitch, &width, &height);
    ASSERT_EQ(pitch, 1664);
    ASSERT_EQ(height, 600);
    const int words = pitch / 2;
    EXPECT_EQ(pixels[0], 0);
    EXPECT_EQ(pixels[words * 1 + 799], 1);
    EXPECT_EQ(pixels[words * 599], 599) << "the rows beyond the surface's 600 are not written";
    EXPECT_EQ(pixels[words * 10 + 800], 0) << "the pitch's padding is left alone";

    // A lost surface, unlike a busy one, ends the copy with false.
    platform::ddraw::FailNextLocks(1, DDERR_SURFACELOST);
    EXPECT_FALSE(CopyToSurface(surface, source.data(), 1600));
    platform::ddraw::SetWidePitch(0);
}

TEST(FrameCounters, TheRateIsStoredOnceMoreThanASecondHasPassed)
{
    g_nFrameTally = 0;
    CountFrame();
    CountFrame();
    EXPECT_EQ(g_nFrameTally, 2);

    g_fFrameRate = -1.0f;
    // The clock passes zero after 256 ms, so elapsed time has to come from unsigned subtraction.
    ResetFrameRate(0xFFFFFF00u);  // near the clock's wrap
    for (int i = 1; i <= 49; ++i)
        UpdateFrameRate(0xFFFFFF00u + 20u * i);  // 980 ms
    UpdateFrameRate(0xFFFFFF00u + 1000u);
    EXPECT_EQ(g_fFrameRate, -1.0f) << "exactly one second is not more than one";
    UpdateFrameRate(0xFFFFFF00u + 1250u);
    // The 49 calls in the loop, the one at 1000 ms and this one make 51 frames in 1.25 seconds.
    EXPECT_FLOAT_EQ(g_fFrameRate, 51 / 1.25f);
    UpdateFrameRate(0xFFFFFF00u + 1250u + 2000u);
    // One call in the next 2 seconds gives 0.5, so both count and start time were reset.
    EXPECT_FLOAT_EQ(g_fFrameRate, 0.5f) << "the count started again";
}

}  // namespace
