// The vector forms of the translucent and keyed span loops give the scalar
// form's pixels: every width around the vector sizes, every 2-byte alignment
// of source and destination, keys anywhere, and whole blits clipped on every side.
#include "client/gfx/Blit.h"
#include "client/gfx/BlitSpans.h"
#include "client/gfx/RenderFramework.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace spritetest;

namespace {

using blit::SimdLevel;
using blit::SpanFns;

// Both test files define a type of this name; each sits in an unnamed namespace, so they stay
// apart even when linked into one program.
struct Form {
    // Also becomes the test's suffix, where the test library accepts only letters, digits and
    // underscores, and no duplicates.
    const char* name;
    SimdLevel level;
};

// A case prints as its name in the test list and in a failure.
void PrintTo(const Form& c, std::ostream* os) { *os << c.name; }

class SpanForms : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override
    {
        // A refused level shows as a different return value. The skip leaves SetUp at once, but
        // TearDown still runs and puts the best level back.
        if (blit::UseSimdLevel(GetParam().level) != GetParam().level)
            GTEST_SKIP() << "this processor lacks " << GetParam().name;
        // The request above was only a probe. The span tests call a table taken from Vector()
        // directly, and the blit test selects its own levels.
        blit::UseSimdLevel(blit::BestSimdLevel());
    }
    void TearDown() override { blit::UseSimdLevel(blit::BestSimdLevel()); }
    const SpanFns& Vector() const
    {
        // Reads the table by name, whatever level is active. SSE2 takes the default branch, so a
        // level added to the suite needs its own case here, or it would test the SSE2 loops again.
        switch (GetParam().level) {
        case SimdLevel::Avx512: return blit::kAvx512Spans;
        case SimdLevel::Avx2: return blit::kAvx2Spans;
        default: return blit::kSse2Spans;
        }
    }
};

// Random pixels with the keys of both formats and the shadow key mixed in.
std::vector<uint16_t> Pixels(std::mt19937& rng, size_t n)
{
    // Purely random 16-bit values would hit a given key about once in 65536 pixels. Drawing a
    // quarter of the pixels from these seven makes each turn up about once in 28.
    static const uint16_t special[] = {0xF81F, 0x07E0, 0x7C1F, 0x03E0, kShadowKey, 0x0000, 0xFFFF};
    std::vector<uint16_t> v(n);
    for (auto& p : v) p = rng() % 4 == 0 ? special[rng() % 7] : uint16_t(rng());
    return v;
}

// Runs one span loop of both forms on equal buffers at byte offsets, and
// compares the whole destination buffer (nothing written outside the span).
template <class Call>
void CompareForms(const SpanFns& vec, Call call, const char* what)
{
    // The fixed seed restarts for each call, so every loop sees the same pixels and a failure
    // repeats.
    std::mt19937 rng(7);
    // Buffers hold 70 + 40 = 110 pixels. The furthest span starts at pixel 31 and ends before 101,
    // which leaves at least 9 pixels behind it to show a stray write.
    constexpr int kMaxWidth = 70;
    for (int width = 0; width <= kMaxWidth; ++width)
        for (int so = 0; so < 32; ++so)
            for (int dof = 0; dof < 32; ++dof) {
                // Keeps 341 of the 1024 offset pairs for widths over 40; each source and each
                // target offset still occurs.
                if ((so + dof) % 3 != 0 && width > 40) continue;  // fewer alignments for the long spans
                const std::vector<uint16_t> src = Pixels(rng, kMaxWidth + 40);
                // Both targets start equal because these loops may mix in what is already there.
                std::vector<uint16_t> a = Pixels(rng, kMaxWidth + 40), b = a;
                const BYTE* s = reinterpret_cast<const BYTE*>(src.data()) + 2 * so;
                call(blit::kScalarSpans, reinterpret_cast<BYTE*>(a.data()) + 2 * dof, s, width);
                call(vec, reinterpret_cast<BYTE*>(b.data()) + 2 * dof, s, width);
                ASSERT_EQ(a, b) << what << " width " << width << " source at " << so << " target at " << dof;
            }
}

TEST_P(SpanForms, KeyedStripsGiveTheScalarPixels)
{
    for (uint16_t k : {uint16_t(0xF81F), uint16_t(0x7C1F)}) {
        // Keys go in pairs, 0xF81F with 0x07E0 and 0x7C1F with 0x03E0; all four are among the
        // values Pixels mixes in.
        const uint16_t k2 = k == 0xF81F ? 0x07E0 : 0x03E0;
        CompareForms(
            Vector(), [&](const SpanFns& f, BYTE* d, const BYTE* s, int n) { f.strip(d, s, n, k, k2); }, "strip");
        CompareForms(
            Vector(), [&](const SpanFns& f, BYTE* d, const BYTE* s, int n) { f.stripHalf(d, s, n, k, k2); },
            "strip half");
    }
}

