// Effect frame data: the ".eff" reader, its refusals, and the quads it makes.
#include "client/gfx/Display.h"
#include "client/gfx/EffectFrame.h"
#include "client/gfx/EffectFrameQuad.h"
#include "client/gfx/GameScreen.h"
#include "platform/Afx.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

using namespace spritetest;
using writers::Bytes;

namespace {

// Builds small ".eff" files in memory, loads them through CEffectData and follows their frames
// into quads and display textures. Loading comes first, then CreateQuad fills slots from the
// frames held; the last test also needs a ready display and checks that its textures go away with
// the data.
Bytes Frame(size_t n, uint8_t v) { return Bytes(n, v); }

TEST(EffectFrame, PitchesRoundUpToFourBytes)
{
    // Colour takes two bytes a pixel: 33 pixels are 66 bytes, rounded to 68. Alpha takes one, so
    // 33 becomes 36, while 64 is already a multiple of four.
    EXPECT_EQ(EffectColourPitch(33), 68);
    EXPECT_EQ(EffectAlphaPitch(33), 36);
    EXPECT_EQ(EffectColourPitch(32), 64);
}

TEST(EffectFrame, HandWrittenFileLoads)
{
    // Header {0, 2 frames, 3 x 2}, then two frames of 16 bytes (two rows of 8).
    Bytes eff = {0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0};
    for (int f = 0; f < 2; ++f) {
        // The little-endian length 16 comes before the pixels: 3 pixels need 6 bytes, padded to 8,
        // times 2 rows.
        eff.insert(eff.end(), {16, 0, 0, 0});
        const Bytes px = Frame(16, uint8_t(f + 1));
        eff.insert(eff.end(), px.begin(), px.end());
    }
    TempArchive archive({{"gihap.eff", eff}});
    CEffectData d;
    EXPECT_EQ(d.Load("data\\gihap.eff", nullptr), 1);
    EXPECT_EQ(d.GetFrameCount(), 2);
    EXPECT_EQ(d.GetWidth(), 3);
    EXPECT_EQ(d.GetHeight(), 2);
    EXPECT_TRUE(d.HasColourFrames());
    EXPECT_FALSE(d.HasAlphaFrames());
    d.FreeFrames();
    EXPECT_FALSE(d.HasColourFrames());
}

// Each row breaks one rule. A 3 x 2 colour frame needs 16 bytes, so the 15-byte second frame fails
// although the first is good. The 5000-wide frame has its full 10000 bytes, which leaves the width
// itself as the reason for refusal.
TEST(EffectFrame, MalformedFilesAreRefusedWhole)
{
    struct {
        const char* name;
        Bytes bytes;
    } rows[] = {
        {"frame shorter than its rows", writers::EffFileRaw(3, 2, {Frame(16, 1), Frame(15, 1)})},
        {"frame length past the member", writers::EffFileRaw(2, 2, {Frame(8, 1)})},
        {"frame count past the member", writers::EffFileRaw(2, 2, {})},
        {"width beyond the bound", writers::EffFileRaw(5000, 1, {Frame(10000, 0)})},
        {"header cut short", Bytes{0, 0, 0, 0, 1, 0}},
    };
    // Byte 16 is the low byte of the first frame's length, just after the header; 8 becomes 255,
    // more than the file holds.
    rows[1].bytes[16] = 0xFF;
    // Byte 4 is the low byte of the frame count, so the file now claims 64 frames and has none.
    rows[2].bytes[4] = 0x40;
    for (const auto& r : rows) {
        TempArchive archive({{"bad.eff", r.bytes}, {"good.eff", writers::EffFileRaw(1, 1, {Frame(4, 1)})}});
        CEffectData d;
        // A good load goes first so that the refused one has something to discard.
        ASSERT_EQ(d.Load("good.eff", nullptr), 1);
        EXPECT_EQ(d.Load("bad.eff", nullptr), -1) << r.name;
        EXPECT_FALSE(d.HasColourFrames()) << r.name;  // the earlier load is gone too
        std::unique_ptr<CTexQuad> slot;
        d.CreateQuad(&slot, 0);
        EXPECT_EQ(slot, nullptr) << r.name;
    }
}

TEST(EffectFrame, AlphaOfAnotherSizeIsRefused)
{
    // "a.eff" is a proper alpha file by itself: 3 pixels pad to 4 bytes, times 2 rows is 8. Its
    // width differs from the colour file's 2, and that causes the refusal.
    TempArchive archive({{"c.eff", writers::EffFileRaw(2, 2, {Frame(8, 1)})},
                         {"a.eff", writers::EffFileRaw(3, 2, {Frame(8, 1)})},
                         {"a2.eff", writers::EffFileRaw(2, 2, {Frame(8, 9)})}});
    CEffectData d;
    EXPECT_EQ(d.Load("c.eff", "a.eff"), -1);
    EXPECT_EQ(d.Load("c.eff", "a2.eff"), 1);
    EXPECT_TRUE(d.HasAlphaFrames());
}

TEST(EffectFrame, QuadsOnlyForFramesTheFileHolds)
{
    TempArchive archive({{"sparkred.eff", writers::MakeRingEff(2, 16, 0xFFE0)}});
    CEffectData d;
    ASSERT_EQ(d.Load("data\\sparkred.eff", nullptr), 1);
    // Table 19 holds 3 quads; the file has 2 frames.
    for (int n = 0; n < CEffectData::kTableCapacity[18]; ++n) d.CreateQuad(d.GetSlot(18, n), n);
    // Slot 2 exists but stays empty because the file's frames are 0 and 1; slot 3 lies past the
    // table's capacity.
    EXPECT_EQ(d.GetQuad(18, 2), nullptr);
    EXPECT_EQ(d.GetSlot(18, 3), nullptr);
    EXPECT_EQ(d.GetSlot(25, 0), nullptr);
    d.CreateQuad(nullptr, 0);
    // Zero means no texture, and it is also the answer for an index out of range.
    EXPECT_EQ(d.GetTextureHandle(30), 0);
    EXPECT_EQ(d.GetTextureHandle(-1), 0);
}

TEST(EffectFrame, EachFrameBecomesOneQuadReleasedWithTheData)
{
    TempArchive archive({{"gihap.eff", writers::MakeRingEff(20, 32, 0xF800)}});
    CWnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Zarn", "Zarn", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
    CGameScreen screen(&frame, "Software\\Pelmora\\Zarn");  // publishes the display
    CDisplay* display = g_pDisplay;
    if (display == nullptr || !display->IsReady()) GTEST_SKIP() << "the display does not start in this build";
    std::vector<int> handles;
    {
        CEffectData d;
        ASSERT_EQ(d.Load("data\\gihap.eff", nullptr), 1);
        for (int n = 0; n < CEffectData::kTableCapacity[0]; ++n) d.CreateQuad(d.GetSlot(0, n), n);
        // The quads are checked after the frame data is gone, so they must not depend on it.
        d.FreeFrames();
        for (int n = 0; n < 20; ++n) {
            ASSERT_NE(d.GetQuad(0, n), nullptr) << n;
            EXPECT_EQ(d.GetQuad(0, n)->m_bBlend, 0);
            EXPECT_EQ(d.GetQuad(0, n)->m_nIntensity, 255);
            // The handles are copied out because they are looked up again once the data is
            // destroyed, while the display still lives.
            handles.push_back(d.GetTextureHandle(n));
            EXPECT_NE(handles.back(), 0) << n;
            EXPECT_NE(display->GetTexture(handles.back()), nullptr) << n;
        }
        EXPECT_EQ(d.GetTextureHandle(20), 0);
        for (int t = 1; t < CEffectData::kTableCount; ++t) EXPECT_EQ(d.GetQuad(t, 0), nullptr) << t;
    }
    // Destroying the data released each quad's texture.
    for (int h : handles) EXPECT_EQ(display->GetTexture(h), nullptr) << h;
    frame.DestroyWindow();
}

}  // namespace
