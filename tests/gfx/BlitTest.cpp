// The 16-bit blitters: clipping against the clip rectangle, every pixel mode,
// strip images with their keys, row widths and last rows, and the sinking blit.
#include "client/gfx/Blit.h"
#include "client/gfx/BlitImpl.h"
#include "platform/Headless.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace spritetest;
using writers::Bytes;
using writers::Picture;
using writers::RleSegment;

namespace {

// The blitters read global state, so each test starts from the full 800x600 clip, the 565 format
// and a cleared sink state, whatever the test before it left behind. TearDown asks the canvas
// about its guards after every body, so a blit that writes outside the buffer fails its test even
// when the pixels the test looks at are right.
class BlitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetBlitClipRect(0, 0, 800, 600);
        g_nPixelFormat = 565;
        ResetSinkState();
    }
    void TearDown() override
    {
        EXPECT_TRUE(canvas.GuardsIntact());
        SetBlitClipRect(0, 0, 800, 600);
    }
    Canvas canvas;
};

// Source pixel of column c, row r; one of them is the shadow key.
uint16_t SourcePixel(int c, int r) { return (c == 3 && r == 1) ? 0xF80C : uint16_t(0x0100 + r * 16 + c); }

// 12 x 4: row 0 two runs (columns 2-4 and 6-9), row 1 all 12 columns, row 2 a lone
// {skip 10, count 0} segment, row 3 columns 5-11.
const int kImgW = 12, kImgH = 4;
// Callers must bound c and r first: the default branch answers for row 3 but would also take a
// negative row or one past the image. Column 5 of row 0 is the one-pixel gap between the two runs.
bool Opaque(int c, int r)
{
    switch (r) {
    case 0: return (c >= 2 && c <= 4) || (c >= 6 && c <= 9);
    case 1: return true;
    case 2: return false;
    default: return c >= 5;
    }
}
// Skips count from the end of the previous run, not from the row start. In row 0, skip 2 and three
// pixels end at column 4, then skip 1 passes column 5 and the second run starts at 6. The layout
// must match Opaque(), which the clip test uses to predict what is drawn.
Bytes TestImage()
{
    // Both ends are included, so run(0, 2, 4) yields three pixels.
    auto run = [](int r, int from, int to) {
        std::vector<uint16_t> px;
        for (int c = from; c <= to; ++c) px.push_back(SourcePixel(c, r));
        return px;
    };
    return writers::RleImage(kImgW, {{RleSegment{2, run(0, 2, 4)}, RleSegment{1, run(0, 6, 9)}},
                                     {RleSegment{0, run(1, 0, 11)}},
                                     {RleSegment{10, {}}},
                                     {RleSegment{5, run(3, 5, 11)}}});
}
// The same picture as a strip image, transparent where the key is.
Bytes TestStrip(uint16_t key)
{
    Picture p(kImgW, kImgH);
    // The key must not equal a source colour, or an opaque pixel would vanish. The source colours
    // are 0x0100 to 0x013B plus 0xF80C, which none of the keys used in the mode table meets.
    for (int r = 0; r < kImgH; ++r)
        for (int c = 0; c < kImgW; ++c) p.At(c, r) = Opaque(c, r) ? SourcePixel(c, r) : key;
    return writers::EncodeStrip(p);
}

// The pixel modes as the blend table states them.
uint16_t Halve(uint16_t s, uint16_t d) { return uint16_t(((s >> 1) & 0x7BEF) + ((d >> 1) & 0x7BEF)); }
// The mask clears the top bit of each 5-6-5 field, where the shift has moved in a bit from the
// neighbouring field. White gives 0x7BEF + 0x10A2 = 0x8C91, and no field can overflow because the
// halved fields are at most 15, 31 and 15.
uint16_t Shade(uint16_t d) { return uint16_t(((d >> 1) & 0x7BEF) + 0x10A2); }
// Each channel is brightened by range / (range - source). A source of 0 leaves the destination
// alone, and 16 of 32 doubles it: 5 * 32 / 16 = 10. The divisor cannot reach zero because a field
// is at most range - 1, which is also the cap on the result.
uint16_t Tint(uint16_t s, uint16_t d)
{
    auto ch = [](int dv, int sv, int range) { return std::min(range - 1, dv * range / (range - sv)); };
    return uint16_t(ch(d >> 11, s >> 11, 32) << 11 | ch((d >> 5) & 63, (s >> 5) & 63, 64) << 5 | ch(d & 31, s & 31, 32));
}

