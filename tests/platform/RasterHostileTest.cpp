// Hostile vertices: depths, rhws, texture coordinates and positions that are
// not finite or lie far outside their ranges draw one well-defined picture at
// every vector level, in order and queued; and a texture repeats exactly far
// from the origin, in the bilinear filter as in the point one.
#include "platform/Raster.h"
#include "tests/platform/RasterFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using platform::raster::State;
using platform::raster::Texture;
using platform::raster::Vertex;

constexpr int kW = 48, kH = 32;
using Frame = raster_test::Frame<kW, kH>;
using raster_test::Levels;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// How a list reaches the target: drawn at once, queued with deferred
// shading, or queued and shaded as it comes.
enum class Path { kDirect, kQueued, kQueuedInOrder };
constexpr Path kPaths[] = {Path::kDirect, Path::kQueued, Path::kQueuedInOrder};

const char* NameOf(Path p)
{
    return p == Path::kDirect ? "direct" : p == Path::kQueued ? "queued" : "queued in order";
}

// The colours and depths a list leaves on the target.
struct Picture {
    std::vector<uint16_t> color, depth;
};

int Differing(const Picture& a, const Picture& b)
{
    int n = 0;
    for (size_t i = 0; i < a.color.size(); ++i)
        n += (a.color[i] != b.color[i]) + (a.depth[i] != b.depth[i]);
    return n;
}

