// ".slr" sprites: loading, hit rectangles and points, drawing, copies, and what a
// missing or hostile member leaves behind.
#include "client/gfx/SlrSprite.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

using namespace spritetest;
using writers::Bytes;
using writers::Picture;
using writers::SlrFrame;

namespace {

// A hand-laid ".slr" of one 3 x 2 frame: rectangle 0 (10, 10, 20, 20), point 1 (7, 8).
Bytes HandSlr()
{
    // The part before the first frame is 52 bytes: 40 zero bytes, the frame count at offset 40 and
    // two zero fields. The frame record starts at 52, and the tests that damage a file patch
    // offsets counted from there.
    Bytes b(40, 0);
    auto put32 = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    put32(1);
    put32(0);
    put32(0);
    // A frame holds four rectangles and four points before its size: 16 + 48 bytes, then 8 + 8 +
    // 16. The size record is therefore 96 bytes into the frame and the image length 104.
    for (uint32_t v : {10u, 10u, 20u, 20u}) put32(v);
    for (int i = 0; i < 12; ++i) put32(0);
    put32(0);
    put32(0);
    put32(7);
    put32(8);
    for (int i = 0; i < 4; ++i) put32(0);
    put32(3);  // size record
    put32(2);
    // 24 is the 8-byte width and height header plus two rows of 8 bytes.
    put32(24);  // image length
    put32(3);   // image header
    put32(2);
    // Little-endian 16-bit pixels: 0x1001, 0xF81F, 0x1003, then 0x1004, 0x1005, 0x07E0. Each row
    // of 6 bytes is padded to 8 with 0xEEEE, which must never be drawn.
    const uint8_t rows[16] = {0x01, 0x10, 0x1F, 0xF8, 0x03, 0x10, 0xEE, 0xEE, 0x04, 0x10, 0x05, 0x10, 0xE0, 0x07, 0xEE, 0xEE};
    b.insert(b.end(), rows, rows + 16);
    return b;
}

SlrFrame FrameOfSize(int w, int h, uint16_t fill)
{
    SlrFrame f = writers::SlrFrameOf(Picture(w, h, fill));
    return f;
}

class SlrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clip rectangle and pixel format are global, so each test sets them anew instead of
        // inheriting what an earlier one left.
        SetBlitClipRect(0, 0, 800, 600);
        g_nPixelFormat = 565;
    }
};

TEST_F(SlrTest, HandWrittenFileLoadsAndDraws)
{
    TempArchive archive({{"win.slr", HandSlr()}});
    CSlrSprite s;
    EXPECT_EQ(s.LoadSlr("data\\win.slr"), 0);
    ASSERT_TRUE(s.IsLoaded());
    ASSERT_EQ(s.GetCount(), 1u);
    EXPECT_EQ(s.GetWidth(), 3);
    EXPECT_EQ(s.GetHeight(), 2);
    POINT p;
    EXPECT_EQ(s.GetPoint(0, 1, &p)->x, 7);
    EXPECT_EQ(p.y, 8);
    Canvas c;
    s.DrawFrame(0, 50, 60, c.Target(), 0, 0, 0);
    EXPECT_EQ(c.At(50, 60), 0x1001);
    EXPECT_EQ(c.At(51, 60), kBackground);  // 0xF81F is transparent
    EXPECT_EQ(c.At(52, 60), 0x1003);
    EXPECT_EQ(c.At(51, 61), 0x1005);
    EXPECT_EQ(c.At(52, 61), kBackground);  // 0x07E0 is transparent
    // Six pixels less the two transparent ones; a drawn padding pixel would raise the count.
    EXPECT_EQ(c.CountNot(kBackground), 4);
    EXPECT_TRUE(c.GuardsIntact());
    // The writer lays out the same file.
    SlrFrame f;
    f.rects[0] = {10, 10, 20, 20};
    f.points[1] = {7, 8};
    f.width = 3;
    f.height = 2;
    const Bytes hand = HandSlr();
    // The last 24 bytes are the image with its header. Taking them from the hand-laid file means
    // the comparison tests the layout around the image, not the encoding of pixels.
    f.image = Bytes(hand.end() - 24, hand.end());
    EXPECT_EQ(writers::WriteSlr({f}), hand);
}

TEST_F(SlrTest, HitRectanglesAreStrictlyInside)
{
    TempArchive archive({{"win.slr", HandSlr()}});
    CSlrSprite s;
    s.LoadSlr("win.slr");
    struct {
        const char* name;
        int x, y, hit;
    } rows[] = {{"centre", 15, 15, 1}, {"on the left edge", 10, 15, 0}, {"on the right edge", 20, 15, 0},
                {"on the top edge", 15, 10, 0}, {"just inside the corner", 11, 19, 1}};
    for (const auto& r : rows) EXPECT_EQ(s.HitRect(0, r.x, r.y), r.hit) << r.name;
    // With one frame in the file, 1 is the first index past the end. It and -1 answer 0 even for a
    // point that hits in frame 0.
    EXPECT_EQ(s.HitRect(1, 15, 15), 0);
    EXPECT_EQ(s.HitRect(-1, 15, 15), 0);
}

