// The forms of the opaque run-length copy (the portable loop and the AVX-512
// masked one) draw the same bytes: every run length 0-70, runs around the
// vector sizes, rows of many runs, empty and transparent segments, clipped on
// each side, over a target of random pixels that must stay as they were
// around the runs. Fixture images are written here byte by byte from the
// format, and each is also drawn from a buffer that ends at an unreadable
// page, so that any read past the image faults.
#include "client/gfx/Blit.h"
#include "client/gfx/BlitSpans.h"
#include "tests/gfx/SpriteTestUtil.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace spritetest;
using blit::SimdLevel;

namespace {

// One segment as the format holds it: transparent pixels, then the run.
struct Seg {
    uint16_t skip;
    std::vector<uint16_t> run;
};
using Rows = std::vector<std::vector<Seg>>;

// int32 width, int32 height, then per row its segments: uint16 skip, uint16
// count, count pixels, uint16 more (0 after the row's last segment).
std::vector<uint8_t> RawImage(int32_t width, const Rows& rows)
{
    std::vector<uint8_t> b;
    auto put16 = [&](uint16_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    auto put32 = [&](int32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    };
    put32(width);
    put32(int32_t(rows.size()));
    for (const auto& row : rows)
        for (size_t i = 0; i < row.size(); ++i) {
            put16(row[i].skip);
            put16(uint16_t(row[i].run.size()));
            for (uint16_t p : row[i].run) put16(p);
            put16(i + 1 < row.size() ? 1 : 0);
        }
    return b;
}

// A run of n pixels, different in every row and column.
std::vector<uint16_t> Pixels(int row, int n)
{
    std::vector<uint16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(uint16_t(0x8001 + row * 331 + i * 7));
    return v;
}

// Rows with one run of every length 0 .. 70 (at varying offsets, with a
// second short run after it and a transparent tail), then rows of many runs.
Rows EveryLengthRows()
{
    Rows rows;
    for (int n = 0; n <= 70; ++n) {
        const int r = int(rows.size());
        rows.push_back({Seg{uint16_t(n % 5), Pixels(r, n)}, Seg{1, Pixels(r + 1000, (70 - n) % 9)}, Seg{3, {}}});
    }
    auto add = [&](std::vector<Seg> row) { rows.push_back(std::move(row)); };
    int r = int(rows.size());
    // Thirty one-pixel runs a column apart.
    std::vector<Seg> many;
    for (int i = 0; i < 30; ++i) many.push_back(Seg{1, Pixels(r, 1)});
    add(many);
    // Runs at the vector sizes' edges, touching (no transparent pixels between).
    r = int(rows.size());
    add({Seg{0, Pixels(r, 15)}, Seg{0, Pixels(r + 1, 16)}, Seg{0, Pixels(r + 2, 17)}, Seg{0, Pixels(r + 3, 31)},
         Seg{0, Pixels(r + 4, 32)}, Seg{0, Pixels(r + 5, 33)}});
    r = int(rows.size());
    add({Seg{2, Pixels(r, 64)}, Seg{0, Pixels(r + 1, 65)}, Seg{1, Pixels(r + 2, 8)}});
    // A wholly transparent row, one whose skip runs far past the edge, and
    // empty segments between runs.
    add({Seg{0, {}}});
    add({Seg{200, {}}});
    r = int(rows.size());
    add({Seg{5, {}}, Seg{0, Pixels(r, 3)}, Seg{0, {}}, Seg{4, Pixels(r + 1, 20)}, Seg{7, {}}, Seg{0, Pixels(r + 2, 1)}});
    // A full-width run of the widest row.
    add({Seg{0, Pixels(int(rows.size()), 160)}});
    return rows;
}

constexpr int kWidth = 160;

// Where each opaque pixel of the rows lands, drawn at (x, y) under the clip:
// the reference the portable form is held to.
void ModelDraw(const Rows& rows, int x, int y, const CBlitClipRect& clip, Canvas& c)
{
    for (size_t r = 0; r < rows.size(); ++r) {
        int col = 0;
        for (const Seg& s : rows[r]) {
            col += s.skip;
            for (uint16_t p : s.run) {
                const int tx = x + col, ty = y + int(r);
                if (tx >= clip.left && tx < clip.right && ty >= clip.top && ty < clip.bottom) c.At(tx, ty) = p;
                ++col;
            }
        }
    }
}

// The image's bytes at the very end of readable memory: the next byte is
// on a page that faults when touched.
class FencedImage {
public:
    explicit FencedImage(const std::vector<uint8_t>& bytes)
    {
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        m_dataPages = (bytes.size() + page - 1) / page;
        m_size = (m_dataPages + 1) * page;
        void* mem = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem == MAP_FAILED) return;
        m_base = static_cast<uint8_t*>(mem);
        mprotect(m_base + m_dataPages * page, page, PROT_NONE);
        m_image = m_base + m_dataPages * page - bytes.size();
        std::memcpy(m_image, bytes.data(), bytes.size());
    }
    ~FencedImage()
    {
        if (m_base) munmap(m_base, m_size);
    }
    FencedImage(const FencedImage&) = delete;
    FencedImage& operator=(const FencedImage&) = delete;
    const BYTE* Data() const { return m_image; }

private:
    uint8_t* m_base = nullptr;
    uint8_t* m_image = nullptr;
    size_t m_dataPages = 0, m_size = 0;
};

// A place's y that shows only the image's last three rows at the top.
constexpr int kLastThreeRows = -100000;

struct Place {
    const char* name;
    CBlitClipRect clip;
    int x, y;
};

const CBlitClipRect kFull = {0, 0, 800, 600};
const CBlitClipRect kBox = {150, 130, 230, 170};  // smaller than the image both ways

const Place kPlaces[] = {
    {"whole", kFull, 100, 100},
    {"whole at an odd column", kFull, 333, 7},
    {"cut at the left", kFull, -37, 50},
    {"cut at the right", kFull, 700, 50},
    {"cut at the top", kFull, 50, -29},
    {"cut at the bottom", kFull, 51, 600 - 41},
    {"cut on every side", kBox, 100, 100},
    {"only the last three rows", kFull, 10, kLastThreeRows},
    {"at the bottom right corner", kFull, 800 - 17, 600 - 5},
};

struct Form {
    const char* name;
    SimdLevel level;
};
void PrintTo(const Form& f, std::ostream* os) { *os << f.name; }

class RleCopyForms : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override
    {
        g_nPixelFormat = 565;
        if (blit::UseSimdLevel(GetParam().level) != GetParam().level)
            GTEST_SKIP() << "this processor lacks " << GetParam().name;
    }
    void TearDown() override
    {
        blit::UseSimdLevel(blit::BestSimdLevel());
        SetBlitClipRect(0, 0, 800, 600);
    }
};

