// Dither: with D3DRENDERSTATE_DITHERENABLE on, 8-bit colour goes down to the
// target's 5-6-5 bits through an ordered 4 x 4 pattern chosen by screen
// position, the same for any thread count and at every vector level.
#include "platform/DDraw.h"
#include "platform/DDrawSurface.h"
#include "platform/Raster.h"
#include "tests/platform/DeviceFixture.h"
#include "tests/platform/RasterFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using platform::raster::State;
using platform::raster::Texture;
using platform::raster::Vertex;

constexpr int kW = 160, kH = 72;
using Frame = raster_test::Frame<kW, kH>;
using raster_test::Levels;

// The ordered pattern's threshold at a screen position, 0..15.
int Threshold(int x, int y)
{
    static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return kBayer[y & 3][x & 3];
}

// An 8-bit colour dithered at (x, y): each channel raised by the threshold
// scaled to the bits it loses (saturating at 255), then cut to 5-6-5.
uint16_t Dithered(uint32_t argb, int x, int y)
{
    const int d = Threshold(x, y);
    const int r = std::min(255, int((argb >> 16) & 0xFF) + d / 2);
    const int g = std::min(255, int((argb >> 8) & 0xFF) + d / 4);
    const int b = std::min(255, int(argb & 0xFF) + d / 2);
    return platform::raster::Pack565(r, g, b);
}

std::vector<Vertex> Quad(float x0, float y0, float x1, float y1, uint32_t diffuse)
{
    return raster_test::Quad(x0, y0, x1, y1, 0, 0, 1, 1, diffuse, 0.5f);
}

// The gradient's colour of column x: a step of one every four columns, in
// each channel at its own pace, through every residue the cut drops.
uint32_t GradientAt(int x)
{
    const int k = x / 4;
    return 0xFF000000u | uint32_t(std::min(255, 7 * k) << 16) | uint32_t(std::min(255, 3 * k + 1) << 8) |
           uint32_t(std::min(255, 255 - 5 * k));
}

// A horizontal gradient, drawn by every kind of span: flat columns drawn in
// order and deferred, a texture of the gradient a texel a pixel (point and
// bilinear, deferred), and blends that give the source back. Each pixel is
// the pattern's, and each 4 x 4 block averages to the block's colour (to
// the 5-6-5 step) where the cut alone would fall short by up to a step.
TEST(RasterDither, AGradientHoldsThePatternAndItsAverageColour)
{
    enum Kind { kFlatInOrder, kFlatQueued, kPointTexture, kBilinearTexture, kBlendOneZero, kBlendSourceAlpha };
    struct Case {
        const char* name;
        Kind kind;
    };
    const Case cases[] = {{"flat columns in order", kFlatInOrder},
                          {"flat columns deferred", kFlatQueued},
                          {"point texture", kPointTexture},
                          {"bilinear texture", kBilinearTexture},
                          {"blend ONE, ZERO", kBlendOneZero},
                          {"blend SRCALPHA, INVSRCALPHA", kBlendSourceAlpha}};
    const int x0 = 3, y0 = 5, width = 148, height = 40;  // not at the pattern's phase
    std::vector<uint32_t> texels(width);
    for (int i = 0; i < width; ++i)
        texels[size_t(i)] = GradientAt(x0 + i);
    const Texture tex{texels.data(), width, 1};
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    for (const Case& c : cases)
        for (const int level : levels) {
            platform::raster::SetVectorLevel(level);
            State s;
            s.cull = D3DCULL_NONE;
            s.dither = true;
            s.zEnable = true;
            s.blend = c.kind == kBlendOneZero || c.kind == kBlendSourceAlpha;
            if (c.kind == kBlendSourceAlpha) {
                s.srcBlend = D3DBLEND_SRCALPHA;
                s.destBlend = D3DBLEND_INVSRCALPHA;
            }
            s.magLinear = s.minLinear = c.kind == kBilinearTexture;
            Frame f;
            if (c.kind == kPointTexture || c.kind == kBilinearTexture) {
                const std::vector<Vertex> v =
                    Quad(float(x0), float(y0), float(x0 + width), float(y0 + height), 0xFFFFFFFFu);
                platform::raster::Queue(f.Make(true), s, &tex, v.data(), int(v.size()));
            } else {
                // A quad a colour: columns 4k .. 4k + 3, cut to the gradient's ends.
                for (int x = x0, end; x < x0 + width; x = end) {
                    end = std::min((x / 4 + 1) * 4, x0 + width);
                    const std::vector<Vertex> v = Quad(float(x), float(y0), float(end), float(y0 + height), GradientAt(x));
                    if (c.kind == kFlatInOrder)
                        platform::raster::DrawList(f.Make(true), s, nullptr, v.data(), int(v.size()));
                    else
                        platform::raster::Queue(f.Make(true), s, nullptr, v.data(), int(v.size()));
                }
            }
            platform::raster::Flush();
            int wrong = 0;
            for (int y = y0; y < y0 + height; ++y)
                for (int x = x0; x < x0 + width; ++x)
                    wrong += f.At(x, y) != Dithered(GradientAt(x), x, y);
            EXPECT_EQ(wrong, 0) << c.name << ", level " << level;
            // Whole blocks of the pattern, each of one colour.
            for (int bx = 4; bx + 4 <= x0 + width; bx += 4)
                for (int by = 8; by + 4 <= y0 + height; by += 4) {
                    const uint32_t colour = GradientAt(bx);
                    int sum[3] = {};
                    for (int y = by; y < by + 4; ++y)
                        for (int x = bx; x < bx + 4; ++x) {
                            const uint16_t p = f.At(x, y);
                            sum[0] += p >> 11;
                            sum[1] += (p >> 5) & 0x3F;
                            sum[2] += p & 0x1F;
                        }
                    // The mean of the cut channel times its step is the 8-bit value.
                    const int r = int((colour >> 16) & 0xFF), g = int((colour >> 8) & 0xFF), b = int(colour & 0xFF);
                    if (r <= 248) {
                        EXPECT_EQ(sum[0] * 8, r * 16) << c.name << ", block " << bx << ", " << by;
                    }
                    if (g <= 252) {
                        EXPECT_EQ(sum[1] * 4, g * 16) << c.name << ", block " << bx << ", " << by;
                    }
                    if (b <= 248) {
                        EXPECT_EQ(sum[2] * 8, b * 16) << c.name << ", block " << bx << ", " << by;
                    }
                }
        }
    platform::raster::SetVectorLevel(2);
}

