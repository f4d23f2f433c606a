// The rasterizer's set-up and clipping: a triangle's edges cut to the clip
// rectangle, the quad that two triangles make, the attribute planes, and the
// shader's state chosen once a triangle (blend, filter, tests, tables).
#include "platform/RasterImpl.h"

#include <cstddef>

namespace platform::raster {
namespace {

double Channel(uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); }

struct Scratch {
    uint32_t src[kChunk + 8];  // the AVX2 kernels store whole passes of eight
    uint8_t keep[kChunk];
    uint16_t depth[kChunk];
    int32_t texelX[kChunk], texelY[kChunk];
};

Scratch& ThreadScratch()
{
    thread_local Scratch scratch;
    return scratch;
}

// A vertex coordinate (|x| <= 1e6) in sixteenths of a pixel, rounded half
// away from zero as llround does, without the call: x * 16 and the added
// half are exact in a double.
inline int64_t Snap(float x)
{
    const double d = static_cast<double>(x) * kSub;
    return static_cast<int64_t>(d >= 0 ? d + 0.5 : d - 0.5);
}

// v's depths, rhws and texture coordinates Tamed in out; false, with out
// untouched, where all of them are finite (the common case: one branch).
bool TameVertices(const Vertex* v, Vertex* out)
{
#if defined(__SSE2__)
    // z and rhw, and u and v, lie side by side: three registers hold the
    // twelve, and x - x is 0 for a finite x, NaN for the others.
    static_assert(offsetof(Vertex, rhw) == offsetof(Vertex, z) + 4 && offsetof(Vertex, v) == offsetof(Vertex, u) + 4);
    const auto pairs = [](const float* lo, const float* hi) {
        return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(lo)),
                            reinterpret_cast<const __m64*>(hi));
    };
    const __m128 a = pairs(&v[0].z, &v[1].z), b = pairs(&v[2].z, &v[0].u), c = pairs(&v[1].u, &v[2].u);
    const __m128 d = _mm_or_ps(_mm_or_ps(_mm_sub_ps(a, a), _mm_sub_ps(b, b)), _mm_sub_ps(c, c));
    if (_mm_movemask_ps(_mm_cmpunord_ps(d, d)) == 0)
        return false;
#else
    bool finite = true;
    for (int i = 0; i < 3; ++i)
        finite &= std::isfinite(v[i].z) & std::isfinite(v[i].rhw) & std::isfinite(v[i].u) & std::isfinite(v[i].v);
    if (finite)
        return false;
#endif
    for (int i = 0; i < 3; ++i) {
        out[i] = v[i];
        out[i].z = Tamed(v[i].z);
        out[i].rhw = Tamed(v[i].rhw);
        out[i].u = Tamed(v[i].u);
        out[i].v = Tamed(v[i].v);
    }
    return true;
}

}  // namespace

const ModulateTable& TableFor(uint32_t color)
{
    // Per thread: the tiles of a frame are shaded on several.
    thread_local ModulateTable cache[4];
    thread_local int next = 0;
    for (const ModulateTable& t : cache)
        if (t.color == color)
            return t;
    ModulateTable& t = cache[next];
    next = (next + 1) % 4;
    t.color = color;
    const int dr = (color >> 16) & 0xFF, dg = (color >> 8) & 0xFF, db = color & 0xFF;
    for (int c = 0; c < 256; ++c) {
        t.r[c] = static_cast<uint8_t>(Div255(c * dr));
        t.g[c] = static_cast<uint8_t>(Div255(c * dg));
        t.b[c] = static_cast<uint8_t>(Div255(c * db));
    }
    return t;
}

// Which texel alphas pass the alpha test, for the last test asked.
const uint8_t* AlphaPassTable(int func, int ref)
{
    thread_local uint8_t table[256];
    thread_local int lastFunc = -1, lastRef = -1;
    if (func != lastFunc || ref != lastRef) {
        for (int a = 0; a < 256; ++a)
            table[a] = Compare(func, a, ref) ? 1 : 0;
        lastFunc = func;
        lastRef = ref;
    }
    return table;
}

