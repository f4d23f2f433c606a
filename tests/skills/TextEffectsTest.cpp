// Damage numbers, trails and balloons frame by frame: widths, texts, colours,
// rise and drop, life, and the balloon's line breaking.
#include "tests/skills/EffectFixture.h"

#include "client/shell/FrameState.h"
#include "client/text/TextLayer.h"

#include <climits>
#include <cstring>

using namespace effecttest;

namespace {

struct WidthCase {
    // 64 bits wide, because the magnitude of INT_MIN, 2147483648, does not fit an int.
    int64_t magnitude;
    int width;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const WidthCase& c, std::ostream* os) { *os << c.magnitude; }
class DamageWidths : public ::testing::TestWithParam<WidthCase> {};
// Each decade includes its upper end: 10 still has width 36 and 11 is the first with 44; 100 keeps
// 44. Above 10000000 the width stays at 92, however large the number is.
TEST_P(DamageWidths, GrowBy8PerDecadeUpTo92)
{
    EXPECT_EQ(DamageWidth(GetParam().magnitude), GetParam().width);
}
INSTANTIATE_TEST_SUITE_P(All, DamageWidths,
                         ::testing::Values(WidthCase{0, 36}, WidthCase{10, 36}, WidthCase{11, 44}, WidthCase{100, 44},
                                           WidthCase{1000, 52}, WidthCase{10000, 60}, WidthCase{100000, 68},
                                           WidthCase{1000000, 76}, WidthCase{10000000, 84},
                                           WidthCase{10000001, 92}, WidthCase{2147483648LL, 92}),
                         [](const auto& info) { return "M" + std::to_string(info.param.magnitude); });

// Puts a text layer of its own in the global g_pTextLayer for the length of a test.
class DamageNumbers : public EffectTest {
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        m_saved = g_pTextLayer;
        g_pTextLayer = &m_text;
    }
    void TearDown() override
    {
        // The old pointer goes back before m_text is destroyed with the fixture; otherwise the
        // global would point at a dead object.
        g_pTextLayer = m_saved;
        EffectTest::TearDown();
    }
    CTextLayer m_text{nullptr};
    CTextLayer* m_saved = nullptr;
};

// Negating INT_MIN overflows an int, so the magnitude has to be taken in 64 bits.
TEST_F(DamageNumbers, TheMostNegativeAmountHasItsMagnitudeWithoutOverflow)
{
    CDamageEffect d;
    d.Start(m_mgr.get(), 100, 200, INT_MIN, 0, nullptr);
    EXPECT_EQ(d.GetMagnitude(), 2147483648LL);
    EXPECT_EQ(d.GetWidth(), 92);
    // The text stays empty for the first frames, so it is drawn until something appears, for at
    // most 40 frames.
    for (int i = 0; i < 40 && !d.GetShownText()[0]; ++i)
        d.Draw(nullptr);
    EXPECT_STREQ(d.GetShownText(), "-2147483648");
}