// Every mode draws the same 12 x 4 picture, so one test body can check run-length and strip blits
// alike. The expect function gets the source pixel and what lay on the canvas before, and is asked
// only about opaque pixels.
struct BlitMode {
    const char* name;
    int format;
    void (*draw)(int x, int y, const CDrawTarget* t);
    uint16_t (*expect)(uint16_t s, uint16_t d);
};

// Each lambda builds its image as a temporary, which lives until the end of the full expression
// and so outlasts the blit that reads it. The strip rows pick a key that belongs to their format.
// Strip half is expected to blend twice, the second time over its own first result.
const BlitMode kModes[] = {
    {"copy", 565, [](int x, int y, const CDrawTarget* t) { BltSprite(x, y, TestImage().data(), t); },
     [](uint16_t s, uint16_t) { return s; }},
    {"shadow", 565, [](int x, int y, const CDrawTarget* t) { BltSpriteShadow(x, y, TestImage().data(), t); },
     [](uint16_t s, uint16_t d) { return s == 0xF80C ? Shade(d) : s; }},
    {"half", 565, [](int x, int y, const CDrawTarget* t) { BltSpriteHalf(x, y, TestImage().data(), t); }, Halve},
    {"translucent", 565,
     [](int x, int y, const CDrawTarget* t) { BltSpriteTranslucent(x, y, TestImage().data(), t, 0); },
     [](uint16_t s, uint16_t d) { return s == 0xF80C ? Shade(d) : Halve(s, d); }},
    {"tinted", 565, [](int x, int y, const CDrawTarget* t) { BltSpriteTinted(x, y, TestImage().data(), t); }, Tint},
    {"strip copy 565", 565, [](int x, int y, const CDrawTarget* t) { BltStrip(x, y, TestStrip(0xF81F).data(), t, 0, 0); },
     [](uint16_t s, uint16_t) { return s; }},
    {"strip copy 555", 555, [](int x, int y, const CDrawTarget* t) { BltStrip(x, y, TestStrip(0x03E0).data(), t, 0, 0); },
     [](uint16_t s, uint16_t) { return s; }},
    {"strip half", 565,
     [](int x, int y, const CDrawTarget* t) { BltStripHalf(x, y, TestStrip(0x07E0).data(), t, 0, 0); },
     [](uint16_t s, uint16_t d) { return Halve(s, Halve(s, d)); }},
};

// The position is in target coordinates, not relative to the clip rectangle: with a clip starting
// at 100,50 the image sits on the clip origin at x 100, y 50.
struct ClipCase {
    const char* name;
    CBlitClipRect clip;
    int x, y;
};

// Google Test finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// its type. Without it a failing parameter is printed as raw bytes.
void PrintTo(const ClipCase& c, std::ostream* os) { *os << c.name; }
void PrintTo(const BlitMode& m, std::ostream* os) { *os << m.name; }

// The parameters are crossed, 14 positions with 8 modes, so a new entry in either table adds a
// whole row of tests.
class ClipTest : public BlitTest, public ::testing::WithParamInterface<std::tuple<ClipCase, BlitMode>> {};

TEST_P(ClipTest, DrawsExactlyTheOpaquePixelsInsideTheClip)
{
    const ClipCase& c = std::get<0>(GetParam());
    const BlitMode& m = std::get<1>(GetParam());
    // This has to come before the draw, because the strip blits choose their transparent keys by
    // the current format, and SetUp has just put it back to 565.
    g_nPixelFormat = m.format;
    SetBlitClipRect(c.clip.left, c.clip.top, c.clip.right, c.clip.bottom);
    const Bytes img = TestImage();
    // Checking the image first keeps a mistake in the image builder from looking like a clipping
    // error.
    ASSERT_TRUE(ValidateRleImage(img.data(), img.size()));
    m.draw(c.x, c.y, canvas.Target());
    // The whole canvas is compared, not just the area around the image, so a stray pixel anywhere
    // fails the case.
    for (int y = 0; y < Canvas::kHeight; ++y)
        for (int x = 0; x < Canvas::kWidth; ++x) {
            // These are negative for canvas pixels left of or above the image. The range checks
            // below therefore have to come before the call to Opaque, and SourcePixel is used only
            // when the pixel counts as drawn.
            const int sc = x - c.x, sr = y - c.y;
            // Right and bottom are exclusive: a clip from 100 to 300 allows column 299 but not
            // 300.
            const bool inClip = x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom;
            const bool drawn = inClip && sc >= 0 && sc < kImgW && sr >= 0 && sr < kImgH && Opaque(sc, sr);
            // A fatal assertion stops at the first wrong pixel, where a non-fatal one could print
            // a message for each pixel of the canvas.
            ASSERT_EQ(canvas.At(x, y), drawn ? m.expect(SourcePixel(sc, sr), kBackground) : kBackground)
                << c.name << ", " << m.name << " at " << x << "," << y;
        }
}