Plane MakePlane(const Vertex* v, double a0, double a1, double a2)
{
    double x0 = v[0].x, y0 = v[0].y;
    double x1 = v[1].x - x0, y1 = v[1].y - y0, x2 = v[2].x - x0, y2 = v[2].y - y0;
    double det = x1 * y2 - x2 * y1;
    Plane p{};
    if (det == 0)
        return p;
    double d1 = a1 - a0, d2 = a2 - a0;
    p.dx = (d1 * y2 - d2 * y1) / det;
    p.dy = (d2 * x1 - d1 * x2) / det;
    p.base = a0 - p.dx * x0 - p.dy * y0;
    return p;
}

// False when the triangle draws nothing (refused, culled, empty or clipped away).
bool TriangleEdges::Setup(const Target& t, const State& s, const Vertex& a, const Vertex& b, const Vertex& c)
{
    if (!t.color)
        return false;
    v[0] = a;
    v[1] = b;
    v[2] = c;
    for (const Vertex& p : v) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f)
            return false;
    }
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = Snap(v[i].x);
        Y[i] = Snap(v[i].y);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return false;
    // With y pointing down, a positive area winds clockwise on the screen.
    if ((s.cull == D3DCULL_CCW && area < 0) || (s.cull == D3DCULL_CW && area > 0))
        return false;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }

    clipL = std::max(0, t.clipLeft);
    clipR = std::min(t.width, t.clipRight);
    const int clipT = std::max(0, t.clipTop), clipB = std::min(t.height, t.clipBottom);
    if (clipL >= clipR || clipT >= clipB)
        return false;
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    rowLo = -FloorDiv(-(minY - kHalf), kSub);  // ceil
    rowHi = FloorDiv(maxY - kHalf, kSub);
    rowLo = std::max<int64_t>(rowLo, clipT);
    rowHi = std::min<int64_t>(rowHi, clipB - 1);
    if (rowLo > rowHi)
        return false;

    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        int tl = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
        int64_t py = rowLo * kSub + kHalf;
        int64_t A = -dy;
        int64_t K = A * kHalf + dx * (py - Y[i]) + dy * X[i] + tl;
        int64_t S = A * kSub;
        if (S == 0) {
            e[i] = {0, 0, 0, 0, 0, 0, K, dx * kSub};
            continue;
        }
        // S > 0: i > -K / S, so lo = floor(-K / S) + 1. S < 0: i < K / -S, so
        // hi = -floor(-K / -S) - 1. Either way N = -K over d = |S|.
        const int64_t d = S > 0 ? S : -S;
        const int64_t n = -K, dn = -dx * kSub;
        const int64_t q = FloorDiv(n, d), dq = FloorDiv(dn, d);
        // Each field set here: clearing the edges first cost a string store.
        e[i] = {S > 0 ? 1 : -1, q, n - q * d, d, dq, dn - dq * d, 0, 0};
    }
    return true;
}