TEST_F(DamageNumbers, ANumberShowsThenDropsAndEnds)
{
    CDamageEffect d;
    d.Start(m_mgr.get(), 100, 200, -15, 0, nullptr);
    EXPECT_EQ(d.GetRollLimit(), 1);
    int frames = 0, firstShown = -1;
    std::vector<int> drops;
    while (d.IsActive() && frames < 200) {
        d.Draw(nullptr);
        // frames is counted up only at the end of the loop, so a firstShown above 0 means that at
        // least one Draw passed without text.
        if (d.GetShownText()[0] && firstShown < 0)
            firstShown = frames;
        // Offsets are noted from the first shown frame on, and read after Draw has returned. That
        // is why entry 4, from the fifth shown frame, already holds 10.
        if (firstShown >= 0)
            drops.push_back(d.GetDropOffset());
        ++frames;
    }
    EXPECT_STREQ(d.GetShownText(), "-15");
    EXPECT_GT(firstShown, 0);
    // Five frames in place, then 10 pixels a frame until past the rise of 52.
    ASSERT_GE(drops.size(), 10u);
    EXPECT_EQ(std::vector<int>(drops.begin(), drops.begin() + 4), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(drops[4], 10);
    EXPECT_EQ(drops[5], 20);
    EXPECT_FALSE(d.IsActive());
}

// An amount of 0 stands for a miss. Its roll limit is 12 where a number has 1, and the drop offset
// must stay 0 on every frame, the last one included.
TEST_F(DamageNumbers, MissIsShownTwelveTimesWithoutDroppingThenEnds)
{
    CDamageEffect d;
    d.Start(m_mgr.get(), 100, 200, 0, 0, nullptr);
    EXPECT_EQ(d.GetRollLimit(), 12);
    int frames = 0;
    while (d.IsActive() && frames < 500) {
        d.Draw(nullptr);
        EXPECT_EQ(d.GetDropOffset(), 0);
        ++frames;
    }
    EXPECT_STREQ(d.GetShownText(), "miss");
    EXPECT_FALSE(d.IsActive());
    EXPECT_GT(frames, 20);
}

TEST_F(DamageNumbers, SkippedFramesStillAdvance)
{
    CDamageEffect a, b;
    a.Start(m_mgr.get(), 0, 0, -7, 0, nullptr);
    b.Start(m_mgr.get(), 0, 0, -7, 0, nullptr);
    int na = 0, nb = 0;
    while (a.IsActive() && na < 200) {
        a.Draw(nullptr);
        ++na;
    }
    // The flag is global, so it is cleared again after the loop; left set, it would change how
    // later tests draw.
    g_bSkipDraw = 1;
    while (b.IsActive() && nb < 200) {
        b.Draw(nullptr);
        ++nb;
    }
    g_bSkipDraw = 0;
    // Without drawing it never drops, so it ends by its roll counter alone.
    EXPECT_LT(nb, 200);
    // A count below 200 proves that the effect ended by itself and the loop did not just reach its
    // cap.
    EXPECT_LT(na, 200);
}

TEST_F(EffectTest, ATrailRunsFifteenStepsOfThreeFramesEvenToItsOwnPoint)
{
    CSpriteFrame frame;
    CTrailEffect t;
    // Start and target are the same point. The distance is zero, so the length has to come from
    // the step count: 15 x 3 = 45 frames, plus the one that ends it.
    t.Start(m_mgr.get(), 50, 50, 50, 50, &frame);
    int frames = 0;
    while (t.IsActive() && frames < 200) {
        t.Step(nullptr);
        ++frames;
    }
    // 45 frames with images; the 46th finds none and ends it.
    EXPECT_EQ(frames, 46);
}

TEST_F(EffectTest, ATrailsFirstImageEasesTowardsTheTarget)
{
    CSpriteFrame frame;
    CTrailEffect t;
    t.Start(m_mgr.get(), 0, 0, 80, 0, &frame);
    std::vector<int> xs;
    // Takes one sample every three frames, the length of one trail step, so neighbouring samples
    // belong to different steps and can be compared strictly.
    for (int f = 0; f < 45 && t.IsActive(); f += 3) {
        t.Step(nullptr);
        t.Step(nullptr);
        t.Step(nullptr);
        int x = 0, y = 0;
        t.GetPos(&x, &y);
        xs.push_back(x);
    }
    ASSERT_GE(xs.size(), 8u);
    EXPECT_EQ(xs[0], 0);
    for (size_t i = 1; i < 8; ++i)
        EXPECT_GT(xs[i], xs[i - 1]) << i;
    EXPECT_LE(xs[7], 80);
}

struct BreakCase {
    const char* name;
    std::string text;
    std::string line1, line2;
};
void PrintTo(const BreakCase& c, std::ostream* os) { *os << c.name; }
class BalloonLines : public ::testing::TestWithParam<BreakCase> {};
TEST_P(BalloonLines, BreakOnWholeCharacters)
{
    char l1[256], l2[256];
    // Both output buffers have the 256 bytes that the last argument names.
    BreakBalloonLines(GetParam().text.c_str(), l1, l2, 256);
    EXPECT_EQ(std::string(l1), GetParam().line1);
    EXPECT_EQ(std::string(l2), GetParam().line2);
}
std::string A(int n) { return std::string(size_t(n), 'a'); }
// Two-byte characters, a lead byte B0 and a trail byte A1 each; cutting between the two would
// leave half a character.
std::string H(int pairs) { std::string s; for (int i = 0; i < pairs; ++i) s += "\xB0\xA1"; return s; }
// Line one normally holds 34 bytes. In PairAt33StaysWhole a pair starts at byte 33, so the line
// grows to 35 bytes rather than split it, and two pairs remain for line two. In Seventy, 36 bytes
// remain after line one; line two keeps 26 of them and ends in "...". A lead byte without its
// trail byte is dropped.
INSTANTIATE_TEST_SUITE_P(
    All, BalloonLines,
    ::testing::Values(BreakCase{"Short33", A(33), A(33), ""},
                      BreakCase{"Forty", A(40), A(34), A(6)},
                      BreakCase{"PairAt33StaysWhole", A(33) + H(3), A(33) + H(1), H(2)},
                      BreakCase{"Seventy", A(70), A(34), A(26) + "..."},
                      BreakCase{"LoneLeadByteAtTheEndDropped", A(40) + "\xB0", A(34), A(6)},
                      BreakCase{"LoneLeadByteAtTheEndOfLineOne", A(33) + "\xB0", A(33), ""},
                      BreakCase{"ShortWithLoneLeadByte", A(5) + "\xB0", A(5), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EffectTest, ABalloonEndsAfter400FramesOrWhenItsCharacterGoes)
{
    CAniSprite set;
    CCharDef def;
    def.SetSpriteSet(&set);
    CCharObj* a = Char(1, 300, 300);
    a->m_pDef = &def;
    CTextBalloon b;
    const int saved = g_nFrameCount;
    b.Start(m_mgr.get(), a, "hello", 100);
    int frames = 0;
    while (b.IsActive() && frames < 1000) {
        b.Draw(nullptr);
        // The test moves the global frame counter itself, once for each Draw, and puts the old
        // value back at the end.
        ++g_nFrameCount;
        ++frames;
    }
    // The counter has advanced by 401 when the 402nd Draw ends the balloon.
    EXPECT_EQ(frames, 402);
    EXPECT_EQ(b.GetDepth(), 200);
    EXPECT_EQ(b.GetTextX(), 300 - 15);
    b.Start(m_mgr.get(), a, "again", 100);
    // The second balloon has only just started, so its end on the next Draw can come only from the
    // character being inactive.
    a->m_bActive = 0;
    b.Draw(nullptr);
    EXPECT_FALSE(b.IsActive());
    g_nFrameCount = saved;
}

}  // namespace