const CBlitClipRect kFull = {0, 0, 800, 600};
// This rectangle touches no edge of the target, so drawing past any of its sides lands on canvas
// pixels that the test compares.
const CBlitClipRect kView = {100, 50, 300, 200};

// The image is 12 wide and 4 high. At x 292 the clip leaves columns 0 to 7, which cuts through the
// second run of row 0 (columns 6 to 9) and the full run of row 1. At x 95 columns 0 to 4 are
// hidden, at y 48 rows 0 and 1, and at 795,598 five columns and two rows remain.
const ClipCase kClipCases[] = {
    {"inside", kFull, 20, 30},
    {"at the clip origin", kView, 100, 50},
    {"top left exactly at the clip width draws nothing", kView, 300, 60},
    {"one pixel left of the right edge shows its first column", kView, 299, 60},
    {"one pixel inside the left edge", kView, 101, 60},
    {"five left of the window hides five columns", kView, 95, 60},
    {"wholly left of the window", kView, 100 - kImgW, 60},
    {"far left of the window", kView, -500, 60},
    {"run straddling the right edge is cut there", kView, 292, 60},
    {"rows above the top are skipped", kView, 150, 48},
    {"rows below the bottom are cut", kView, 150, 198},
    {"at the target's bottom right", kFull, 795, 598},
    {"top left exactly at the clip height draws nothing", kView, 150, 200},
    {"left and above at once", kFull, -3, -2},
};

// Google Test accepts only letters, digits and underscores in a test name and needs each name to
// be unique, so both phrases go through CaseName and are joined.
INSTANTIATE_TEST_SUITE_P(Cases, ClipTest, ::testing::Combine(::testing::ValuesIn(kClipCases), ::testing::ValuesIn(kModes)),
                         [](const auto& info) {
                             return CaseName(std::get<0>(info.param).name) + "_" + CaseName(std::get<1>(info.param).name);
                         });

// Each length is drawn twice. At x 0 the skip of 1 puts the run in columns 1 to n; at x -1 the
// hidden column cancels the skip and the run fills columns 0 to n - 1. The pixel on either side of
// the run must stay background.
TEST_F(BlitTest, RunsOfEveryLengthCopyExactly)
{
    for (int n = 1; n <= 80; ++n) {
        std::vector<uint16_t> px;
        for (int i = 0; i < n; ++i) px.push_back(uint16_t(0x7000 + i));
        // The image ends right after the run's last pixel and its more field.
        const Bytes written = writers::RleImage(n + 1, {{RleSegment{1, px}}});
        // An allocation that ends with the image lets a memory checker notice a blit that reads
        // past the last field.
        const Bytes img(written.begin(), written.end());  // no spare capacity after it
        ASSERT_TRUE(ValidateRleImage(img.data(), img.size()));
        // Without the refill, pixels left by the previous length would stand in for ones this run
        // failed to draw.
        canvas.Fill(kBackground);
        BltRle(0, 3, img.data(), canvas.Pixels(), Canvas::kPitch);
        BltRle(-1, 4, img.data(), canvas.Pixels(), Canvas::kPitch);
        EXPECT_EQ(canvas.At(0, 3), kBackground) << n;
        // Pixel i of the run has the value 0x7000 + i, so this checks both the place and the
        // identity of the last one: for n = 80, column 80 holds 0x704F.
        EXPECT_EQ(canvas.At(n, 3), 0x7000 + n - 1) << n;
        EXPECT_EQ(canvas.At(n + 1, 3), kBackground) << n;
        // One column hidden at the left edge: the run lands at column 0.
        EXPECT_EQ(canvas.At(0, 4), 0x7000) << n;
        EXPECT_EQ(canvas.At(n - 1, 4), 0x7000 + n - 1) << n;
        EXPECT_EQ(canvas.At(n, 4), kBackground) << n;
    }
}