// The canvases start from the same random pixels (a different set at each place).
void FillRandom(Canvas& c, uint32_t seed)
{
    static const std::vector<uint16_t> noise = [] {
        std::mt19937 rng(3);
        std::vector<uint16_t> v(size_t(Canvas::kWidth) * Canvas::kHeight + 4096);
        for (auto& p : v) p = uint16_t(rng());
        return v;
    }();
    const size_t start = (seed * 613) % 4096;
    for (int y = 0; y < Canvas::kHeight; ++y)
        std::memcpy(&c.At(0, y), &noise[start + size_t(y) * Canvas::kWidth], Canvas::kWidth * 2);
}

// Compares row by row; names the first pixel that differs.
void ExpectSame(Canvas& got, Canvas& want, const char* what, const char* place, const char* pair)
{
    for (int y = 0; y < Canvas::kHeight; ++y) {
        if (std::memcmp(&got.At(0, y), &want.At(0, y), Canvas::kWidth * 2) == 0) continue;
        for (int x = 0; x < Canvas::kWidth; ++x)
            ASSERT_EQ(got.At(x, y), want.At(x, y)) << what << ", " << place << ", " << pair << ": " << x << "," << y;
    }
}

// Draws the image at every place with the given form, and with the portable
// form; the portable one must match the model, and the form the portable one,
// over the whole canvas and its guards.
void CompareAtEveryPlace(const Rows& rows, int32_t width, SimdLevel level, const char* what)
{
    const std::vector<uint8_t> bytes = RawImage(width, rows);
    ASSERT_TRUE(ValidateRleImage(bytes.data(), bytes.size())) << what;
    const FencedImage image(bytes);
    ASSERT_NE(image.Data(), nullptr);
    uint32_t seed = 1;
    Canvas model, portable, form;
    for (Place p : kPlaces) {
        if (p.y == kLastThreeRows) p.y = 3 - int(rows.size());
        SetBlitClipRect(p.clip.left, p.clip.top, p.clip.right, p.clip.bottom);
        for (Canvas* c : {&model, &portable, &form}) FillRandom(*c, seed);
        ++seed;
        ModelDraw(rows, p.x, p.y, p.clip, model);
        blit::UseSimdLevel(SimdLevel::Scalar);
        BltRle(p.x, p.y, image.Data(), portable.Pixels(), Canvas::kPitch);
        blit::UseSimdLevel(level);
        BltRle(p.x, p.y, image.Data(), form.Pixels(), Canvas::kPitch);
        ASSERT_TRUE(portable.GuardsIntact()) << what << ", " << p.name;
        ASSERT_TRUE(form.GuardsIntact()) << what << ", " << p.name;
        ExpectSame(portable, model, what, p.name, "the portable form against the model");
        ExpectSame(form, portable, what, p.name, "the form against the portable one");
    }
}