// The sprite keeps one width and height, and the last frame's record wins: 10 x 10, 20 x 20, 30 x
// 40 leaves 30 x 40. ResetHitRects gives all three frames that size, so (29, 39) hits even in the
// 10 x 10 frame, while x = 30 lies on the edge and misses.
TEST_F(SlrTest, LastSizeRecordStaysAndResetsRectangles)
{
    TempArchive archive({{"three.slr", writers::WriteSlr({FrameOfSize(10, 10, 1), FrameOfSize(20, 20, 2),
                                                          FrameOfSize(30, 40, 3)})}});
    CSlrSprite s;
    s.LoadSlr("three.slr");
    EXPECT_EQ(s.GetWidth(), 30);
    EXPECT_EQ(s.GetHeight(), 40);
    s.ResetHitRects();
    for (int f = 0; f < 3; ++f) {
        EXPECT_EQ(s.HitRect(f, 29, 39), 1) << f;
        EXPECT_EQ(s.HitRect(f, 30, 5), 0) << f;
    }
}

TEST_F(SlrTest, NameFlagIsCaseSensitive)
{
    TempArchive archive({{"main02.slr", writers::WriteSlr({FrameOfSize(1, 1, 1)})}});
    CSlrSprite s;
    s.LoadSlr("data\\main02.slr");
    EXPECT_EQ(s.m_bNameFlag, 1);
    // Finding the member ignores case, so the upper-case name still loads. The flag depends on the
    // exact spelling, and this second load clears what the first one set.
    s.LoadSlr("DATA\\MAIN02.SLR");
    EXPECT_EQ(s.m_bNameFlag, 0);
    EXPECT_TRUE(s.IsLoaded());
}

// A wrapped image counts as one frame and can be drawn, yet IsLoaded stays false and there is no
// rectangle to hit. IsLoaded is thus no test for whether a sprite has something to draw.
TEST_F(SlrTest, WrappedImageDrawsButHitsNothing)
{
    const Bytes img = writers::EncodeStrip(Picture(2, 2, 0x0F0F));
    CSlrSprite s;
    s.WrapImage(img.data(), DWORD(img.size()));
    EXPECT_EQ(s.GetCount(), 1u);
    EXPECT_FALSE(s.IsLoaded());
    EXPECT_EQ(s.HitRect(0, 1, 1), 0);
    Canvas c;
    s.DrawFrame(0, 3, 3, c.Target(), 0, 0, 0);
    EXPECT_EQ(c.At(4, 4), 0x0F0F);
}

