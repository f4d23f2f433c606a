// The sample pictures: each is a well-formed file of its kind, and the title
// picture serves both as ".slr" and as the raw loading picture.
#include "client/res/ResFile.h"
#include "client/gfx/SlrSprite.h"
#include "client/gfx/SpritesEx.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace spritetest;
using writers::Bytes;

namespace {

// Puts four bytes together with the lowest first. The top byte is widened to uint32_t before its
// shift, since a value of 128 or more shifted by 24 would overflow a signed int. The caller must
// make sure that at + 3 lies inside the buffer.
uint32_t Le32(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; }

TEST(Writers, TitleIsAValidSlrAndTheLoadingPicture)
{
    const Bytes slr = writers::MakeLoginSlr();
    ASSERT_EQ(slr.size(), 960000u);
    const writers::Picture title = writers::TitlePicture();
    // Rows 1-599 of the loading picture are the title's rows, byte for byte.
    for (int y : {1, 2, 300, 599})
        for (int x : {0, 1, 400, 799}) {
            // A row takes 800 x 2 = 1600 bytes and the offset has no header added, so pixel (1, 2)
            // starts at byte 3202.
            const size_t at = size_t(y) * 1600 + size_t(x) * 2;
            EXPECT_EQ(uint16_t(slr[at] | slr[at + 1] << 8), title.At(x, y)) << x << "," << y;
        }
    SetBlitClipRect(0, 0, 800, 600);
    g_nPixelFormat = 565;
    // The archive must exist before LoadSlr, because its constructor makes the folder current. The
    // member has no folder in its name, yet the load below asks for it under "data\\".
    TempArchive archive({{"login.slr", slr}});
    CSlrSprite s;
    s.LoadSlr("data\\login.slr");
    ASSERT_TRUE(s.IsLoaded());
    ASSERT_EQ(s.GetCount(), 2u);
    EXPECT_EQ(s.GetWidth(), 800);
    EXPECT_EQ(s.GetHeight(), 599);
    Canvas c;
    // Frame 1 is 599 rows high and is drawn one row down, so its row r lands on canvas row r + 1.
    // That lines it up with title rows 1 to 599, and the canvas can be compared at the title's own
    // coordinates.
    s.DrawFrame(1, 0, 1, c.Target(), 0, 0, 0);
    EXPECT_EQ(c.At(400, 300), title.At(400, 300));
    EXPECT_EQ(c.At(799, 599), title.At(799, 599));
}

TEST(Writers, EffectFramesAreStoredBottomRowFirst)
{
    writers::Picture p(3, 2);
    p.pixels = {1, 2, 3, 4, 5, 6};
    const Bytes eff = writers::EffFile(3, 2, {p});
    // 16 bytes of header, 4 for the frame's byte size, then 16 of pixels. A row of three pixels is
    // 6 bytes, padded to 8.
    ASSERT_EQ(eff.size(), 16u + 4 + 16);
    EXPECT_EQ(Le32(eff, 4), 1u);
    EXPECT_EQ(Le32(eff, 8), 3u);
    EXPECT_EQ(Le32(eff, 16), 16u);  // two rows of 8 bytes (6 + 2 padding)
    // Pixels start at byte 20 and the second stored row at 20 + 8 = 28. Pixel values this small
    // fit in the low byte, so one byte identifies each row.
    EXPECT_EQ(eff[20], 4);          // the bottom row first
    EXPECT_EQ(eff[28], 1);
    const Bytes mouse = writers::MakeMouseImageEff();
    EXPECT_EQ(Le32(mouse, 4), 20u);
    EXPECT_EQ(Le32(writers::MakeMouseImage2Eff(), 4), 4u);
}

TEST(Writers, ProceduralSpritesReadBack)
{
    SetBlitClipRect(0, 0, 800, 600);
    g_nPixelFormat = 565;
    TempArchive archive({{"btn.slr", writers::MakeButtonSlr(60, 20, writers::Rgb565(60, 90, 160))},
                         {"win.slr", writers::MakeWindowSlr(200, 120, writers::Rgb565(90, 60, 30))},
                         {"tiles.tle", writers::MakeTileSet("ground", {0x0400, 0x0320})},
                         {"eric.obr", writers::SpriteSection(256, {writers::MakeFigureRecord("eric", 0xA000)})},
                         {"eric_black.obr", writers::SpriteSection(256, {writers::MakeFigureShadowRecord("eric_s")})}});
    CSlrSprite button, window;
    button.LoadSlr("btn.slr");
    window.LoadSlr("win.slr");
    EXPECT_EQ(button.GetCount(), 4u);
    EXPECT_EQ(button.HitRect(3, 30, 10), 1);
    EXPECT_EQ(window.GetCount(), 1u);
    Canvas c;
    window.DrawFrame(0, 0, 0, c.Target(), 0, 0, 0);
    EXPECT_EQ(c.At(0, 0), kBackground);  // the rounded corner is transparent
    EXPECT_NE(c.At(100, 60), kBackground);

    CTileSet tiles;
    ASSERT_EQ(tiles.Load("tiles.tle"), 0);
    ASSERT_EQ(tiles.GetCount(), 2);
    // Wipes the window drawn above: its 200 x 120 area would otherwise still cover (64, 15), which
    // must show background beside the tile.
    c.Fill(kBackground);
    tiles.GetFrame(0)->Draw(0, 0, c.Target());
    EXPECT_EQ(c.At(0, 0), kBackground);    // outside the diamond
    EXPECT_NE(c.At(32, 15), kBackground);  // its middle
    EXPECT_EQ(c.At(64, 15), kBackground);

    CResFile obr("eric.obr", 1);
    uint32_t n = 0;
    // The section must be read first, as it takes the reader to the record that Read then loads
    // from the same file.
    ASSERT_EQ(ReadSpriteSection(obr, "CHR", &n), 0);
    CAniSprite figure;
    ASSERT_EQ(figure.Read(obr), 0);
    EXPECT_EQ(figure.FindAni("WALK_3"), 3);
    // Each animation has four steps in a row, so step 2 of animation 3 is frame 14.
    EXPECT_EQ(figure.GetStepFrame(3, 2), 3 * 4 + 2);
    CResFile blk("eric_black.obr", 1);
    ASSERT_EQ(ReadSpriteSection(blk, "BLK", &n), 0);
    CShadowSprite shadow;
    ASSERT_EQ(shadow.Read(blk), 0);
    EXPECT_EQ(shadow.GetCount(), 32);
}

}  // namespace