TEST_P(SpanForms, TranslucentRunsGiveTheScalarPixels)
{
    CompareForms(Vector(), [](const SpanFns& f, BYTE* d, const BYTE* s, int n) { f.half(d, s, n); }, "half");
    CompareForms(Vector(), [](const SpanFns& f, BYTE* d, const BYTE* s, int n) { f.shadow(d, s, n); }, "shadow");
    CompareForms(
        Vector(), [](const SpanFns& f, BYTE* d, const BYTE* s, int n) { f.translucent(d, s, n); }, "translucent");
}

// Whole blits through the blitters' entry points, clipped at every side.
TEST_P(SpanForms, ClippedBlitsGiveTheScalarPicture)
{
    std::mt19937 rng(11);
    g_nPixelFormat = 565;
    // Lies inside the 800 by 600 canvas on all sides, so a pixel drawn past the clip still lands
    // where the comparison sees it.
    SetBlitClipRect(3, 5, 797, 590);
    for (int w : {1, 7, 8, 9, 15, 16, 17, 33, 101}) {
        writers::Picture pic(w, 13);
        pic.pixels = Pixels(rng, size_t(w) * 13);
        const writers::Bytes strip = writers::EncodeStrip(pic);
        const writers::Bytes rle = writers::EncodeRle(pic, 0xF81F);
        // At (40, 40) even the widest picture is uncut, while at (790, 100) a width of 16 would
        // reach 806 and is cut at 797.
        for (POINT at : {POINT{-5, -3}, POINT{1, 2}, POINT{40, 40}, POINT{800 - w / 2, 595}, POINT{790, 100}}) {
            Canvas expect, got;
            for (SimdLevel level : {SimdLevel::Scalar, GetParam().level}) {
                Canvas& c = level == SimdLevel::Scalar ? expect : got;
                // Both canvases need the same ground, since the translucent draws depend on the
                // target.
                c.Fill(0x5A5A);
                blit::UseSimdLevel(level);
                // The six draws overlap on one canvas, so later ones work on the results of
                // earlier ones; their order must be the same for both levels.
                BltStrip(at.x, at.y, strip.data(), c.Target(), 0, 0);
                BltStripHalf(at.x + 7, at.y + 3, strip.data(), c.Target(), 0, 0);
                BltStripHalf(at.x + 2, at.y + 1, strip.data(), c.Target(), 0, 4);
                BltSpriteHalf(at.x + 1, at.y + 5, rle.data(), c.Target());
                BltSpriteShadow(at.x + 3, at.y - 2, rle.data(), c.Target());
                BltSpriteTranslucent(at.x - 1, at.y + 4, rle.data(), c.Target(), 0);
                EXPECT_TRUE(c.GuardsIntact());
            }
            for (int y = 0; y < 600; ++y)
                for (int x = 0; x < 800; ++x)
                    ASSERT_EQ(expect.At(x, y), got.At(x, y))
                        << "width " << w << " at " << at.x << "," << at.y << ": pixel " << x << "," << y;
        }
    }
    // The clip rectangle is shared by the whole process, so the full canvas is put back for later
    // tests.
    SetBlitClipRect(0, 0, 800, 600);
}

// Scalar is not listed because it is the reference the others are compared with.
INSTANTIATE_TEST_SUITE_P(Forms, SpanForms,
                         ::testing::Values(Form{"SSE2", SimdLevel::Sse2}, Form{"AVX2", SimdLevel::Avx2},
                                           Form{"AVX512", SimdLevel::Avx512}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SimdChoice, ALevelTheProcessorLacksFallsBackToTheBestItHas)
{
    EXPECT_EQ(blit::UseSimdLevel(SimdLevel::Scalar), SimdLevel::Scalar);
    // Compares addresses: the active table must be the scalar one itself, which holds only while
    // the level chosen just above is in force.
    EXPECT_EQ(&blit::Spans(), &blit::kScalarSpans);
    const SimdLevel best = blit::BestSimdLevel();
    // Holds on any processor: with AVX-512 the best level is the one asked for, and without it the
    // request falls back to the best.
    EXPECT_EQ(blit::UseSimdLevel(SimdLevel::Avx512), best);
    blit::UseSimdLevel(best);
}

}  // namespace