// The pixels of six vertices that make two triangles of one upright rectangle
// with one texture mapping; false for anything else.
bool QuadRect(const Target& t, const State& s, const Vertex* v, int64_t* lo, int64_t* hi, int64_t* top,
              int64_t* bottom)
{
    if (!t.color)
        return false;
    int64_t X[6], Y[6];
    for (int i = 0; i < 6; ++i) {
        // Depths, rhws and coordinates as the shader reads them: a list and
        // its tamed copy are quads alike.
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || std::fabs(v[i].x) > 1e6f ||
            std::fabs(v[i].y) > 1e6f || Tamed(v[i].rhw) != Tamed(v[0].rhw) || Tamed(v[i].z) != Tamed(v[0].z) ||
            v[i].diffuse != v[0].diffuse)
            return false;
        X[i] = Snap(v[i].x);
        Y[i] = Snap(v[i].y);
    }
    int64_t x0 = *std::min_element(X, X + 6), x1 = *std::max_element(X, X + 6);
    int64_t y0 = *std::min_element(Y, Y + 6), y1 = *std::max_element(Y, Y + 6);
    if (x0 == x1 || y0 == y1)
        return false;
    // Both triangles' corners are corners of one upright rectangle, every
    // corner is used, and the triangles share two of them (the diagonal).
    int corner[6];
    for (int i = 0; i < 6; ++i) {
        if ((X[i] != x0 && X[i] != x1) || (Y[i] != y0 && Y[i] != y1))
            return false;
        corner[i] = (X[i] == x1 ? 1 : 0) | (Y[i] == y1 ? 2 : 0);
    }
    unsigned first = (1u << corner[0]) | (1u << corner[1]) | (1u << corner[2]);
    unsigned second = (1u << corner[3]) | (1u << corner[4]) | (1u << corner[5]);
    if (__builtin_popcount(first) != 3 || __builtin_popcount(second) != 3 || (first | second) != 15 ||
        __builtin_popcount(first & second) != 2)
        return false;
    for (int tri = 0; tri < 2; ++tri) {
        const int64_t* px = X + 3 * tri;
        const int64_t* py = Y + 3 * tri;
        int64_t area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
        if ((s.cull == D3DCULL_CCW && area < 0) || (s.cull == D3DCULL_CW && area > 0))
            return false;
    }
    // One texture mapping over both halves.
    Plane pu = MakePlane(v, Tamed(v[0].u), Tamed(v[1].u), Tamed(v[2].u));
    Plane pv = MakePlane(v, Tamed(v[0].v), Tamed(v[1].v), Tamed(v[2].v));
    for (int i = 3; i < 6; ++i)
        if (!(std::fabs(pu.At(v[i].x, v[i].y) - Tamed(v[i].u)) <= 1e-5) ||
            !(std::fabs(pv.At(v[i].x, v[i].y) - Tamed(v[i].v)) <= 1e-5))
            return false;

    // The pixels whose centres lie on or right of the left edge, on or below
    // the top edge, and strictly inside the right and bottom ones: what the
    // two triangles give under the top-left rule.
    *lo = std::max<int64_t>(-FloorDiv(-(x0 - kHalf), kSub), std::max(0, t.clipLeft));
    *hi = std::min<int64_t>(-FloorDiv(-(x1 - kHalf), kSub) - 1, std::min(t.width, t.clipRight) - 1);
    *top = std::max<int64_t>(-FloorDiv(-(y0 - kHalf), kSub), std::max(0, t.clipTop));
    *bottom = std::min<int64_t>(-FloorDiv(-(y1 - kHalf), kSub) - 1, std::min(t.height, t.clipBottom) - 1);
    return true;
}