uint16_t Packed(uint32_t argb)
{
    return platform::raster::Pack565((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

std::vector<uint32_t> Texels(int w, int h)
{
    std::vector<uint32_t> texels(size_t(w) * h);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = 0xFF000000u | uint32_t(i * 0x0F1A2B + 0x102030);
    return texels;
}

void DrawWith(Frame& f, const State& s, const Texture* tex, const std::vector<Vertex>& v, Path path, int level)
{
    platform::raster::SetVectorLevel(level);
    platform::raster::SetDeferredShading(path != Path::kQueuedInOrder);
    if (path == Path::kDirect) {
        platform::raster::DrawList(f.Make(true), s, tex, v.data(), int(v.size()));
    } else {
        platform::raster::Queue(f.Make(true), s, tex, v.data(), int(v.size()));
        platform::raster::Flush();
    }
    platform::raster::SetDeferredShading(true);
}

// A kind of drawing: its texture, filter, colours, dither and depth test.
struct Kind {
    const char* name;
    bool textured, linear, gouraud, dither;
    int zFunc;
};

Picture Draw(const Kind& k, const std::vector<Vertex>& v, Path path, int level)
{
    State s;
    s.cull = D3DCULL_NONE;
    s.zEnable = true;
    s.zFunc = k.zFunc;
    s.magLinear = s.minLinear = k.linear;
    s.dither = k.dither;
    Frame f;
    // Stored depths at both ends of the range and between, so that the test decides pixels.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            f.depth[size_t(y) * kW + x] = x % 3 == 0 ? 0xFFFF : x % 3 == 1 ? 0 : uint16_t(y * 2000 + x * 7);
    const std::vector<uint32_t> texels = Texels(5, 3);
    const Texture tex{texels.data(), 5, 3};
    DrawWith(f, s, k.textured ? &tex : nullptr, v, path, level);
    return {f.color, f.depth};
}

// A quad (six vertices of one depth and rhw) and a triangle across it whose
// depths, rhws and texture coordinates differ from vertex to vertex.
std::vector<Vertex> Scene(bool gouraud)
{
    const uint32_t flat = 0xFFC08040u;
    const uint32_t a = gouraud ? 0xFF20E040u : flat, b = gouraud ? 0xFFF02010u : flat, c = gouraud ? 0x80408CF0u : flat;
    const Vertex tl{20, 12, 0.5f, 1, flat, 0, 0, -0.5f}, tr{44, 12, 0.5f, 1, flat, 0, 2, -0.5f};
    const Vertex bl{20, 30, 0.5f, 1, flat, 0, 0, 1}, br{44, 30, 0.5f, 1, flat, 0, 2, 1};
    return {tl,
            tr,
            bl,
            tr,
            br,
            bl,
            Vertex{2, 1, 0.2f, 0.5f, a, 0, -0.3f, 0.1f},
            Vertex{46, 6, 0.6f, 1, b, 0, 1.4f, 0.2f},
            Vertex{9, 31, 0.9f, 2, c, 0, 0.2f, 1.7f}};
}

enum class Attribute { kZ, kRhw, kU, kV, kX };

// The vertices a case makes hostile: the first of the quad and of the
// triangle, or all.
bool Chosen(size_t i, bool all) { return all || i == 0 || i == 6; }

float& Field(Vertex& v, Attribute a)
{
    switch (a) {
    case Attribute::kZ:
        return v.z;
    case Attribute::kRhw:
        return v.rhw;
    case Attribute::kU:
        return v.u;
    case Attribute::kV:
        return v.v;
    default:
        return v.x;
    }
}

const char* NameOf(Attribute a)
{
    const char* names[] = {"z", "rhw", "u", "v", "x"};
    return names[static_cast<int>(a)];
}

// What the rasterizer reads a value as: NaN as 0, an infinity as the largest
// float of its sign, anything else as it is.
float Tame(float x)
{
    if (std::isnan(x))
        return 0.0f;
    return std::isinf(x) ? std::copysign(FLT_MAX, x) : x;
}

// The list that must draw the same picture as the hostile one: the same
// depth at every vertex clamped into the range, the same rhw at every vertex
// read as 1 (an affine mapping, whatever it is), triangles with a position
// the rasterizer refuses left out, and otherwise each value as Tame reads it.
std::vector<Vertex> Equivalent(std::vector<Vertex> v, Attribute a, float value, bool all)
{
    if (a == Attribute::kX && (!std::isfinite(value) || std::fabs(value) > 1e6f)) {
        // No quad is left: the triangles with a chosen vertex go, the others stay.
        std::vector<Vertex> kept;
        for (size_t i = 0; i < v.size(); i += 3)
            if (!Chosen(i, all) && !Chosen(i + 1, all) && !Chosen(i + 2, all))
                kept.insert(kept.end(), v.begin() + i, v.begin() + i + 3);
        return kept;
    }
    for (size_t i = 0; i < v.size(); ++i) {
        if (!Chosen(i, all))
            continue;
        if (all && a == Attribute::kZ)
            Field(v[i], a) = std::clamp(Tame(value), 0.0f, 1.0f);
        else if (all && a == Attribute::kRhw)
            Field(v[i], a) = 1.0f;
        else
            Field(v[i], a) = Tame(value);
    }
    return v;
}

// A table of hostile values on the first vertex of each primitive, or on
// every vertex: at every level and on every path the picture is the one of
// the first level drawn at once, which is the one of the equivalent list.
TEST(RasterHostile, NonFiniteAndOutOfRangeVerticesDrawOneWellDefinedPicture)
{
    const float values[] = {kNaN, kInf, -kInf, -1.0f, 2.0f, 1e30f, -1e30f, 0.0f};
    const Attribute attributes[] = {Attribute::kZ, Attribute::kRhw, Attribute::kU, Attribute::kV, Attribute::kX};
    const Kind kinds[] = {{"flat, LESSEQUAL", false, false, false, false, D3DCMP_LESSEQUAL},
                          {"point texture, gouraud, LESSEQUAL", true, false, true, false, D3DCMP_LESSEQUAL},
                          {"bilinear texture, modulated, dithered, LESSEQUAL", true, true, false, true,
                           D3DCMP_LESSEQUAL},
                          {"bilinear texture, gouraud, GREATEREQUAL", true, true, true, false, D3DCMP_GREATEREQUAL}};
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    for (const Kind& k : kinds)
        for (const Attribute a : attributes)
            for (const float value : values)
                for (const bool all : {false, true}) {
                    std::vector<Vertex> hostile = Scene(k.gouraud);
                    for (size_t i = 0; i < hostile.size(); ++i)
                        if (Chosen(i, all))
                            Field(hostile[i], a) = value;
                    const std::string name = std::string(NameOf(a)) + " = " + testing::PrintToString(value) +
                                             (all ? " on every vertex, " : " on the first vertices, ") + k.name;
                    const Picture first = Draw(k, hostile, Path::kDirect, levels[0]);
                    EXPECT_EQ(Differing(first, Draw(k, Equivalent(hostile, a, value, all), Path::kDirect, levels[0])),
                              0)
                        << name << ": not the equivalent list's picture";
                    for (const int level : levels)
                        for (const Path path : kPaths)
                            EXPECT_EQ(Differing(Draw(k, hostile, path, level), first), 0)
                                << name << ", " << NameOf(path) << ", level " << level;
                }
    platform::raster::SetVectorLevel(2);
}

// A quad a texel a pixel whose coordinates start far from 0, by whole
// repeats of the texture, shows texel (i, j) on its pixel (i, j), as at 0:
// in the point and the bilinear filter, with sides of powers of two and not,
// at every level, drawn at once and queued. The wide rows stretch the quad
// far past the target on either side, over more texels than the bilinear
// filter's window (32768 texels from its middle), near 0 and far from it.
TEST(RasterHostile, FarOffCoordinatesRepeatTheTextureExactly)
{
    struct Case {
        const char* name;
        float u, v;
        bool wideU, wideV;
    };
    const Case cases[] = {{"u, v at 8192", 8192, 8192, false, false},
                          {"u, v at 11000", 11000, 11000, false, false},
                          {"u at 65536", 65536, 0, false, false},
                          {"v at -65536", 0, -65536, false, false},
                          {"u, v at 65536", 65536, 65536, false, false},
                          {"u, v at -65536", -65536, -65536, false, false},
                          {"wide on u across 0", 0, 0, true, false},
                          {"wide on v across 0", 0, 0, false, true},
                          {"wide on u and v across 0", 0, 0, true, true},
                          {"wide on u about 10000", 10000, 0, true, false},
                          {"wide on u and v about -10000", -10000, -10000, true, true}};
    const int sizes[][2] = {{4, 4}, {3, 5}, {5, 3}, {16, 16}};
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    for (const auto& [tw, th] : sizes) {
        const std::vector<uint32_t> texels = Texels(tw, th);
        const Texture tex{texels.data(), tw, th};
        // Repeats past either side of the one at the target: 38400 texels or more.
        const int repeatsU = (38400 + tw - 1) / tw, repeatsV = (38400 + th - 1) / th;
        for (const Case& c : cases)
            for (const bool linear : {false, true})
                for (const Path path : kPaths)
                    for (const int level : levels) {
                        State s;
                        s.cull = D3DCULL_NONE;
                        s.magLinear = s.minLinear = linear;
                        const int x = 5, y = 3;
                        const int ru = c.wideU ? repeatsU : 0, rv = c.wideV ? repeatsV : 0;
                        const std::vector<Vertex> v = raster_test::Quad(
                            float(x - ru * tw), float(y - rv * th), float(x + (ru + 1) * tw),
                            float(y + (rv + 1) * th), c.u - float(ru), c.v - float(rv), c.u + float(ru + 1),
                            c.v + float(rv + 1));
                        Frame f;
                        DrawWith(f, s, &tex, v, path, level);
                        // Every pixel the quad covers on the target.
                        const int left = c.wideU ? 0 : x, right = c.wideU ? kW : x + tw;
                        const int top = c.wideV ? 0 : y, bottom = c.wideV ? kH : y + th;
                        int wrong = 0;
                        for (int py = top; py < bottom; ++py)
                            for (int px = left; px < right; ++px) {
                                const int i = ((px - x) % tw + tw) % tw, j = ((py - y) % th + th) % th;
                                wrong += f.At(px, py) != Packed(texels[size_t(j) * tw + i]);
                            }
                        EXPECT_EQ(wrong, 0) << c.name << ", " << tw << " x " << th
                                            << (linear ? ", bilinear, " : ", point, ") << NameOf(path) << ", level "
                                            << level;
                        if (!c.wideU && !c.wideV) {
                            EXPECT_EQ(f.At(x - 1, y), 0x1234) << c.name;
                            EXPECT_EQ(f.At(x + tw, y + th - 1), 0x1234) << c.name;
                        }
                    }
    }
    platform::raster::SetVectorLevel(2);
}

// A quad in perspective (its rhw falls from the bottom to the top) over two
// repeats of the texture each way, moved by whole repeats on u, on v or on
// both, up to 2^22 of them: it draws its copy's picture at 0, bit for bit, in
// either filter, at every level, drawn at once and queued.
TEST(RasterHostile, APerspectiveQuadMovedByWholeRepeatsDrawsItsCopyAtZero)
{
    const float moves[] = {1, -1, 3, 1000, -4099, 65543, 1048576, -1048583, 4194304, -4194304};
    const int sizes[][2] = {{3, 5}, {5, 3}, {16, 16}};
    const std::vector<int> levels = Levels();
    if (levels.empty())
        GTEST_SKIP() << "no vector code";
    // Two repeats across from half a repeat in, on a trapezoid far and narrow
    // at the top: a half times a side that is not a power of two is no float
    // far from 0.
    const auto quad = [](float du, float dv) {
        const float u0 = du + 0.5f, u1 = du + 2.5f, v0 = dv + 0.5f, v1 = dv + 2.5f;
        const Vertex tl{12, 1, 0.5f, 0.25f, 0xFFFFFFFFu, 0, u0, v0}, tr{36, 1, 0.5f, 0.25f, 0xFFFFFFFFu, 0, u1, v0};
        const Vertex bl{1, 31, 0.5f, 1, 0xFFFFFFFFu, 0, u0, v1}, br{47, 31, 0.5f, 1, 0xFFFFFFFFu, 0, u1, v1};
        return std::vector<Vertex>{tl, tr, bl, tr, br, bl};
    };
    for (const auto& [tw, th] : sizes) {
        const std::vector<uint32_t> texels = Texels(tw, th);
        const Texture tex{texels.data(), tw, th};
        for (const bool linear : {false, true}) {
            State s;
            s.cull = D3DCULL_NONE;
            s.magLinear = s.minLinear = linear;
            for (const Path path : kPaths)
                for (const int level : levels) {
                    Frame copy;
                    DrawWith(copy, s, &tex, quad(0, 0), path, level);
                    for (const float move : moves)
                        for (const int axes : {1, 2, 3}) {
                            Frame moved;
                            DrawWith(moved, s, &tex, quad(axes & 1 ? move : 0, axes & 2 ? move : 0), path, level);
                            int differing = 0;
                            for (size_t i = 0; i < copy.color.size(); ++i)
                                differing += moved.color[i] != copy.color[i];
                            EXPECT_EQ(differing, 0)
                                << "moved by " << move << (axes == 1 ? " on u, " : axes == 2 ? " on v, " : " on both, ")
                                << tw << " x " << th << (linear ? ", bilinear, " : ", point, ") << NameOf(path)
                                << ", level " << level;
                        }
                }
        }
    }
    platform::raster::SetVectorLevel(2);
}

}  // namespace