TEST_F(BlitTest, ClipRectangleIsCappedAndNeverNegative)
{
    SetBlitClipRect(0, 0, 1024, 768);
    EXPECT_EQ(g_BlitClipRect.right, 800);
    EXPECT_EQ(g_BlitClipRect.bottom, 600);
    // A negative origin would put the first destination pixel before the buffer.
    SetBlitClipRect(-20, -7, 100, 100);
    EXPECT_EQ(g_BlitClipRect.left, 0);
    EXPECT_EQ(g_BlitClipRect.top, 0);
    const Bytes img = TestImage();
    BltSprite(-5, -1, img.data(), canvas.Target());
    // At -5,-1 the hidden part is five columns and one row, so the canvas corner shows column 5 of
    // row 1, a row that is opaque throughout.
    EXPECT_EQ(canvas.At(0, 0), SourcePixel(5, 1));
}

// ---- Pixel modes -------------------------------------------------------------------------

Bytes OnePixel(uint16_t p) { return writers::RleImage(1, {{RleSegment{0, {p}}}}); }

// One source pixel is blitted over one destination pixel, and the result is given as a literal.
// The literals therefore do not depend on Halve, Shade and Tint, which the clip test relies on.
struct ModeCase {
    const char* name;
    void (*blit)(int, int, const BYTE*, const CDrawTarget*);
    uint16_t source, dest, expected;
};

// These wrappers give the blits one signature for the table; the translucent ones also fill in the
// fifth argument that their blits are given.
void Copy(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSprite(x, y, i, t); }
void Plain(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpritePlain(x, y, i, t); }
void Shadow(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpriteShadow(x, y, i, t); }
void HalfB(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpriteHalf(x, y, i, t); }
void Transl(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpriteTranslucent(x, y, i, t, 0); }
void Transl2(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpriteTranslucent2(x, y, i, t, 0); }
void Transl3(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpriteTranslucent3(x, y, i, t, 1); }
void Tinted(int x, int y, const BYTE* i, const CDrawTarget* t) { BltSpriteTinted(x, y, i, t); }

void PrintTo(const ModeCase& m, std::ostream* os) { *os << m.name; }

class ModeTest : public BlitTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTest, CombinesSourceAndDestination)
{
    const ModeCase& m = GetParam();
    // The destination has to be in place before the blit, as the blending modes read it.
    canvas.At(10, 10) = m.dest;
    const Bytes img = OnePixel(m.source);
    m.blit(10, 10, img.data(), canvas.Target());
    EXPECT_EQ(canvas.At(10, 10), m.expected) << m.name;
    EXPECT_EQ(canvas.At(11, 10), kBackground);
}

// White under the shadow key gives 0x7BEF + 0x10A2 = 0x8C91. The key halved over black is (0xF80C
// >> 1) & 0x7BEF = 0x7806, which shows that the half blit treats it as an ordinary colour.
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTest,
    ::testing::Values(ModeCase{"copy draws the shadow key as a colour", Copy, 0xF80C, 0xFFFF, 0xF80C},
                      ModeCase{"plain copy", Plain, 0x1357, 0xFFFF, 0x1357},
                      ModeCase{"shadow key over white", Shadow, 0xF80C, 0xFFFF, 0x8C91},
                      ModeCase{"shadow mode copies other colours", Shadow, 0x1357, 0xFFFF, 0x1357},
                      ModeCase{"half of white over black", HalfB, 0xFFFF, 0x0000, 0x7BEF},
                      ModeCase{"half blends the key too", HalfB, 0xF80C, 0x0000, 0x7806},
                      ModeCase{"translucent key darkens", Transl, 0xF80C, 0xFFFF, 0x8C91},
                      ModeCase{"translucent blends others", Transl, 0xFFFF, 0x0000, 0x7BEF},
                      ModeCase{"translucent second form", Transl2, 0xFFFF, 0x0000, 0x7BEF},
                      ModeCase{"translucent parity form", Transl3, 0xF80C, 0xFFFF, 0x8C91},
                      // blue 8 over 8: 8*32/24 = 10; green 16 over 16: 16*64/48 = 21; red 30 over 4: capped 31
                      ModeCase{"tinted brightens per channel", Tinted, uint16_t((4 << 11) | (16 << 5) | 8),
                               uint16_t((30 << 11) | (16 << 5) | 8), uint16_t((31 << 11) | (21 << 5) | 10)}),
    [](const auto& info) { return CaseName(info.param.name); });

// ---- Strip images -------------------------------------------------------------------------

Picture Solid(int w, int h, uint16_t p) { return Picture(w, h, p); }

