// Texture addressing: coordinates outside 0..1 repeat the texture (the
// device's default, wrap), in the point and the bilinear filter alike, at
// every vector level.
#include "platform/Raster.h"
#include "tests/platform/RasterFrame.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using platform::raster::State;
using platform::raster::Texture;
using platform::raster::Vertex;

constexpr int kW = 64, kH = 48;
using Frame = raster_test::Frame<kW, kH>;
using raster_test::Levels;
using raster_test::Quad;

uint16_t Packed(uint32_t argb)
{
    return platform::raster::Pack565((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

// A texture drawn a texel a pixel over a quad: with coordinates 0..1 texel
// (i, j) lands on pixel (x + i, y + j), and with -1..2 the texture shows
// three times a side, whichever filter, drawn in order or queued, with sides
// of powers of two and not.
TEST(RasterAddress, CoordinatesOutsideTheTextureRepeatIt)
{
    struct Case {
        const char* name;
        float from, to;
        int times;
    };
    const Case cases[] = {{"0..1 once", 0.0f, 1.0f, 1}, {"-1..2 three times a side", -1.0f, 2.0f, 3}};
    const int sizes[][2] = {{4, 4}, {3, 5}};
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    for (const auto& [tw, th] : sizes) {
        for (const Case& c : cases)
            for (const bool linear : {false, true})
                for (const bool queued : {false, true})
                    for (const int level : levels) {
                        platform::raster::SetVectorLevel(level);
                        State s;
                        s.cull = D3DCULL_NONE;
                        s.magLinear = s.minLinear = linear;
                        std::vector<uint32_t> texels(size_t(tw) * th);
                        for (size_t i = 0; i < texels.size(); ++i)
                            texels[i] = 0xFF000000u | uint32_t(i * 0x0F1A2B + 0x102030);
                        const Texture tex{texels.data(), tw, th};
                        const int x = 5, y = 3, width = tw * c.times, height = th * c.times;
                        const std::vector<Vertex> v =
                            Quad(float(x), float(y), float(x + width), float(y + height), c.from, c.from, c.to, c.to);
                        Frame f;
                        if (queued) {
                            platform::raster::Queue(f.Make(), s, &tex, v.data(), int(v.size()));
                            platform::raster::Flush();
                        } else {
                            platform::raster::DrawList(f.Make(), s, &tex, v.data(), int(v.size()));
                        }
                        int wrong = 0;
                        for (int j = 0; j < height; ++j)
                            for (int i = 0; i < width; ++i)
                                wrong += f.At(x + i, y + j) != Packed(texels[size_t(j % th) * tw + i % tw]);
                        EXPECT_EQ(wrong, 0) << c.name << ", " << tw << " x " << th
                                            << (linear ? ", bilinear" : ", point") << (queued ? ", queued" : "")
                                            << ", level " << level;
                        EXPECT_EQ(f.At(x - 1, y), 0x1234) << c.name;
                        EXPECT_EQ(f.At(x + width, y + height - 1), 0x1234) << c.name;
                    }
    }
    platform::raster::SetVectorLevel(2);
}

// A bilinear sample half a texel past the texture's edge is half the texel
// at the edge and half the one at the opposite edge, across a side and down
// it, on a texture with texel pairs and on one a texel high.
TEST(RasterAddress, BilinearSamplesAtTheEdgeMixTheOppositeEdge)
{
    struct Case {
        const char* name;
        bool across;  // the sample leaves the left edge (else the top)
        int w, h;
    };
    const Case cases[] = {{"left edge, 4 x 4", true, 4, 4},
                          {"top edge, 4 x 4", false, 4, 4},
                          {"left edge, 4 x 1", true, 4, 1},
                          {"top edge, 1 x 4", false, 1, 4}};
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    for (const Case& c : cases) {
        // Black, but white along the last column (across) or the last row.
        std::vector<uint32_t> texels(size_t(c.w) * c.h, 0xFF000000u);
        for (int j = 0; j < c.h; ++j)
            for (int i = 0; i < c.w; ++i)
                if (c.across ? i == c.w - 1 : j == c.h - 1)
                    texels[size_t(j) * c.w + i] = 0xFFFFFFFFu;
        const Texture tex{texels.data(), c.w, c.h};
        for (const int level : levels) {
            platform::raster::SetVectorLevel(level);
            State s;
            s.cull = D3DCULL_NONE;
            s.magLinear = s.minLinear = true;
            // Two pixels a texel along the sampled side, starting a quarter
            // texel before the edge: the first pixel's centre is on the edge.
            const int x = 4, y = 2;
            const int along = 2 * (c.across ? c.w : c.h), other = c.across ? c.h : c.w;
            const int width = c.across ? along : other, height = c.across ? other : along;
            const float back = -1.0f / float(2 * (c.across ? c.w : c.h)) / 2.0f;
            const float u0 = c.across ? back : 0.0f, v0 = c.across ? 0.0f : back;
            const std::vector<Vertex> v = Quad(float(x), float(y), float(x + width), float(y + height), u0, v0,
                                               u0 + 1.0f, v0 + 1.0f);
            Frame f;
            platform::raster::DrawList(f.Make(), s, &tex, v.data(), int(v.size()));
            const uint16_t half = platform::raster::Pack565(127, 127, 127);
            for (int k = 0; k < other; ++k) {
                const int px = c.across ? x : x + k, py = c.across ? y + k : y;
                EXPECT_EQ(f.At(px, py), half) << c.name << ", level " << level << ", pixel " << k;
                // The next pixel is the edge's own texel, the last the opposite edge's.
                EXPECT_EQ(f.At(c.across ? px + 1 : px, c.across ? py : py + 1), 0) << c.name;
                EXPECT_EQ(f.At(c.across ? x + width - 1 : px, c.across ? py : y + height - 1), 0xFFFF) << c.name;
            }
        }
    }
    platform::raster::SetVectorLevel(2);
}

}  // namespace