Shader::Shader(const Target& target, const State& state, const Texture* texture, const Vertex* given)
    : t(target), s(state), tex(texture)
{
    Vertex tamed[3];
    const Vertex* v = TameVertices(given, tamed) ? tamed : given;
    Scratch& scratch = ThreadScratch();
    src = scratch.src;
    keep = scratch.keep;
    depth = scratch.depth;
    texelX = scratch.texelX;
    texelY = scratch.texelY;
    textured = tex && tex->argb && tex->width > 0 && tex->height > 0;
    tw = textured ? tex->width : 1;
    th = textured ? tex->height : 1;
    // Texture coordinates are in texels; with differing 1/w they are
    // interpolated divided by w and divided back per pixel.
    perspective = !(v[0].rhw == v[1].rhw && v[1].rhw == v[2].rhw);
    auto w = [&](int i) { return perspective ? static_cast<double>(v[i].rhw) : 1.0; };
    if (textured && (s.magLinear || s.minLinear)) {
        // Texels per pixel over the whole triangle choose the filter.
        double texelArea = std::fabs((v[1].u - v[0].u) * (v[2].v - v[0].v) - (v[2].u - v[0].u) * (v[1].v - v[0].v)) *
                           tw * th;
        double pixelArea = std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y));
        bilinear = texelArea > pixelArea ? s.minLinear : s.magLinear;
    }
    // Texel positions are worked out in floats, which lose texels far from 0:
    // the bilinear filter's window is 32768 texels either side of it, and the
    // point filter's product with a side not a power of two rounds. So a
    // triangle's coordinates move by whole repeats of the texture (the same
    // texels) to put the middle of its span in 0..1: a triangle moved by
    // whole repeats draws what its copy there draws, one whose span fits
    // twice the window is exact across it wherever it lies, and one already
    // there keeps its planes to the bit.
    float shift[2] = {0.0f, 0.0f};
    if (textured) {
        const float least[2] = {std::min({v[0].u, v[1].u, v[2].u}), std::min({v[0].v, v[1].v, v[2].v})};
        const float most[2] = {std::max({v[0].u, v[1].u, v[2].u}), std::max({v[0].v, v[1].v, v[2].v})};
        for (int k = 0; k < 2; ++k) {
            const double middle = 0.5 * (static_cast<double>(least[k]) + static_cast<double>(most[k]));
            // Floats past 2^31 are whole, and a shift could carry one past the largest.
            if (!(middle >= 0.0 && middle < 1.0) && std::fabs(middle) < 2147483648.0)
                shift[k] = static_cast<float>(std::floor(middle));
        }
    }
    const auto coordinate = [&](float c, float k) {
        return k == 0.0f ? c : static_cast<float>(static_cast<double>(c) - static_cast<double>(k));
    };
    pu = MakePlane(v, coordinate(v[0].u, shift[0]) * tw * w(0), coordinate(v[1].u, shift[0]) * tw * w(1),
                   coordinate(v[2].u, shift[0]) * tw * w(2));
    pv = MakePlane(v, coordinate(v[0].v, shift[1]) * th * w(0), coordinate(v[1].v, shift[1]) * th * w(1),
                   coordinate(v[2].v, shift[1]) * th * w(2));
    pw = MakePlane(v, w(0), w(1), w(2));
    pz = MakePlane(v, v[0].z * 65535.0, v[1].z * 65535.0, v[2].z * 65535.0);
    if (bilinear) {
        const auto scaled = [this](const Plane& q) {
            return Plane{256.0 * q.base - 128.0 * pw.base, 256.0 * q.dx - 128.0 * pw.dx,
                         256.0 * q.dy - 128.0 * pw.dy};
        };
        exactX = scaled(pu);
        exactY = scaled(pv);
        lineStep[0] = static_cast<float>(exactX.dx);
        lineStep[1] = static_cast<float>(exactY.dx);
        lineStep[2] = static_cast<float>(pw.dx);
    }
    flatColor = v[0].diffuse == v[1].diffuse && v[1].diffuse == v[2].diffuse;
    if (!flatColor) {
        for (int k = 0; k < 4; ++k) {
            int shift = 24 - 8 * k;  // a, r, g, b
            pc[k] = MakePlane(v, Channel(v[0].diffuse, shift), Channel(v[1].diffuse, shift),
                              Channel(v[2].diffuse, shift));
            diffuseStep[k] = LaneFixed16(pc[k].dx);
            diffuseBase[3 - k] = pc[k].base;
            diffuseDx[3 - k] = pc[k].dx;
            diffuseDy[3 - k] = pc[k].dy;
        }
    }
    flat = v[0].diffuse;
    zTest = s.zEnable && t.depth;
#if defined(__SSE2__)
    blend = PickBlend(s, *g_kernels.blends);
#else
    blend = PickBlend(s);
#endif
    // A Z test that no stored value can fail (a triangle at depth 0 under
    // LESSEQUAL, the quads' case) only writes its depth.
    double zMin = std::min({v[0].z, v[1].z, v[2].z}), zMax = std::max({v[0].z, v[1].z, v[2].z});
    zAlwaysPasses = zTest && (s.zFunc == D3DCMP_ALWAYS || (s.zFunc == D3DCMP_LESSEQUAL && zMax <= 0.0) ||
                              (s.zFunc == D3DCMP_GREATEREQUAL && zMin >= 1.0));
    zFlat = zMin == zMax;
    zFlatValue = static_cast<uint16_t>(std::clamp(zMin, 0.0, 1.0) * 65535.0 + 0.5);
    masked = s.alphaTest || (zTest && !zAlwaysPasses);
    // A flat diffuse colour modulates through one table per channel.
    if (textured && flatColor && (flat & 0x00FFFFFFu) != 0x00FFFFFFu)
        mod = &TableFor(flat);
    if (s.alphaTest)
        alphaPass = AlphaPassTable(s.alphaFunc, s.alphaRef & 0xFF);
}

}  // namespace platform::raster