// The row holds the two keys of 565 followed by the two of 555. It is encoded once and drawn under
// both formats, so the choice of key has to come from g_nPixelFormat when the blit runs.
TEST_F(BlitTest, StripKeysFollowThePixelFormat)
{
    Picture pic(4, 1);
    pic.pixels = {0xF81F, 0x07E0, 0x7C1F, 0x03E0};
    const Bytes img = writers::EncodeStrip(pic);
    struct {
        int format;
        uint16_t expected[4];
    } rows[] = {{565, {kBackground, kBackground, 0x7C1F, 0x03E0}}, {555, {0xF81F, 0x07E0, kBackground, kBackground}}};
    for (const auto& row : rows) {
        g_nPixelFormat = row.format;
        // The 565 pass draws columns 2 and 3, where the 555 pass expects background, so the canvas
        // must be cleared between them.
        canvas.Fill(kBackground);
        BltStrip(0, 0, img.data(), canvas.Target(), 0, 0);
        for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.At(x, 0), row.expected[x]) << row.format << " col " << x;
    }
}

TEST_F(BlitTest, StripRowsOfOddWidthSkipTheirPadding)
{
    // Width 3: rows are 8 bytes apart; the two padding bytes are never drawn.
    const Bytes img = {3, 0, 0, 0, 2, 0, 0, 0, 0x01, 0x10, 0x02, 0x10, 0x03, 0x10, 0xAA, 0xAA,
                       0x04, 0x10, 0x05, 0x10, 0x06, 0x10, 0xBB, 0xBB};
    ASSERT_TRUE(ValidateStripImage(img.data(), img.size()));
    // Three 16-bit pixels take 6 bytes, rounded up to 8 so that every row starts on a four-byte
    // boundary.
    BltStrip(5, 5, img.data(), canvas.Target(), 0, 0);
    EXPECT_EQ(canvas.At(5, 5), 0x1001);
    EXPECT_EQ(canvas.At(7, 5), 0x1003);
    EXPECT_EQ(canvas.At(8, 5), kBackground);
    // A blit stepping by 6 bytes instead of 8 would start this row with the padding and show
    // 0xAAAA here.
    EXPECT_EQ(canvas.At(5, 6), 0x1004);
    EXPECT_EQ(canvas.At(7, 6), 0x1006);
    EXPECT_EQ(canvas.At(8, 6), kBackground);
}

TEST_F(BlitTest, StripHalfGivesThreeQuartersImage)
{
    // Over black the first blend gives 0x7BEF and the second adds half of that, (0x7BEF >> 1) &
    // 0x7BEF = 0x39E7, so the sum is about three quarters of white in each channel.
    canvas.Fill(0x0000);
    const Bytes img = writers::EncodeStrip(Solid(2, 1, 0xFFFF));
    BltStripHalf(0, 0, img.data(), canvas.Target(), 0, 0);
    EXPECT_EQ(canvas.At(0, 0), 0xB5D6);  // 0x7BEF + 0x39E7
    EXPECT_EQ(canvas.At(1, 0), 0xB5D6);
}

TEST_F(BlitTest, NarrowedGaugeKeepsItsRowsAligned)
{
    Picture bar(116, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 116; ++x) bar.At(x, y) = uint16_t(0x2000 + y * 0x100 + x);
    Bytes img = writers::EncodeStrip(bar);
    // Both widths fit in the low byte, so changing one byte is enough. The pixel data is still
    // laid out for 116 columns.
    img[0] = 50;  // the window shortens the bar to 50 pixels
    ASSERT_TRUE(StripFitsRowWidth(img.data(), img.size(), 116));
    // The row width of 116 makes the blit step 232 bytes per row. Stepping by the shortened width
    // would start row 1 at pixel 50 of row 0 and show 0x2032 instead of 0x2100.
    BltStrip(0, 0, img.data(), canvas.Target(), 116, 0);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(canvas.At(0, y), 0x2000 + y * 0x100);
        EXPECT_EQ(canvas.At(49, y), 0x2000 + y * 0x100 + 49);
        EXPECT_EQ(canvas.At(50, y), kBackground);
    }
}

TEST_F(BlitTest, VerticalGaugeDrawsItsLastRows)
{
    Picture bar(2, 10);
    // Each row has its own colour, so a canvas pixel tells which image row it came from.
    for (int y = 0; y < 10; ++y) bar.At(0, y) = bar.At(1, y) = uint16_t(0x3000 + y);
    const Bytes img = writers::EncodeStrip(bar);
    // kStripLastRowsOnly takes the place of the row width, and the next argument becomes the
    // number of rows. Of 10 rows the last 3 are rows 7 to 9, and they are drawn from y downwards,
    // at 20 to 22.
    BltStrip(0, 20, img.data(), canvas.Target(), kStripLastRowsOnly, 3);
    EXPECT_EQ(canvas.At(0, 20), 0x3007);
    EXPECT_EQ(canvas.At(0, 22), 0x3009);
    EXPECT_EQ(canvas.At(0, 23), kBackground);
    EXPECT_EQ(canvas.At(0, 19), kBackground);
}