TEST_F(SlrTest, NarrowedFirstFrameDrawsAlignedAndWideningIsRefused)
{
    Picture bar(116, 2);
    // Each pixel encodes its row and column: row 1, column 49 is 0x231, so a wrong row step shows
    // up as a different value.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 116; ++x) bar.At(x, y) = uint16_t(0x100 * (y + 1) + x);
    TempArchive archive({{"bar.slr", writers::WriteSlr({writers::SlrFrameOf(bar)})}});
    CSlrSprite s;
    s.LoadSlr("bar.slr");
    s.SetFirstFrameWidth(50);
    Canvas c;
    // The 116 gives the stored row length while the frame is 50 wide. Stepping by 50 instead would
    // put pixel 50 + 49 = 99 of row 0, which is 0x163, at (49, 1).
    s.DrawFrame(0, 0, 0, c.Target(), 0, 116, 0);
    EXPECT_EQ(c.At(49, 1), 0x200 + 49);
    EXPECT_EQ(c.At(50, 1), kBackground);
    // A width beyond the rows the image holds would read past it: nothing is drawn.
    c.Fill(kBackground);
    s.SetFirstFrameWidth(200);
    s.DrawFrame(0, 0, 0, c.Target(), 0, 0, 0);
    s.DrawFrame(0, 0, 0, c.Target(), 0, 300, 0);
    EXPECT_EQ(c.CountNot(kBackground), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

TEST_F(SlrTest, BlendDrawsThreeQuarters)
{
    TempArchive archive({{"w.slr", writers::WriteSlr({FrameOfSize(2, 2, 0xFFFF)})}});
    CSlrSprite s;
    s.LoadSlr("w.slr");
    Canvas c;
    c.Fill(0);
    s.DrawFrameBlend(0, 0, 0, c.Target(), 0, 0, 0);
    // White over black gives half plus a quarter, each rounded down: 15 + 7 = 22 for red and blue,
    // 31 + 15 = 46 for green, which packs to 0xB5D6.
    EXPECT_EQ(c.At(1, 1), 0xB5D6);
}

TEST_F(SlrTest, CopiesAreCompleteAndBounded)
{
    TempArchive archive({{"a.slr", writers::WriteSlr({FrameOfSize(4, 4, 0x1111), FrameOfSize(4, 4, 0x2222)})},
                         {"b.slr", writers::WriteSlr({FrameOfSize(4, 4, 0x3333), FrameOfSize(4, 4, 0x4444)})},
                         {"c.slr", writers::WriteSlr({FrameOfSize(8, 8, 0x5555)})}});
    CSlrSprite a, b, other;
    a.LoadSlr("a.slr");
    b.LoadSlr("b.slr");
    other.LoadSlr("c.slr");

    CSlrSprite copy;
    copy.CopyFrom(a);
    // Preset to 5 so that a GetPoint that writes nothing cannot pass for the stored (0, 0).
    POINT p{5, 5};
    EXPECT_EQ(copy.GetPoint(1, 0, &p)->x, 0);  // points are copied, not left unset
    EXPECT_EQ(copy.GetFrameLength(1), a.GetFrameLength(1));

    // Same shape: the images are taken over.
    b.CopyFramesFrom(a);
    Canvas c;
    b.DrawFrame(1, 0, 0, c.Target(), 0, 0, 0);
    // Before the copy, frame 1 of b held 0x4444.
    EXPECT_EQ(c.At(0, 0), 0x2222);

    // First use takes the source's shape, so the pictures come along; a source
    // of another shape afterwards changes nothing.
    CSlrSprite fresh;
    fresh.CopyFramesFrom(other);
    fresh.CopyFramesFrom(a);
    EXPECT_EQ(fresh.GetCount(), 1u);
    c.Fill(kBackground);
    fresh.DrawFrame(0, 0, 0, c.Target(), 0, 0, 0);
    EXPECT_EQ(c.At(7, 7), 0x5555);
    EXPECT_EQ(c.At(8, 8), kBackground);

    // A source that is not loaded: arrays made, images zeroed, nothing copied.
    const Bytes img = writers::EncodeStrip(Picture(2, 2, 0x7777));
    CSlrSprite wrapped, taker;
    wrapped.WrapImage(img.data(), DWORD(img.size()));
    taker.CopyFramesFrom(wrapped);
    ASSERT_EQ(taker.GetFrameLength(0), img.size());
    for (DWORD i = 0; i < taker.GetFrameLength(0); ++i) EXPECT_EQ(taker.GetFrameImage(0)[i], 0) << i;
}

TEST_F(SlrTest, FreedSpriteHasNoFramesToDraw)
{
    TempArchive archive({{"a.slr", writers::WriteSlr({FrameOfSize(4, 4, 0x1111)})}});
    CSlrSprite s;
    s.LoadSlr("a.slr");
    s.Free();
    EXPECT_EQ(s.GetCount(), 0u);
    EXPECT_EQ(s.GetFrameImage(0), nullptr);
    Canvas c;
    s.DrawFrame(0, 0, 0, c.Target(), 0, 0, 0);
    EXPECT_EQ(c.CountNot(kBackground), 0);
}

TEST_F(SlrTest, MissingOrHostileMembersLeaveAnEmptySprite)
{
    Bytes tooMany = writers::WriteSlr({FrameOfSize(2, 2, 1)});
    // With byte 43 still 0 the count reads 0x0001FFFF, or 131071; cut to 16 bits it would pass for
    // 65535.
    tooMany[40] = 0xFF;
    tooMany[41] = 0xFF;
    tooMany[42] = 0x01;  // beyond the 16-bit frame counter
    Bytes manyFrames = writers::WriteSlr({FrameOfSize(2, 2, 1)});
    manyFrames[40] = 200;  // more records than the member holds
    Bytes longImage = writers::WriteSlr({FrameOfSize(2, 2, 1)});
    longImage[52 + 104 + 2] = 0x10;  // image length far past the end
    Bytes shortRows = writers::WriteSlr({FrameOfSize(2, 2, 1)});
    shortRows[52 + 108 + 4] = 50;  // height whose rows the image lacks
    Bytes truncated = writers::WriteSlr({FrameOfSize(2, 2, 1)});
    truncated.erase(truncated.end() - 2, truncated.end());
    // Members lie in name order, so zz.slr puts 1000 bytes behind the damaged ones. A read past a
    // member's end then finds data, and the loader has to respect the member's own length.
    TempArchive archive({{"toomany.slr", tooMany}, {"manyframes.slr", manyFrames}, {"longimage.slr", longImage},
                         {"shortrows.slr", shortRows}, {"truncated.slr", truncated}, {"zz.slr", Bytes(1000, 0x22)}});
    for (const char* name : {"toomany.slr", "manyframes.slr", "longimage.slr", "shortrows.slr", "truncated.slr",
                             "missing.slr"}) {
        CSlrSprite s;
        // LoadSlr returns 0 here just as it does for a good file, so a caller has to ask IsLoaded
        // or GetCount to learn the outcome.
        EXPECT_EQ(s.LoadSlr(name), 0) << name;
        EXPECT_FALSE(s.IsLoaded()) << name;
        EXPECT_EQ(s.GetCount(), 0u) << name;
        Canvas c;
        s.DrawFrame(0, 0, 0, c.Target(), 0, 0, 0);
        EXPECT_EQ(s.HitRect(0, 1, 1), 0);
        EXPECT_EQ(c.CountNot(kBackground), 0) << name;
    }
}

TEST_F(SlrTest, EightBitOperationsStayInsideTheirImages)
{
    // One 8 x 2 frame read as one byte per pixel: crop 3 x 1 from (2, 1).
    Picture pic(4, 2);
    // Low byte 2i and high byte 2i + 1 make byte k of the pixels hold the value k, so an expected
    // value is also its source offset.
    for (int i = 0; i < 8; ++i) pic.pixels[size_t(i)] = uint16_t((2 * i + 1) << 8 | 2 * i);
    TempArchive archive({{"p.slr", writers::WriteSlr({writers::SlrFrameOf(pic)})}});
    CSlrSprite src, crop;
    src.LoadSlr("p.slr");
    // Four 16-bit pixels are eight one-byte pixels, and the crop steps through the source by this
    // width.
    src.m_nWidth = 8;
    crop.CropFrom(src, 2, 1, 3, 1);
    // The width of 3 is rounded up to 4, so the image is 4 bytes plus the 8-byte header. Its first
    // pixel comes from source byte 1 * 8 + 2 = 10.
    EXPECT_EQ(crop.GetWidth(), 4);
    ASSERT_EQ(crop.GetFrameLength(0), 4u + 8);
    EXPECT_EQ(crop.GetFrameImage(0)[8], 10);
    EXPECT_EQ(crop.GetFrameImage(0)[10], 12);
    crop.CropFrom(src, 0, 500, 3, 1);  // rows past the source stay zero
    EXPECT_EQ(crop.GetFrameImage(0)[8], 0);
}

}  // namespace

TEST_F(SlrTest, DeleteSelfFreesTheFramesAndTheObjectOnBitZero)
{
    TempArchive archive({{"w.slr", writers::WriteSlr({FrameOfSize(2, 2, 0xFFFF)})}});
    CSlrSprite kept;
    kept.LoadSlr("w.slr");
    ASSERT_EQ(kept.GetCount(), 1u);
    // Bit 0 must be clear here: the object is on the stack, and its destructor still runs on the
    // emptied sprite at the end of the test.
    kept.DeleteSelf(0);
    EXPECT_EQ(kept.GetFrameImage(0), nullptr) << "the frames are freed, the object stays";
    auto* heap = new CSlrSprite;
    heap->LoadSlr("w.slr");
    heap->DeleteSelf(1);  // the sanitizer catches a leak or a double free
}

TEST_F(SlrTest, FrameListDrawsBlendedAtItsPointZero)
{
    SlrFrame f = FrameOfSize(2, 2, 0xFFFF);
    f.points[0] = {5, 9};
    TempArchive archive({{"w.slr", writers::WriteSlr({f})}});
    CSlrFrameList list;
    EXPECT_EQ(list.LoadSlr("w.slr"), 0);
    ASSERT_TRUE(list.Frames().IsLoaded());
    Canvas c;
    c.Fill(0);
    // x is 10 - 5 = 5 while y stays 3. Taking off point 0's y as well would give 3 - 9 = -6, above
    // the canvas.
    list.DrawFrame(0, 10, 3, c.Target());
    EXPECT_EQ(c.At(5, 3), 0xB5D6) << "x less point 0's x; y as given";
    EXPECT_EQ(c.At(6, 4), 0xB5D6);
    EXPECT_EQ(c.At(10, 3), 0);
    c.Fill(0);
    list.DrawFrameEx2(0, 10, 3, c.Target(), 77);
    EXPECT_EQ(c.At(5, 3), 0xB5D6);
    list.Free();
    c.Fill(0);
    list.DrawFrameEx(0, 10, 3, c.Target(), 1);
    EXPECT_EQ(c.At(5, 3), 0);
}
