// The rasterizer's spans, early Z and bands against the scalar reference, and
// the same picture for every number of threads.
#include "platform/Raster.h"
#include "tests/platform/RasterFrame.h"
#include "tests/platform/RasterReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using platform::raster::State;
using platform::raster::Target;
using platform::raster::Texture;
using platform::raster::Vertex;

constexpr int kW = 320, kH = 240;

struct Lcg {
    uint32_t s;
    uint32_t Next() { return s = s * 1664525u + 1013904223u; }
    float Unit() { return static_cast<float>(Next() >> 8) / 16777216.0f; }
    std::vector<uint32_t> Texels(size_t n)
    {
        std::vector<uint32_t> texels(n);
        for (uint32_t& t : texels)
            t = Next();
        return texels;
    }
};

// The test frame with a clip inside its edges.
struct Buffers : raster_test::Frame<kW, kH> {
    Target Make(bool z = true)
    {
        Target t = Frame::Make(z);
        t.clipLeft = 2;
        t.clipTop = 1;
        t.clipRight = kW - 3;
        t.clipBottom = kH - 2;
        return t;
    }
};

struct Draw {
    State state;
    int texture;  // -1: none
    bool z;
    std::vector<Vertex> v;
};

// A colony-like frame: a ground of perspective-mapped, lit, bilinear
// triangles, boxes over it in Z, alpha-tested and blended sprites, and the
// interface's flat quads at the end.
struct Scene {
    std::vector<std::vector<uint32_t>> texels;
    std::vector<Texture> textures;
    std::vector<Draw> draws;

    Scene()
    {
        Lcg r{7};
        for (int k = 0; k < 3; ++k) {
            const int w = k == 2 ? 16 : 64, h = k == 2 ? 16 : 32;
            std::vector<uint32_t> t(size_t(w) * h);
            for (uint32_t& c : t)
                c = (k == 1 ? (r.Next() & 0xFF000000u) : 0xFF000000u) | (r.Next() & 0x00FFFFFFu);
            texels.push_back(std::move(t));
            textures.push_back({texels.back().data(), w, h});
        }
        auto lit = [&r] { return 0xFF000000u | (r.Next() & 0x00FFFFFFu); };
        // The ground: a grid going into the distance (1/w falls with the rows).
        State ground;
        ground.zEnable = true;
        ground.magLinear = ground.minLinear = true;
        ground.cull = D3DCULL_NONE;
        Draw g{ground, 0, true, {}};
        auto point = [&](int i, int j) {
            const float depth = 1.0f + j * 0.6f;
            const float x = kW / 2 + (i - 6) * 60 / depth, y = 20 + 200 / depth;
            return Vertex{x, kH - y, 0.3f + j * 0.05f, 1 / depth, lit(), 0, i * 0.37f, j * 0.53f};
        };
        for (int j = 0; j < 10; ++j)
            for (int i = 0; i < 12; ++i) {
                Vertex a = point(i, j), b = point(i + 1, j), c = point(i, j + 1), d = point(i + 1, j + 1);
                g.v.insert(g.v.end(), {a, b, c, b, d, c});
            }
        draws.push_back(g);
        // Boxes: random triangles of both windings in Z, textured or not.
        for (int k = 0; k < 40; ++k) {
            State s = ground;
            s.zFunc = k % 7 == 0 ? D3DCMP_LESS : D3DCMP_LESSEQUAL;
            s.cull = k % 3 == 0 ? D3DCULL_CCW : D3DCULL_NONE;
            s.magLinear = k % 4 != 3;
            s.minLinear = k % 5 != 4;
            Draw d{s, k % 6 == 5 ? -1 : k % 2, true, {}};
            const float cx = r.Unit() * kW, cy = r.Unit() * kH;
            const bool flat = k % 4 == 1;
            const uint32_t one = lit();
            for (int t = 0; t < 3; ++t)
                for (int n = 0; n < 3; ++n)
                    d.v.push_back(Vertex{cx + (r.Unit() - 0.5f) * 160, cy + (r.Unit() - 0.5f) * 120, r.Unit() * 0.8f,
                                         0.3f + r.Unit(), flat ? one : lit(), 0, r.Unit() * 2 - 0.5f,
                                         r.Unit() * 2 - 0.5f});
            draws.push_back(d);
        }
        // Sprites: alpha-tested, then blended without writing Z.
        for (int k = 0; k < 2; ++k) {
            State s;
            s.zEnable = true;
            s.zWrite = k == 0;
            s.alphaTest = k == 0;
            s.alphaFunc = D3DCMP_GREATER;
            s.alphaRef = 0x80;
            s.blend = k == 1;
            s.srcBlend = D3DBLEND_SRCALPHA;
            s.destBlend = D3DBLEND_INVSRCALPHA;
            s.magLinear = s.minLinear = true;
            s.cull = D3DCULL_NONE;
            Draw d{s, 1, true, {}};
            for (int n = 0; n < 8; ++n) {
                const float x = r.Unit() * kW, y = r.Unit() * kH, z = r.Unit() * 0.5f, w = 0.5f + r.Unit();
                const uint32_t c = lit();
                Vertex a{x, y, z, w, c, 0, 0, 0}, b{x + 50, y, z, w, c, 0, 1, 0}, e{x, y + 40, z, w, c, 0, 0, 1},
                    f{x + 50, y + 40, z, w, c, 0, 1, 1};
                d.v.insert(d.v.end(), {a, b, e, b, f, e});
            }
            draws.push_back(d);
        }
        // The interface: nearest quads at their texture's size, over everything.
        State ui;
        ui.blend = true;
        ui.srcBlend = D3DBLEND_ONE;
        ui.destBlend = D3DBLEND_ONE;
        Draw q{ui, 2, false, {}};
        for (int n = 0; n < 6; ++n) {
            const float x = float(n * 40 + 3), y = float(n * 30 + 5);
            const uint32_t c = n % 2 ? 0xFFFFFFFFu : 0xFF80C040u;
            Vertex a{x, y, 0, 1, c, 0, 0, 0}, b{x + 16, y, 0, 1, c, 0, 1, 0}, e{x, y + 16, 0, 1, c, 0, 0, 1},
                f{x + 16, y + 16, 0, 1, c, 0, 1, 1};
            q.v.insert(q.v.end(), {a, b, e, b, f, e});
        }
        draws.push_back(q);
    }
    const Texture* Tex(const Draw& d) const { return d.texture < 0 ? nullptr : &textures[size_t(d.texture)]; }
};