TEST_P(RleCopyForms, EveryRunLengthAndPlaceGivesThePortablePixels)
{
    CompareAtEveryPlace(EveryLengthRows(), kWidth, GetParam().level, "every length");
}

// The row loops treat the first, the last and a lone row apart.
TEST_P(RleCopyForms, ImagesOfOneAndTwoRows)
{
    CompareAtEveryPlace(Rows{{Seg{3, Pixels(0, 40)}}}, 50, GetParam().level, "one row");
    CompareAtEveryPlace(Rows{{Seg{0, Pixels(0, 1)}}}, 1, GetParam().level, "one pixel");
    CompareAtEveryPlace(Rows{{Seg{1, Pixels(0, 17)}, Seg{2, Pixels(1, 5)}}, {Seg{0, {}}}}, 30, GetParam().level,
                        "a transparent last row");
    CompareAtEveryPlace(Rows{{Seg{0, {}}}, {Seg{0, Pixels(1, 33)}}}, 33, GetParam().level, "a transparent first row");
}

// Random images: runs of random lengths at random places, many to a row.
TEST_P(RleCopyForms, RandomImagesGiveThePortablePixels)
{
    std::mt19937 rng(5);
    for (int image = 0; image < 12; ++image) {
        const int width = 1 + int(rng() % 150), height = 1 + int(rng() % 90);
        Rows rows(size_t(height), std::vector<Seg>{});
        for (int r = 0; r < height; ++r) {
            int col = 0;
            for (;;) {
                const int skip = rng() % 3 == 0 ? 0 : int(rng() % 8);
                if (col + skip >= width) break;
                const int n = 1 + int(rng() % std::min(70, width - col - skip));
                rows[size_t(r)].push_back(Seg{uint16_t(skip), Pixels(r * 17 + col, n)});
                col += skip + n;
                if (rng() % 6 == 0) break;
            }
            if (rows[size_t(r)].empty()) rows[size_t(r)].push_back(Seg{uint16_t(rng() % 300), {}});
        }
        CompareAtEveryPlace(rows, width, GetParam().level, ("random image " + std::to_string(image)).c_str());
    }
}

TEST_P(RleCopyForms, AnImageOfNoRowsDrawsNothing)
{
    const std::vector<uint8_t> bytes = RawImage(10, {});
    ASSERT_TRUE(ValidateRleImage(bytes.data(), bytes.size()));
    const FencedImage image(bytes);
    Canvas c;
    BltRle(5, 5, image.Data(), c.Pixels(), Canvas::kPitch);
    EXPECT_EQ(c.CountNot(kBackground), 0);
    EXPECT_TRUE(c.GuardsIntact());
}

INSTANTIATE_TEST_SUITE_P(Forms, RleCopyForms,
                         ::testing::Values(Form{"SSE2", SimdLevel::Sse2}, Form{"AVX2", SimdLevel::Avx2},
                                           Form{"AVX512", SimdLevel::Avx512}),
                         [](const auto& info) { return std::string(info.param.name); });

// The choice itself: the widest form this processor has is the default, and
// AVX-512 brings its own run-length copy.
TEST(RleCopyChoice, EachLevelHasItsCopy)
{
    EXPECT_EQ(blit::kScalarSpans.rleCopy, blit::RleCopyRowsPortable);
    EXPECT_EQ(blit::kSse2Spans.rleCopy, blit::RleCopyRowsPortable);
    EXPECT_EQ(blit::kAvx2Spans.rleCopy, blit::RleCopyRowsPortable);
    EXPECT_EQ(blit::kAvx512Spans.rleCopy, blit::RleCopyRowsAvx512);
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl")) {
        EXPECT_EQ(blit::BestSimdLevel(), SimdLevel::Avx512);
    }
}

}  // namespace