TEST_F(BlitTest, LastRowsBeyondTheVisibleHeightDrawOnlyWhatFits)
{
    // All rows share one colour, so this test checks how far the drawing reaches, not which rows
    // were chosen.
    Picture bar(2, 10, 0x4444);
    const Bytes img = writers::EncodeStrip(bar);
    SetBlitClipRect(0, 0, 800, 100);
    // 4 rows of the image are visible; asking for 9 (or more than the image has)
    // must neither leave the clip nor read before the image.
    BltStrip(0, 96, img.data(), canvas.Target(), kStripLastRowsOnly, 9);
    // Forty rows from the end of a 10-row image would begin at row -30, ahead of the pixel data.
    BltStrip(10, 96, img.data(), canvas.Target(), kStripLastRowsOnly, 40);
    for (int y = 90; y < 110; ++y) {
        EXPECT_EQ(canvas.At(0, y), y >= 96 && y < 100 ? 0x4444 : kBackground) << y;
        EXPECT_EQ(canvas.At(10, y), y >= 96 && y < 100 ? 0x4444 : kBackground) << y;
    }
}

TEST_F(BlitTest, StripClippedAtTheLeftAndTop)
{
    Picture pic(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) pic.At(x, y) = uint16_t(0x5000 + y * 16 + x);
    const Bytes img = writers::EncodeStrip(pic);
    SetBlitClipRect(10, 10, 800, 600);
    BltStrip(8, 9, img.data(), canvas.Target(), 0, 0);
    // Two columns and one row are hidden, so the first visible pixel is column 2 of row 1: 0x5000
    // + 16 + 2 = 0x5012. What remains is 2 x 2 pixels, which the count at the end confirms.
    EXPECT_EQ(canvas.At(10, 10), 0x5012);
    EXPECT_EQ(canvas.At(11, 11), 0x5023);
    EXPECT_EQ(canvas.At(9, 10), kBackground);
    EXPECT_EQ(canvas.CountNot(kBackground), 4);
}

// ---- Sinking ----------------------------------------------------------------------------------

class SinkTest : public BlitTest {
protected:
    void SetUp() override
    {
        // The base SetUp clears the sink state that the timed blits go on to change. The clock is
        // then fixed, so steps depend on AdvanceTestClock and not on how fast the test runs.
        BlitTest::SetUp();
        platform::UseTestClock(true, 5000);
    }
    void TearDown() override
    {
        platform::UseTestClock(false);
        BlitTest::TearDown();
    }
    // One step: a blit 10 ms after the start time moves the picture; the blit
    // after it, at the same instant, takes the next start time.
    void Steps(const Bytes& img, int n, int x = 0, int y = 0)
    {
        for (int i = 0; i < n; ++i) {
            platform::AdvanceTestClock(10);
            for (int k = 0; k < 2; ++k) {
                // Clearing before each blit leaves only the last one on the canvas, so the
                // assertions after Steps see a single position and not a trail of earlier ones.
                canvas.Fill(kBackground);
                BltRleAnimated(x, y, img.data(), canvas.Pixels(), Canvas::kPitch);
            }
        }
    }
};

// The image is one pixel wide and row i has colour p + i, so a canvas pixel gives away both the
// row and how far it has sunk.
Bytes Column(int h, uint16_t p)
{
    std::vector<std::vector<RleSegment>> rows;
    for (int i = 0; i < h; ++i) rows.push_back({RleSegment{0, {uint16_t(p + i)}}});
    return writers::RleImage(1, rows);
}

TEST_F(SinkTest, HidesThreeRowsAndDropsTwoPixelsPerStep)
{
    const Bytes img = Column(120, 0x6000);
    BltRleAnimated(0, 0, img.data(), canvas.Pixels(), Canvas::kPitch);  // takes the start time
    Steps(img, 10);
    EXPECT_EQ(g_SinkState.nHiddenRows, 30);
    EXPECT_EQ(g_SinkState.nDrop, 20);
    // limit 80 rows, 30 hidden: rows 0..49 drawn 20 pixels lower.
    EXPECT_EQ(canvas.At(0, 19), kBackground);
    // The limit is two thirds of 120, or 80 rows. With 30 hidden, 50 rows remain, and a drop of 20
    // places them at y 20 to 69.
    EXPECT_EQ(canvas.At(0, 20), 0x6000);
    EXPECT_EQ(canvas.At(0, 69), 0x6000 + 49);
    EXPECT_EQ(canvas.At(0, 70), kBackground);
    Steps(img, 9);
    // Nineteen steps of 3 would make 57, so the count has stopped at its cap. The drop has the
    // same cap, reached later: 28 steps of 2 would make 56.
    EXPECT_EQ(g_SinkState.nHiddenRows, 55);
    Steps(img, 9);
    EXPECT_EQ(g_SinkState.nDrop, 55);
}