// The device's loop over a list, on the reference.
void ReferenceList(const Target& t, const State& s, const Texture* tex, const std::vector<Vertex>& v)
{
    for (size_t i = 0; i + 2 < v.size();) {
        long written = 0;
        if (i + 5 < v.size() && !s.magLinear && !s.minLinear && raster_reference::DrawQuad(t, s, tex, &v[i], &written)) {
            i += 6;
            continue;
        }
        raster_reference::DrawTriangle(t, s, tex, v[i], v[i + 1], v[i + 2]);
        i += 3;
    }
}

Buffers DrawQueued(const Scene& scene, int threads)
{
    platform::raster::SetThreads(threads);
    Buffers b;
    for (const Draw& d : scene.draws)
        platform::raster::Queue(b.Make(d.z), d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
    EXPECT_TRUE(platform::raster::HasQueued());
    platform::raster::Flush();
    EXPECT_FALSE(platform::raster::HasQueued());
    platform::raster::SetThreads(0);
    return b;
}

TEST(RasterTiles, FrameMatchesTheScalarRasterizerWithinOneStep)
{
    const Scene scene;
    Buffers ref, now;
    for (const Draw& d : scene.draws) {
        ReferenceList(ref.Make(d.z), d.state, scene.Tex(d), d.v);
        platform::raster::DrawList(now.Make(d.z), d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
    }
    const Buffers queued = DrawQueued(scene, 3);
    int differing = 0, untouched = 0;
    for (size_t i = 0; i < ref.color.size(); ++i) {
        const uint16_t a = ref.color[i], b = now.color[i];
        untouched += a == 0x1234;
        differing += a != b;
        ASSERT_LE(std::abs((a >> 11) - (b >> 11)), 1) << i;
        ASSERT_LE(std::abs(((a >> 5) & 63) - ((b >> 5) & 63)), 1) << i;
        ASSERT_LE(std::abs((a & 31) - (b & 31)), 1) << i;
    }
    EXPECT_EQ(ref.depth, now.depth);
    // The queue draws what the list does, to the bit.
    EXPECT_EQ(queued.color, now.color);
    EXPECT_EQ(queued.depth, now.depth);
    // The scene covers most of the target and the approximations stay rare.
    EXPECT_LT(untouched, kW * kH / 4);
    EXPECT_LT(differing, kW * kH / 50) << differing;
}

// A ground running from the viewer's feet to far away, its texture repeated
// past both edges (where the filter clamps) and lit by corner, and a wall seen
// edge-on: perspective from steep to mild. Every vector level draws it to the
// bit as the SSE2 code does.
TEST(RasterTiles, SteepGroundMatchesTheScalarRasterizerWithinOneStep)
{
    const Scene scene;
    const int best = std::max(platform::raster::SetVectorLevel(2), 0);
    std::vector<uint16_t> firstLevel[2];
    for (int combination = 0; combination < 2 * (best + 1); ++combination) {
        const bool lit = combination % 2 == 1;
        platform::raster::SetVectorLevel(combination / 2);
        State s;
        s.zEnable = true;
        s.magLinear = s.minLinear = true;
        s.cull = D3DCULL_NONE;
        std::vector<Vertex> v;
        auto point = [&](float i, float j) {
            const float depth = 1.0f + j * j * 40.0f;
            const uint32_t c = lit ? 0xFF000000u | (uint32_t(i * 97 + j * 131) * 0x010305u & 0x00FFFFFFu) : 0xFFFFFFFFu;
            return Vertex{kW / 2 + (i - 0.5f) * 900 / depth, kH - 10 - 220 * (1 - 1 / depth), 0.5f, 1 / depth, c, 0,
                          -0.3f + i * 1.6f, -0.2f + j * 3.4f};
        };
        for (int j = 0; j < 4; ++j) {
            const float a = j / 4.0f, b = (j + 1) / 4.0f;
            v.insert(v.end(), {point(0, a), point(1, a), point(0, b), point(1, a), point(1, b), point(0, b)});
        }
        // A wall seen edge-on: 1/w falls twenty-fold along each row.
        const uint32_t c = lit ? 0xFF40C080u : 0xFFFFFFFFu;
        const Vertex w0{4, 4, 0.2f, 1.0f, c, 0, -0.3f, -0.2f}, w1{250, 4, 0.2f, 0.05f, 0xFFFFFFFFu, 0, 1.3f, -0.2f},
            w2{4, 120, 0.2f, 1.0f, c, 0, -0.3f, 2.2f}, w3{250, 120, 0.2f, 0.05f, c, 0, 1.3f, 2.2f};
        v.insert(v.end(), {w0, w1, w2, w1, w3, w2});
        Buffers ref, now;
        ReferenceList(ref.Make(), s, &scene.textures[0], v);
        platform::raster::DrawList(now.Make(), s, &scene.textures[0], v.data(), int(v.size()));
        int drawn = 0, differing = 0;
        for (size_t i = 0; i < ref.color.size(); ++i) {
            const uint16_t a = ref.color[i], b = now.color[i];
            drawn += a != 0x1234;
            differing += a != b;
            ASSERT_LE(std::abs((a >> 11) - (b >> 11)), 1) << i;
            ASSERT_LE(std::abs(((a >> 5) & 63) - ((b >> 5) & 63)), 1) << i;
            ASSERT_LE(std::abs((a & 31) - (b & 31)), 1) << i;
        }
        EXPECT_EQ(ref.depth, now.depth);
        EXPECT_GT(drawn, kW * kH / 3);
        EXPECT_LT(differing, drawn / 50) << differing;
        if (combination < 2)
            firstLevel[lit] = now.color;
        else
            EXPECT_EQ(now.color, firstLevel[lit]) << "level " << combination / 2 << (lit ? ", lit" : "");
    }
    platform::raster::SetVectorLevel(best);
}

TEST(RasterTiles, EveryThreadCountDrawsTheSamePicture)
{
    const Scene scene;
    const Buffers one = DrawQueued(scene, 1);
    for (int threads : {2, 7}) {
        const Buffers many = DrawQueued(scene, threads);
        EXPECT_EQ(many.color, one.color) << threads;
        EXPECT_EQ(many.depth, one.depth) << threads;
    }
}

// Opaque triangles are shaded after their depth is settled: against drawing
// in order, on a fixture of equal depths (the later triangle wins under
// LESSEQUAL, the earlier under LESS), blends and alpha tests between opaque
// lists that read what those left, flat-lit textures, gouraud colour without
// a texture, nearest quads, a second target, a changed viewport, and clears of
// colour and depth queued between them.
TEST(RasterTiles, DeferredShadingDrawsWhatDrawingInOrderDoes)
{
    const Scene scene;
    Lcg r{11};
    std::vector<Draw> draws;
    auto tri = [&](Draw& d, float cx, float cy, float size, float z) {
        for (int n = 0; n < 3; ++n)
            d.v.push_back(Vertex{cx + (r.Unit() - 0.5f) * size, cy + (r.Unit() - 0.5f) * size, z, 0.4f + r.Unit(),
                                 0xFF000000u | (r.Next() & 0x00FFFFFFu), 0, r.Unit() * 2 - 0.5f, r.Unit() * 2 - 0.5f});
    };
    for (int k = 0; k < 24; ++k) {
        State s;
        s.zEnable = true;
        s.cull = D3DCULL_NONE;
        s.magLinear = k % 3 != 0;
        s.minLinear = k % 4 != 0;
        s.zFunc = k % 5 == 4 ? D3DCMP_LESS : D3DCMP_LESSEQUAL;
        s.zWrite = k % 7 != 6;
        const int kind = k % 6;  // 3: alpha test, 5: blend; the others opaque
        s.alphaTest = kind == 3;
        s.alphaFunc = D3DCMP_GREATEREQUAL;
        s.alphaRef = 0x40;
        s.blend = kind == 5;
        s.srcBlend = D3DBLEND_SRCALPHA;
        s.destBlend = D3DBLEND_INVSRCALPHA;
        Draw d{s, kind == 2 ? -1 : (kind == 3 ? 1 : k % 2), true, {}};
        // Ties: every list draws at one of three depths, so lists meet at equal ones.
        const float z = 0.25f * float(1 + k % 3);
        for (int t = 0; t < 6; ++t)
            tri(d, r.Unit() * kW, r.Unit() * kH, 40 + r.Unit() * 200, z);
        if (k % 4 == 1) {
            // One flat colour: the texels are modulated through a table.
            for (Vertex& v : d.v)
                v.diffuse = 0xFF8040C0u + uint32_t(k);
        }
        draws.push_back(d);
        if (k % 8 == 2) {
            // Opaque nearest quads at one depth with what is below.
            State q;
            q.zEnable = true;
            Draw d2{q, 2, true, {}};
            for (int n = 0; n < 4; ++n) {
                const float x = std::floor(r.Unit() * (kW - 40)), y = std::floor(r.Unit() * (kH - 40));
                const uint32_t c = 0xFFFFFFFFu;
                Vertex a{x, y, z, 1, c, 0, 0, 0}, b{x + 32, y, z, 1, c, 0, 2, 0}, e{x, y + 32, z, 1, c, 0, 0, 2},
                    f{x + 32, y + 32, z, 1, c, 0, 2, 2};
                d2.v.insert(d2.v.end(), {a, b, e, b, f, e});
            }
            draws.push_back(d2);
        }
    }
    // Depths running out of range on both sides (clamped), and rows wider
    // than a chunk, in between the other lists.
    {
        State s;
        s.zEnable = true;
        s.cull = D3DCULL_NONE;
        Draw d{s, 0, true, {}};
        for (int t = 0; t < 3; ++t) {
            const float x = 10.0f + 15 * t, y = 12.0f + 60 * t;
            d.v.insert(d.v.end(), {Vertex{x, y, -0.4f, 1, 0xFF8090A0u, 0, 0, 0},
                                   Vertex{x + 290, y + 20, 0.5f, 0.7f, 0xFF8090A0u, 0, 3, 0.5f},
                                   Vertex{x + 30, y + 70, 1.3f, 0.9f, 0xFF8090A0u, 0, 0.2f, 2}});
        }
        draws.insert(draws.begin() + 9, d);
    }
    // Two targets, drawn in turn, and a viewport cut on one of them.
    auto draw = [&](bool queued, bool deferred, int threads, Buffers* b, Buffers* other) {
        platform::raster::SetDeferredShading(deferred);
        platform::raster::SetThreads(threads);
        for (size_t k = 0; k < draws.size(); ++k) {
            const Draw& d = draws[k];
            Buffers* into = k % 5 == 3 ? other : b;
            Target t = into->Make(d.z);
            if (k % 9 == 4) {
                t.clipLeft = 37;
                t.clipRight = kW - 51;
                t.clipTop = 21;
            }
            if (queued)
                platform::raster::Queue(t, d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
            else
                platform::raster::DrawList(t, d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
            if (k % 11 == 7) {
                // Clears between the lists: a rectangle of colour over waiting
                // pixels, then one of depth (the depth buffer as the target).
                Target depthAsColor = into->Make();
                depthAsColor.color = into->depth.data();
                const bool color = k % 2 == 1;
                Target clearing = color ? into->Make() : depthAsColor;
                const uint16_t value = color ? 0x7BEF : 0x9000;
                const int l = 30 + int(k), tp = 20, rt = 200 + int(k), bt = 150;
                if (queued) {
                    platform::raster::QueueClear(clearing, l, tp, rt, bt, true, value, false, 0);
                } else {
                    for (int y = tp; y < bt; ++y)
                        std::fill_n(clearing.color + y * kW + l, rt - l, value);
                }
            }
        }
        platform::raster::Flush();
        platform::raster::SetThreads(0);
        platform::raster::SetDeferredShading(true);
    };
    Buffers inOrder, inOrder2;
    draw(false, false, 1, &inOrder, &inOrder2);
    int blended = 0;
    for (const Draw& d : draws)
        blended += d.state.blend || d.state.alphaTest;
    ASSERT_GT(blended, 4);
    for (const bool deferred : {false, true})
        for (const int threads : {1, 2, 7}) {
            Buffers b, b2;
            draw(true, deferred, threads, &b, &b2);
            EXPECT_EQ(b.color, inOrder.color) << deferred << " " << threads;
            EXPECT_EQ(b.depth, inOrder.depth) << deferred << " " << threads;
            EXPECT_EQ(b2.color, inOrder2.color) << deferred << " " << threads;
            EXPECT_EQ(b2.depth, inOrder2.depth) << deferred << " " << threads;
        }
}

// The depth pass of every vector level against the SSE2 code, to the bit,
// on rows whose last pixels the row's end leaves no room for a whole pass
// after, rows that end on a whole pass, and rows just short of the end: each
// drawn over a triangle whose depth crosses it, so some pixels pass and some
// do not.
TEST(RasterTiles, EveryVectorLevelRecordsRowsAtTheEndOfTheRowAlike)
{
    struct Case {
        const char* name;
        float right, top;  // the right corners' x, the top row's y
    };
    const Case cases[] = {
        {"rows cut by the right clip", kW + 9.0f, 3.5f},
        {"rows ending where the clip ends", kW - 3.0f, 60.5f},
        {"rows ending short of the clip", kW - 8.3f, 117.5f},
        {"rows inside, of every length", 52.0f, 174.5f},
    };
    const int best = platform::raster::SetVectorLevel(2);
    if (best < 1)
        GTEST_SKIP() << "no vector level above SSE2";
    State s;
    s.zEnable = true;
    s.cull = D3DCULL_NONE;
    std::vector<std::vector<Vertex>> lists;
    for (const Case& c : cases) {
        const float l = c.right - 50, t = c.top, b = c.top + 50;
        // Behind on the left, in front on the right, under the next one's slope.
        lists.push_back({Vertex{l, t, 0.9f, 1, 0xFF2080F0u, 0, 0, 0}, Vertex{c.right, t, 0.1f, 1, 0xFF2080F0u, 0, 0, 0},
                         Vertex{c.right, b, 0.1f, 1, 0xFF2080F0u, 0, 0, 0}});
        // Right triangles: each row one pixel longer than the row above.
        lists.push_back({Vertex{c.right, t, 0.7f, 1, 0xFFF01020u, 0, 0, 0}, Vertex{c.right, b, 0.2f, 1, 0xFFF01020u, 0, 0, 0},
                         Vertex{l, b, 0.3f, 1, 0xFF10F080u, 0, 0, 0}});
    }
    auto frame = [&](bool queued) {
        Buffers buffers;
        for (const std::vector<Vertex>& v : lists) {
            if (queued)
                platform::raster::Queue(buffers.Make(), s, nullptr, v.data(), int(v.size()));
            else
                platform::raster::DrawList(buffers.Make(), s, nullptr, v.data(), int(v.size()));
        }
        platform::raster::Flush();
        return buffers;
    };
    platform::raster::SetVectorLevel(0);
    const Buffers list0 = frame(false), queue0 = frame(true);
    for (int level = 1; level <= best; ++level) {
        platform::raster::SetVectorLevel(level);
        const Buffers list = frame(false), queue = frame(true);
        EXPECT_EQ(list.color, list0.color) << "level " << level;
        EXPECT_EQ(list.depth, list0.depth) << "level " << level;
        EXPECT_EQ(queue.color, queue0.color) << "level " << level;
        EXPECT_EQ(queue.depth, queue0.depth) << "level " << level;
    }
    platform::raster::SetVectorLevel(best);
}

// The vector code of every level the processor has draws the same picture as
// the SSE2 code, to the bit: lists, the queue, and the steep ground.
TEST(RasterTiles, EveryVectorLevelDrawsTheSamePicture)
{
    const Scene scene;
    auto frame = [&](bool queued) {
        Buffers b;
        for (const Draw& d : scene.draws) {
            if (queued)
                platform::raster::Queue(b.Make(d.z), d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
            else
                platform::raster::DrawList(b.Make(d.z), d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
        }
        platform::raster::Flush();
        return b;
    };
    const int best = platform::raster::SetVectorLevel(2);
    if (best < 0)
        GTEST_SKIP() << "no vector code";
    platform::raster::SetVectorLevel(0);
    const Buffers list0 = frame(false), queue0 = frame(true);
    for (int level = 1; level <= best; ++level) {
        ASSERT_EQ(platform::raster::SetVectorLevel(level), level);
        const Buffers list = frame(false), queue = frame(true);
        EXPECT_EQ(list.color, list0.color) << level;
        EXPECT_EQ(list.depth, list0.depth) << level;
        EXPECT_EQ(queue.color, queue0.color) << level;
        EXPECT_EQ(queue.depth, queue0.depth) << level;
    }
    platform::raster::SetVectorLevel(best);
}

// The shading kernels of every vector level against the SSE2 code, to the
// bit, where the frames miss their paths: rows of every length from 1 to 41,
// texel positions past every edge of the texture (wrapped), affine spans,
// mild and steep perspective, plain, flat-lit and gouraud, each
// magnified and minified, and coordinates that are not numbers, on textures
// down to too small for texel pairs.
TEST(RasterTiles, EveryVectorLevelShadesShortRunsAndTextureEdgesAlike)
{
    struct Size {
        const char* name;
        int w, h;
    };
    const Size sizes[] = {{"wide", 64, 32}, {"two by two", 2, 2}, {"one column", 1, 8}, {"one row", 8, 1},
                          {"one texel", 1, 1}, {"sides not powers of two", 5, 3}};
    const float farRhw[] = {1.0f, 0.8f, 0.4f, 0.1f, 0.03f};  // 1/w at the far corner: none to steep
    const int best = platform::raster::SetVectorLevel(2);
    if (best < 1)
        GTEST_SKIP() << "no vector level above SSE2";
    Lcg r{3};
    for (const Size& size : sizes) {
        const std::vector<uint32_t> texels = r.Texels(size_t(size.w) * size.h);
        const Texture tex{texels.data(), size.w, size.h};
        State s;
        s.zEnable = true;
        s.cull = D3DCULL_NONE;
        s.magLinear = s.minLinear = true;
        std::vector<std::vector<Vertex>> lists;
        for (int k = 0; k < 30; ++k) {
            const int lighting = k % 3;  // white, one colour, a colour a corner
            const float rhw = farRhw[k / 3 % 5], scale = k < 15 ? 1.8f : 0.2f;
            const float x = 3.4f + 44 * (k % 7), y = 2.6f + 46 * (k / 7);
            auto corner = [&](float dx, float dy, float w, uint32_t c) {
                const uint32_t diffuse = lighting == 0 ? 0xFFFFFFFFu : lighting == 1 ? 0xFF9060C0u : c;
                return Vertex{x + dx, y + dy, 0.5f, w, diffuse, 0, -0.4f + scale * dx / 41, -0.4f + scale * dy / 41};
            };
            // Right triangles: a row one pixel longer than the row above.
            lists.push_back({corner(0, 0, 1, 0xFF10F080u), corner(0, 41, 1, 0xFFF01020u),
                             corner(41, 41, rhw, 0xFF2080F0u)});
        }
        // Texture coordinates that are not numbers (outside input), steep and not.
        for (const float rhw : {1.0f, 0.03f}) {
            const float x = 3.4f + 44 * (lists.size() % 7), y = 2.6f + 46 * (lists.size() / 7);
            lists.push_back({Vertex{x, y, 0.5f, 1, 0xFFFFFFFFu, 0, std::nanf(""), 0.2f},
                             Vertex{x, y + 41, 0.5f, 1, 0xFFFFFFFFu, 0, 0.1f, HUGE_VALF},
                             Vertex{x + 41, y + 41, 0.5f, rhw, 0xFFFFFFFFu, 0, 0.9f, 0.9f}});
        }
        auto frame = [&](bool queued) {
            Buffers b;
            for (const std::vector<Vertex>& v : lists) {
                if (queued)
                    platform::raster::Queue(b.Make(), s, &tex, v.data(), int(v.size()));
                else
                    platform::raster::DrawList(b.Make(), s, &tex, v.data(), int(v.size()));
            }
            platform::raster::Flush();
            return b;
        };
        platform::raster::SetVectorLevel(0);
        const Buffers list0 = frame(false), queue0 = frame(true);
        EXPECT_EQ(queue0.color, list0.color) << size.name;
        for (int level = 1; level <= best; ++level) {
            platform::raster::SetVectorLevel(level);
            const Buffers list = frame(false), queue = frame(true);
            EXPECT_EQ(list.color, list0.color) << size.name << ", level " << level;
            EXPECT_EQ(queue.color, queue0.color) << size.name << ", level " << level;
        }
    }
    platform::raster::SetVectorLevel(best);
}

// Blending at every vector level gives the SSE2 code's pixels, to the bit,
// for every pair of source and destination factors: over a background of
// every colour, on rows of every length from 1 to 41, with and without the
// Z test's mask (a background nearer than half of each triangle's rows).
TEST(RasterTiles, EveryVectorLevelBlendsEveryFactorPairAlike)
{
    const int best = platform::raster::SetVectorLevel(2);
    if (best < 1)
        GTEST_SKIP() << "no vector level above SSE2";
    Lcg r{17};
    const std::vector<uint32_t> texels = r.Texels(16 * 16);
    const Texture tex{texels.data(), 16, 16};
    State back;
    back.zEnable = true;
    back.cull = D3DCULL_NONE;
    // Point-sampled texels two pixels wide: a background of every colour.
    const std::vector<Vertex> ground{Vertex{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0},
                                     Vertex{float(kW), 0, 0.5f, 1, 0xFFFFFFFFu, 0, float(kW) / 32, 0},
                                     Vertex{0, float(kH), 0.5f, 1, 0xFFFFFFFFu, 0, 0, float(kH) / 32},
                                     Vertex{float(kW), 0, 0.5f, 1, 0xFFFFFFFFu, 0, float(kW) / 32, 0},
                                     Vertex{float(kW), float(kH), 0.5f, 1, 0xFFFFFFFFu, 0, float(kW) / 32, float(kH) / 32},
                                     Vertex{0, float(kH), 0.5f, 1, 0xFFFFFFFFu, 0, 0, float(kH) / 32}};
    for (int src = D3DBLEND_ZERO; src <= D3DBLEND_INVDESTCOLOR; ++src) {
        auto frame = [&] {
            Buffers b;
            platform::raster::DrawList(b.Make(), back, &tex, ground.data(), int(ground.size()));
            for (int dst = D3DBLEND_ZERO; dst <= D3DBLEND_INVDESTCOLOR; ++dst) {
                State s;
                s.blend = true;
                s.srcBlend = src;
                s.destBlend = dst;
                s.cull = D3DCULL_NONE;
                s.zEnable = dst % 2 == 0;
                s.zWrite = false;
                const float x = 3.4f + 44 * ((dst - 1) % 7), y = 2.6f + 46 * ((dst - 1) / 7);
                // Right triangles, a row one pixel longer than the row above,
                // behind the background at the top and in front of it below.
                const std::vector<Vertex> v{Vertex{x, y, 0.7f, 1, 0x20F08010u, 0, 0, 0},
                                            Vertex{x, y + 41, 0.3f, 1, 0xE010F0A0u, 0, 0, 0},
                                            Vertex{x + 41, y + 41, 0.3f, 1, 0x9F8040F0u, 0, 0, 0}};
                platform::raster::DrawList(b.Make(), s, nullptr, v.data(), int(v.size()));
            }
            return b.color;
        };
        platform::raster::SetVectorLevel(0);
        const std::vector<uint16_t> sse2 = frame();
        for (int level = 1; level <= best; ++level) {
            platform::raster::SetVectorLevel(level);
            EXPECT_EQ(frame(), sse2) << "source factor " << src << ", level " << level;
        }
    }
    platform::raster::SetVectorLevel(best);
}

// The vector kernels store whole passes of eight pixels, those past a run
// as they were, where the row has the room. Runs that end 0 to 9 pixels
// before the row's last one, over runs of other triangles drawn before,
// shade at every level as SSE2 does; in the last rows they end at the
// buffer's last pixel, where a pass past the run would leave the buffer (the
// sanitizers' build stops there).
TEST(RasterTiles, RunsNearTheRowsEndShadeAlike)
{
    constexpr int kWidth = 100, kHeight = 64;
    const int best = platform::raster::SetVectorLevel(2);
    if (best < 1)
        GTEST_SKIP() << "no vector level above SSE2";
    Lcg r{11};
    const std::vector<uint32_t> texels = r.Texels(32 * 32);
    const Texture tex{texels.data(), 32, 32};
    State s;
    s.zEnable = true;
    s.cull = D3DCULL_NONE;
    s.magLinear = s.minLinear = true;
    auto quad = [](float x0, float x1, float y0, float y1, float z, float farRhw, uint32_t c0, uint32_t c1) {
        const Vertex a{x0, y0, z, 1, c0, 0, 0.1f, 0.1f}, b{x1, y0, z, farRhw, c1, 0, 0.9f, 0.2f},
            c{x0, y1, z, 1, c1, 0, 0.2f, 0.8f}, d{x1, y1, z, farRhw, c0, 0, 0.8f, 0.9f};
        return std::vector<Vertex>{a, b, c, b, d, c};
    };
    struct Item {
        bool textured;
        std::vector<Vertex> v;
    };
    std::vector<Item> items;
    // Behind: rows to past the right edge (cut there), untextured and gouraud.
    items.push_back({false, quad(-4, kWidth + 9, -3, kHeight + 3, 0.9f, 1, 0xFF208040u, 0xFFC03010u)});
    // In front: each band of rows ends d pixels before the last, perspective
    // from none to steep, white, flat and
    // gouraud; the last band's rows run to the edge.
    const float farRhw[] = {1.0f, 0.4f, 0.03f};
    const uint32_t colours[][2] = {{0xFFFFFFFFu, 0xFFFFFFFFu}, {0xFF9060C0u, 0xFF9060C0u}, {0xFF10F080u, 0xFF2080F0u}};
    for (int d = 0; d <= 10; ++d) {
        const float right = d == 10 ? kWidth + 5.0f : static_cast<float>(kWidth - d) - 0.3f, y = 1.4f + 6 * d;
        items.push_back({true, quad(right - 4 - 7.3f * d, right, y, d == 10 ? kHeight + 3.3f : y + 5, 0.5f,
                                    farRhw[d % 3], colours[d % 3][0], colours[d % 3][1])});
    }
    auto frame = [&] {
        // No room past the last row: the buffers end with it.
        std::vector<uint16_t> color(size_t(kWidth) * kHeight, 0x1234), depth(size_t(kWidth) * kHeight, 0xFFFF);
        Target t;
        t.color = color.data();
        t.colorPitch = kWidth * 2;
        t.depth = depth.data();
        t.depthPitch = kWidth * 2;
        t.width = kWidth;
        t.height = kHeight;
        t.clipRight = kWidth;
        t.clipBottom = kHeight;
        for (const Item& it : items)
            platform::raster::Queue(t, s, it.textured ? &tex : nullptr, it.v.data(), int(it.v.size()));
        platform::raster::Flush();
        // Every pixel drawn (a shaded one may have the fill's colour).
        EXPECT_LT(std::count(color.begin(), color.end(), uint16_t{0x1234}), 4);
        return color;
    };
    platform::raster::SetVectorLevel(0);
    const std::vector<uint16_t> sse2 = frame();
    for (int level = 1; level <= best; ++level) {
        platform::raster::SetVectorLevel(level);
        EXPECT_EQ(frame(), sse2) << "level " << level;
    }
    platform::raster::SetVectorLevel(best);
}

// A pixel's colour depends on its triangle and position, not on where the
// run of it that is shaded starts: wide gouraud and stepped-texture
// triangles, cut into many short runs by thin posts in front drawn after
// them, shaded deferred as drawing in order shades them.
TEST(RasterTiles, DeferredRunsShadeAsTheWholeRowWould)
{
    const Scene scene;
    std::vector<Draw> draws;
    State s;
    s.zEnable = true;
    s.cull = D3DCULL_NONE;
    for (int k = 0; k < 3; ++k) {
        // Colours and texel steps that fall between fixed-point values; the
        // last bilinear, in perspective, its positions stepped from its chunk's start.
        State t = s;
        t.magLinear = t.minLinear = k == 2;
        Draw d{t, k == 0 ? -1 : 0, true, {}};
        const float y0 = 3.3f + 70 * k, y1 = y0 + 66.7f, far = k == 2 ? 0.85f : 1.0f;
        const Vertex a{3.2f, y0, 0.6f, 1, 0xFF000000u, 0, 0, 0},
            b{kW - 4.7f, y0 + 9.1f, 0.6f, far, 0xFFFFFFFFu, 0, 9.73f, 0.3f},
            c{11.9f, y1, 0.6f, 1, 0xFF13F7A1u, 0, 0.21f, 3.1f};
        d.v.insert(d.v.end(), {a, b, c});
        draws.push_back(d);
    }
    Draw posts{s, -1, true, {}};
    for (int x = 7; x < kW - 8; x += 9) {
        const float fx = float(x) + 0.37f;
        const Vertex a{fx, 0, 0.2f, 1, 0xFF204060u, 0, 0, 0}, b{fx + 2.1f, 0, 0.2f, 1, 0xFF204060u, 0, 0, 0},
            c{fx, float(kH), 0.2f, 1, 0xFF204060u, 0, 0, 0}, e{fx + 2.1f, float(kH), 0.2f, 1, 0xFF204060u, 0, 0, 0};
        posts.v.insert(posts.v.end(), {a, b, c, b, e, c});
    }
    draws.push_back(posts);
    auto draw = [&](bool queued) {
        Buffers b;
        platform::raster::SetThreads(1);
        for (const Draw& d : draws) {
            if (queued)
                platform::raster::Queue(b.Make(d.z), d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
            else
                platform::raster::DrawList(b.Make(d.z), d.state, scene.Tex(d), d.v.data(), int(d.v.size()));
        }
        platform::raster::Flush();
        platform::raster::SetThreads(0);
        return b;
    };
    const Buffers inOrder = draw(false), deferred = draw(true);
    EXPECT_EQ(deferred.color, inOrder.color);
    EXPECT_EQ(deferred.depth, inOrder.depth);
}

// A band taller than the depth pass takes at once (its rows are stepped in
// blocks), at every vector level: tall triangles with flat tops and bottoms,
// slivers, rows cut by the viewport, depths running out of range, and large
// coordinates, recorded and resolved as drawing them in order draws them.
TEST(RasterTiles, TallBandRecordsWhatDrawingInOrderDoes)
{
    const Scene scene;
    State s;
    s.zEnable = true;
    s.cull = D3DCULL_NONE;
    std::vector<Vertex> v;
    auto add = [&](float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2) {
        v.insert(v.end(), {Vertex{x0, y0, z0, 1, 0xFF8090A0u, 0, 0, 0}, Vertex{x1, y1, z1, 1, 0xFF406080u, 0, 1, 0.2f},
                           Vertex{x2, y2, z2, 1, 0xFFC0A020u, 0, 0.3f, 1}});
    };
    add(5.3f, -20.0f, 0.5f, 300.7f, -20.0f, 0.4f, 150.2f, 260.0f, 0.6f);  // flat top, past both ends
    add(20.0f, 3.1f, 0.3f, 40.6f, 230.2f, 0.3f, 290.1f, 230.2f, 0.35f);   // flat bottom
    add(12.0f, 30.5f, 0.3f, 250.3f, 30.5f, 0.3f, 200.6f, 180.5f, 0.35f);  // flat top through pixel centres
    add(60.2f, 40.0f, 0.3f, 280.7f, 120.5f, 0.3f, 70.1f, 120.5f, 0.35f);  // flat bottom through them
    add(100.2f, 0.4f, 0.2f, 101.9f, 238.0f, 0.2f, 100.9f, 120.0f, 0.2f);  // sliver
    add(-9.0e5f, -3.0e5f, 0.45f, 9.0e5f, 100.5f, 0.45f, 160.0f, 7.0e5f, 0.45f);  // large
    add(30.0f, 10.0f, -0.3f, 310.0f, 90.0f, 0.4f, 60.0f, 235.0f, 1.4f);   // out of range on both sides
    Lcg r{5};
    for (int k = 0; k < 12; ++k)
        add(r.Unit() * kW, r.Unit() * kH, r.Unit(), r.Unit() * kW, r.Unit() * kH, r.Unit(), r.Unit() * kW,
            r.Unit() * kH, r.Unit());
    const int best = platform::raster::SetVectorLevel(2);
    for (int level = 0; level <= std::max(best, 0); ++level) {
        platform::raster::SetVectorLevel(level);
        Buffers inOrder, recorded;
        Target a = inOrder.Make(), b = recorded.Make();
        a.clipTop = b.clipTop = 7;
        platform::raster::VisibilityBuffer buffer;
        buffer.Begin(0, kH, kW);
        for (size_t i = 0; i < v.size(); i += 3) {
            platform::raster::DrawTriangle(a, s, scene.Tex(Draw{s, 0, true, {}}), v[i], v[i + 1], v[i + 2]);
            buffer.Add(b, s, scene.Tex(Draw{s, 0, true, {}}), &v[i], false);
        }
        buffer.Finish();
        EXPECT_EQ(recorded.color, inOrder.color) << level;
        EXPECT_EQ(recorded.depth, inOrder.depth) << level;
    }
    platform::raster::SetVectorLevel(best);
}

// More triangles than a band's 16-bit ids can tell apart: the band shades
// what waits and goes on, and the picture is the one drawing in order gives.
TEST(RasterTiles, MoreTrianglesThanIdsShadeAsDrawingInOrderDoes)
{
    const Scene scene;
    State s;
    s.zEnable = true;
    s.cull = D3DCULL_NONE;
    s.magLinear = s.minLinear = true;
    Lcg r{23};
    std::vector<Vertex> v;
    for (int k = 0; k < 70000; ++k) {
        const float x = r.Unit() * kW, y = r.Unit() * kH, z = r.Unit();
        const uint32_t c = 0xFF000000u | (r.Next() & 0x00FFFFFFu);
        v.insert(v.end(), {Vertex{x, y, z, 1, c, 0, 0, 0}, Vertex{x + 4.5f, y + 0.7f, z, 0.8f, c, 0, 1, 0.3f},
                           Vertex{x + 1.2f, y + 3.9f, z, 0.6f, c, 0, 0.2f, 1}});
    }
    const Texture* tex = scene.Tex(Draw{s, 0, true, {}});
    Buffers inOrder, recorded;
    const Target a = inOrder.Make(), b = recorded.Make();
    platform::raster::VisibilityBuffer buffer;
    buffer.Begin(0, kH, kW);
    for (size_t i = 0; i < v.size(); i += 3) {
        platform::raster::DrawTriangle(a, s, tex, v[i], v[i + 1], v[i + 2]);
        buffer.Add(b, s, tex, &v[i], false);
    }
    buffer.Finish();
    EXPECT_EQ(recorded.color, inOrder.color);
    EXPECT_EQ(recorded.depth, inOrder.depth);
}

TEST(RasterTiles, ThreadsComeFromTheEnvironment)
{
    setenv("BRAMWOLD_RASTER_THREADS", "3", 1);
    platform::raster::SetThreads(0);
    EXPECT_EQ(platform::raster::Threads(), 3);
    setenv("BRAMWOLD_RASTER_THREADS", "x", 1);
    platform::raster::SetThreads(0);
    EXPECT_GE(platform::raster::Threads(), 1);
    EXPECT_LE(platform::raster::Threads(), 8);
    unsetenv("BRAMWOLD_RASTER_THREADS");
    platform::raster::SetThreads(0);
}

}  // namespace