// A frame of overlapping gouraud, textured and blended triangles with
// dither on is the same to the bit for one thread and eight, at each vector
// level, and so is the frame with dither off, which differs from it.
TEST(RasterDither, TheFrameIsTheSameForEveryThreadCountAndLevel)
{
    uint32_t seed = 11;
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    auto unit = [&] { return float(next() >> 8) / 16777216.0f; };
    std::vector<uint32_t> texels(32 * 16);
    for (uint32_t& t : texels)
        t = next() | 0xFF000000u;
    const Texture tex{texels.data(), 32, 16};
    struct Draw {
        State state;
        bool textured;
        std::vector<Vertex> v;
    };
    std::vector<Draw> draws;
    for (int k = 0; k < 60; ++k) {
        Draw d;
        d.state.cull = D3DCULL_NONE;
        d.state.zEnable = true;
        d.state.magLinear = d.state.minLinear = k % 3 != 0;
        d.state.blend = k % 5 == 4;
        d.state.srcBlend = D3DBLEND_SRCALPHA;
        d.state.destBlend = D3DBLEND_INVSRCALPHA;
        d.textured = k % 4 != 1;
        for (int i = 0; i < 3; ++i)
            d.v.push_back(Vertex{unit() * kW * 1.2f - 10, unit() * kH * 1.2f - 6, unit(), 0.5f + unit(),
                                 next() | (k % 5 == 4 ? 0x80000000u : 0xFF000000u), 0, unit() * 3 - 1, unit() * 3 - 1});
        draws.push_back(d);
    }
    auto frame = [&](bool dither, int threads) {
        platform::raster::SetThreads(threads);
        Frame f;
        for (Draw d : draws) {
            d.state.dither = dither;
            platform::raster::Queue(f.Make(true), d.state, d.textured ? &tex : nullptr, d.v.data(), int(d.v.size()));
        }
        platform::raster::Flush();
        return f.color;
    };
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    platform::raster::SetVectorLevel(0);
    const std::vector<uint16_t> first = frame(true, 1), plain = frame(false, 1);
    EXPECT_NE(first, plain);
    for (const int level : levels) {
        platform::raster::SetVectorLevel(level);
        for (const int threads : {1, 8}) {
            EXPECT_EQ(frame(true, threads), first) << "level " << level << ", " << threads << " threads";
            EXPECT_EQ(frame(false, threads), plain) << "level " << level << ", " << threads << " threads";
        }
    }
    platform::raster::SetThreads(0);
    platform::raster::SetVectorLevel(2);
}

// Through the device: the render state reads back as set (off by default),
// and a pre-transformed gradient drawn with it on is the pattern's, with it
// off the plain cut's.
TEST(RasterDither, TheDevicesRenderStateTurnsItOn)
{
    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    IDirectDrawSurface4* target = nullptr;
    IDirect3DDevice3* device = nullptr;
    ASSERT_NO_FATAL_FAILURE(device_test::OpenTarget(kW, kH, &dd, &d3d, &target));
    ASSERT_EQ(d3d->CreateDevice(device_test::FirstDevice(), target, &device, nullptr), DD_OK);
    DWORD value = 0xDEAD;
    ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_DITHERENABLE, &value), DD_OK);
    EXPECT_EQ(value, DWORD(FALSE));
    for (const bool on : {true, false}) {
        ASSERT_EQ(device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, on ? TRUE : FALSE), DD_OK);
        ASSERT_EQ(device->GetRenderState(D3DRENDERSTATE_DITHERENABLE, &value), DD_OK);
        EXPECT_EQ(value, DWORD(on ? TRUE : FALSE));
        device->BeginScene();
        for (int x = 0; x < kW; x += 4) {
            const uint32_t c = GradientAt(x);
            D3DTLVERTEX v[6];
            const float xs[6] = {float(x), float(x + 4), float(x), float(x + 4), float(x + 4), float(x)};
            const float ys[6] = {0, 0, float(kH), 0, float(kH), float(kH)};
            for (int i = 0; i < 6; ++i)
                v[i] = D3DTLVERTEX{xs[i], ys[i], 0, 1, c, 0, 0, 0};
            ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, 0), DD_OK);
        }
        device->EndScene();
        int pitch = 0;
        const uint16_t* pixels = platform::ddraw::SurfacePixels(target, &pitch, nullptr, nullptr);
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t c = GradientAt(x);
                const uint16_t plain = platform::raster::Pack565((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
                wrong += pixels[y * (pitch / 2) + x] != (on ? Dithered(c, x, y) : plain);
            }
        EXPECT_EQ(wrong, 0) << (on ? "on" : "off");
    }
    device->Release();
    target->Release();
    d3d->Release();
    dd->Release();
}

}  // namespace