TEST_F(SinkTest, ShortSpriteVanishesWhenTwoThirdsAreHidden)
{
    const Bytes img = Column(60, 0x6000);
    BltRleAnimated(0, 0, img.data(), canvas.Pixels(), Canvas::kPitch);
    // Twenty steps of 3 would hide 60 rows, but the count stays at 40, the limit of two thirds of
    // 60, where no row is left to draw.
    Steps(img, 20);
    EXPECT_EQ(g_SinkState.nHiddenRows, 40);
    EXPECT_EQ(canvas.CountNot(kBackground), 0);
}

TEST_F(SinkTest, SunkenRowsStopAtTheClipBottom)
{
    const Bytes img = Column(60, 0x6000);
    SetBlitClipRect(0, 0, 800, 100);
    // A descent 40 pixels deep, with no step due at this instant.
    g_SinkState.nDrop = 40;
    // With the start time equal to the current time no interval has passed, so the blits below use
    // the drop as set.
    g_SinkState.dwStartTime = timeGetTime();
    // 50 rows visible: 33 drawn from row 90 on, cut at the clip bottom.
    BltRleAnimated(0, 50, img.data(), canvas.Pixels(), Canvas::kPitch);
    // Two thirds of the 50 visible rows is 33, and they would reach from y 90 to 122. The clip
    // ends at 100, so only 10 of them appear.
    for (int y = 0; y < 140; ++y) EXPECT_EQ(canvas.At(0, y) != kBackground, y >= 90 && y < 100) << y;
    // 10 rows visible: all 6 drawn rows would lie below the clip.
    canvas.Fill(kBackground);
    BltRleAnimated(0, 90, img.data(), canvas.Pixels(), Canvas::kPitch);
    EXPECT_EQ(canvas.CountNot(kBackground), 0);
}

TEST_F(SinkTest, KeepsStepsAcrossTheTimerWrap)
{
    // The clock starts 16 ms before the 32-bit wrap, so the second step crosses it: the time goes
    // from 0xFFFFFFFA to 4. Unsigned subtraction still gives 10 ms there, while comparing the two
    // times directly would see the clock run backwards.
    platform::SetTestClock(0xFFFFFFF0u);
    const Bytes img = Column(120, 0x6000);
    BltRleAnimated(0, 0, img.data(), canvas.Pixels(), Canvas::kPitch);
    Steps(img, 3);  // crosses 2^32 ms
    EXPECT_EQ(g_SinkState.nHiddenRows, 9);
}

// ---- Run copies --------------------------------------------------------------------------------

TEST(BlitRunCopy, TakesEveryLengthExactlyAndNothingAround)
{
    // Every even length through the fixed-size moves' boundaries (2, 4, 8, 16, 32 and their sums).
    Bytes source(160);
    // The bytes do not repeat within 160, since 7 is odd, so a byte copied from the wrong offset
    // shows up.
    for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7 + 1);
    for (size_t bytes = 0; bytes <= 130; bytes += 2) {
        // Sixteen filler bytes on each side of the run catch writes before its start or after its
        // end. Length 0 must leave all 32 untouched.
        Bytes target(bytes + 32, 0xEE);
        blit::CopyRun(target.data() + 16, source.data(), bytes);
        for (size_t i = 0; i < target.size(); ++i) {
            const bool inside = i >= 16 && i < 16 + bytes;
            ASSERT_EQ(target[i], inside ? source[i - 16] : 0xEE) << "length " << bytes << ", byte " << i;
        }
    }
}

// ---- Validation ---------------------------------------------------------------------------------

TEST(ImageValidation, RefusesMalformedRunLengthImages)
{
    // A row is a chain of segments, each a skip, a count, the pixels and a field saying whether
    // more follow, all 16 bits wide. The chain case ends with that field set and nothing after it.
    // A skip beyond the width is allowed when no pixels follow, but skip 2 with two pixels in a
    // width of 3 is not.
    struct {
        const char* name;
        Bytes bytes;
        bool ok;
    } rows[] = {
        {"well formed", writers::RleImage(3, {{RleSegment{1, {1, 2}}}}), true},
        {"skip past the edge with no pixels", writers::RleImage(5, {{RleSegment{10, {}}}}), true},
        {"header only, no rows", {1, 0, 0, 0, 0, 0, 0, 0}, true},
        {"shorter than the header", {1, 0, 0, 0, 1, 0, 0}, false},
        {"row missing", {1, 0, 0, 0, 1, 0, 0, 0}, false},
        {"run longer than the bytes", {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 4, 0, 1, 0}, false},
        {"chain runs off the end", {4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0}, false},
        {"run past the width", writers::RleImage(3, {{RleSegment{2, {1, 2}}}}), false},
        {"negative width", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, false},
        {"height beyond the bound", {1, 0, 0, 0, 0x01, 0x10, 0, 0}, false},
    };
    for (const auto& r : rows) EXPECT_EQ(ValidateRleImage(r.bytes.data(), r.bytes.size()), r.ok) << r.name;
}

TEST(ImageValidation, StripLengthMustCoverItsRows)
{
    const Bytes img = writers::EncodeStrip(Picture(3, 2, 1));
    // Three pixels take 6 bytes, padded to 8, so two rows and the 8-byte header make 24. One byte
    // less must be refused.
    EXPECT_EQ(img.size(), 8u + 2 * 8);
    EXPECT_TRUE(ValidateStripImage(img.data(), img.size()));
    EXPECT_FALSE(ValidateStripImage(img.data(), img.size() - 1));
    // Rows 200 pixels wide would need 400 bytes each, far more than this image holds, although its
    // own header is valid.
    EXPECT_FALSE(StripFitsRowWidth(img.data(), img.size(), 200));
    EXPECT_EQ(StripStride(116), 232);
}

}  // namespace

namespace {

// ---- Recorded blits -------------------------------------------------------------------------

TEST(BlitRecorder, ARecordedFrameReplaysToTheSamePixelsUnderItsOwnClips)
{
    // This test has no fixture, so it must set the global format itself.
    g_nPixelFormat = 565;
    const writers::Picture pic = Solid(20, 10, 0x1234);
    const Bytes strip = writers::EncodeStrip(pic), rle = writers::EncodeRle(pic, 0xF81F);
    Canvas drawn, replayed;
    drawn.Fill(0x0841);
    replayed.Fill(0x0841);
    std::vector<BlitCall> calls;
    // The lambda captures nothing, which lets it convert to a plain function pointer. The vector
    // reaches it through the untyped second argument.
    SetBlitRecorder([](const BlitCall& c, void* out) { static_cast<std::vector<BlitCall>*>(out)->push_back(c); },
                    &calls);
    SetBlitClipRect(10, 10, 25, 30);
    BltStripHalf(5, 5, strip.data(), drawn.Target(), 0, 0);
    SetBlitClipRect(0, 0, 800, 600);
    BltSpriteTranslucent(40, 40, rle.data(), drawn.Target(), 0);
    BltStrip(70, 3, strip.data(), drawn.Target(), 12, 4);
    // Recording has to stop before the next blit, which must stay out of the list, and before the
    // vector it writes to goes out of scope.
    SetBlitRecorder(nullptr, nullptr);
    BltSprite(100, 100, rle.data(), drawn.Target());  // not recorded
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, BlitCall::StripHalf);
    EXPECT_EQ(calls[0].clip.right, 25);
    SetBlitClipRect(0, 0, 800, 600);
    for (BlitCall c : calls) {
        // The loop works on a copy of each call so that its target can be redirected. Otherwise
        // the replay would draw on the first canvas again.
        c.pixels = replayed.Pixels();
        ReplayBlit(c);
    }
    EXPECT_EQ(g_BlitClipRect.right, 800);  // the replay leaves the clip as it found it
    replayed.At(100, 100) = drawn.At(100, 100);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            // The sprite drawn after recording stopped covers this 20 x 10 area on the first
            // canvas only, so it cannot match.
            if (x >= 100 && x < 120 && y >= 100 && y < 110) continue;
            ASSERT_EQ(drawn.At(x, y), replayed.At(x, y)) << x << "," << y;
        }
    EXPECT_EQ(drawn.At(12, 12), replayed.At(12, 12));
    // Equal canvases would also result if nothing had been drawn at all. The strip covers 5,5 to
    // 24,14 and its clip starts at 10,10, so 12,12 must be painted and 6,6 must not.
    EXPECT_NE(drawn.At(12, 12), 0x0841);  // the clipped strip drew there
    EXPECT_EQ(drawn.At(6, 6), 0x0841);     // and not outside its clip
}

}  // namespace
