#include "platform/Raster.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace platform::raster {
namespace {

// Vertex positions are snapped to 1/16 pixel; edge tests are exact integers.
constexpr int kSub = 16;
constexpr int kHalf = kSub / 2;
// Pixels blended per pass over the span buffers.
constexpr int kChunk = 256;

inline int64_t FloorDiv(int64_t a, int64_t b)  // b > 0
{
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// round(x / 255) for 0 <= x <= 65025.
inline int Div255(int x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

inline int Expand5(int v) { return (v << 3) | (v >> 2); }
inline int Expand6(int v) { return (v << 2) | (v >> 4); }

template <int F>
inline int Factor(int cs, int as, int cd)
{
    switch (F) {
    case D3DBLEND_ZERO:
        return 0;
    case D3DBLEND_ONE:
        return 255;
    case D3DBLEND_SRCCOLOR:
        return cs;
    case D3DBLEND_INVSRCCOLOR:
        return 255 - cs;
    case D3DBLEND_SRCALPHA:
        return as;
    case D3DBLEND_INVSRCALPHA:
        return 255 - as;
    case D3DBLEND_DESTALPHA:  // the 5-6-5 target has no alpha: it reads as opaque
        return 255;
    case D3DBLEND_INVDESTALPHA:
        return 0;
    case D3DBLEND_DESTCOLOR:
        return cd;
    case D3DBLEND_INVDESTCOLOR:
        return 255 - cd;
    default:
        return 0;
    }
}

template <int SRC, int DST>
inline int Blend1(int cs, int as, int cd)
{
    int sum = cs * Factor<SRC>(cs, as, cd) + cd * Factor<DST>(cs, as, cd);
    return Div255(std::min(sum, 255 * 255));
}

// Blends n source pixels (0xAARRGGBB) over the destination where keep[i] is set.
template <int SRC, int DST>
void BlendSpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i];
        int as = static_cast<int>(s >> 24), rs = (s >> 16) & 0xFF, gs = (s >> 8) & 0xFF, bs = s & 0xFF;
        uint16_t d = dst[i];
        int rd = Expand5(d >> 11), gd = Expand6((d >> 5) & 0x3F), bd = Expand5(d & 0x1F);
        int r = Blend1<SRC, DST>(rs, as, rd);
        int g = Blend1<SRC, DST>(gs, as, gd);
        int b = Blend1<SRC, DST>(bs, as, bd);
        auto out = static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
        dst[i] = keep[i] ? out : d;
    }
}

void CopySpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
{
    for (int i = 0; i < n; ++i) {
        uint32_t s = src[i];
        auto out = static_cast<uint16_t>((((s >> 16) & 0xF8) << 8) | (((s >> 8) & 0xFC) << 3) | ((s & 0xF8) >> 3));
        dst[i] = keep[i] ? out : dst[i];
    }
}

using BlendFn = void (*)(uint16_t*, const uint32_t*, const uint8_t*, int);

template <int SRC, int... DSTS>
constexpr auto Row(std::integer_sequence<int, DSTS...>)
{
    return std::array<BlendFn, sizeof...(DSTS)>{&BlendSpan<SRC, DSTS + 1>...};
}

template <int... SRCS>
constexpr auto Table(std::integer_sequence<int, SRCS...>)
{
    return std::array<std::array<BlendFn, 10>, sizeof...(SRCS)>{Row<SRCS + 1>(std::make_integer_sequence<int, 10>{})...};
}

const auto kBlendTable = Table(std::make_integer_sequence<int, 10>{});

BlendFn PickBlend(const State& s)
{
    if (!s.blend)
        return &CopySpan;
    int src = s.srcBlend, dst = s.destBlend;
    if (src < 1 || src > 10)
        src = D3DBLEND_ONE;
    if (dst < 1 || dst > 10)
        dst = D3DBLEND_ZERO;
    return kBlendTable[src - 1][dst - 1];
}

inline bool Compare(int func, int value, int ref)
{
    switch (func) {
    case D3DCMP_NEVER:
        return false;
    case D3DCMP_LESS:
        return value < ref;
    case D3DCMP_EQUAL:
        return value == ref;
    case D3DCMP_LESSEQUAL:
        return value <= ref;
    case D3DCMP_GREATER:
        return value > ref;
    case D3DCMP_NOTEQUAL:
        return value != ref;
    case D3DCMP_GREATEREQUAL:
        return value >= ref;
    default:
        return true;
    }
}

inline uint32_t Modulate(uint32_t t, uint32_t d)
{
    uint32_t r = static_cast<uint32_t>(Div255(static_cast<int>(((t >> 16) & 0xFF) * ((d >> 16) & 0xFF))));
    uint32_t g = static_cast<uint32_t>(Div255(static_cast<int>(((t >> 8) & 0xFF) * ((d >> 8) & 0xFF))));
    uint32_t b = static_cast<uint32_t>(Div255(static_cast<int>((t & 0xFF) * (d & 0xFF))));
    return (t & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

// A value interpolated over the triangle: a(x, y) = base + dx * x + dy * y.
struct Plane {
    double base = 0, dx = 0, dy = 0;
    double At(double x, double y) const { return base + dx * x + dy * y; }
};

Plane MakePlane(const Vertex* v, double a0, double a1, double a2)
{
    double x0 = v[0].x, y0 = v[0].y;
    double x1 = v[1].x - x0, y1 = v[1].y - y0, x2 = v[2].x - x0, y2 = v[2].y - y0;
    double det = x1 * y2 - x2 * y1;
    Plane p;
    if (det == 0)
        return p;
    double d1 = a1 - a0, d2 = a2 - a0;
    p.dx = (d1 * y2 - d2 * y1) / det;
    p.dy = (d2 * x1 - d1 * x2) / det;
    p.base = a0 - p.dx * x0 - p.dy * y0;
    return p;
}

double Channel(uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); }

}  // namespace

int BlendChannel(int srcBlend, int destBlend, int cs, int as, int cd)
{
    uint32_t src = (static_cast<uint32_t>(as) << 24) | (static_cast<uint32_t>(cs) << 16);
    uint16_t dst = static_cast<uint16_t>((cd >> 3) << 11);
    uint8_t keep = 1;
    State s;
    s.blend = true;
    s.srcBlend = srcBlend;
    s.destBlend = destBlend;
    PickBlend(s)(&dst, &src, &keep, 1);
    int r, g, b;
    Unpack565(dst, &r, &g, &b);
    return r;
}

void Unpack565(uint16_t pixel, int* r, int* g, int* b)
{
    *r = Expand5(pixel >> 11);
    *g = Expand6((pixel >> 5) & 0x3F);
    *b = Expand5(pixel & 0x1F);
}

uint16_t Pack565(int r, int g, int b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

long DrawTriangle(const Target& t, const State& s, const Texture* tex, const Vertex& a, const Vertex& b,
                  const Vertex& c)
{
    if (!t.color)
        return 0;
    Vertex v[3] = {a, b, c};
    for (const Vertex& p : v) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > 1e6f || std::fabs(p.y) > 1e6f)
            return 0;
    }
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = std::llround(static_cast<double>(v[i].x) * kSub);
        Y[i] = std::llround(static_cast<double>(v[i].y) * kSub);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0)
        return 0;
    // With y pointing down, a positive area winds clockwise on the screen.
    if ((s.cull == D3DCULL_CCW && area < 0) || (s.cull == D3DCULL_CW && area > 0))
        return 0;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(X[1], X[2]);
        std::swap(Y[1], Y[2]);
    }

    int clipL = std::max(0, t.clipLeft), clipT = std::max(0, t.clipTop);
    int clipR = std::min(t.width, t.clipRight), clipB = std::min(t.height, t.clipBottom);
    if (clipL >= clipR || clipT >= clipB)
        return 0;
    int64_t minY = std::min({Y[0], Y[1], Y[2]}), maxY = std::max({Y[0], Y[1], Y[2]});
    int64_t rowLo = -FloorDiv(-(minY - kHalf), kSub);  // ceil
    int64_t rowHi = FloorDiv(maxY - kHalf, kSub);
    rowLo = std::max<int64_t>(rowLo, clipT);
    rowHi = std::min<int64_t>(rowHi, clipB - 1);
    if (rowLo > rowHi)
        return 0;

    struct Edge {
        int64_t dx, dy, xa, ya;
        int tl;
    } e[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        e[i] = {X[j] - X[i], Y[j] - Y[i], X[i], Y[i], 0};
        e[i].tl = (e[i].dy < 0 || (e[i].dy == 0 && e[i].dx > 0)) ? 1 : 0;
    }

    // Attributes. Texture coordinates are in texels; with differing 1/w they
    // are interpolated divided by w and divided back per pixel.
    const bool textured = tex && tex->argb && tex->width > 0 && tex->height > 0;
    const int tw = textured ? tex->width : 1, th = textured ? tex->height : 1;
    const bool perspective = !(v[0].rhw == v[1].rhw && v[1].rhw == v[2].rhw);
    auto w = [&](int i) { return perspective ? static_cast<double>(v[i].rhw) : 1.0; };
    Plane pu = MakePlane(v, v[0].u * tw * w(0), v[1].u * tw * w(1), v[2].u * tw * w(2));
    Plane pv = MakePlane(v, v[0].v * th * w(0), v[1].v * th * w(1), v[2].v * th * w(2));
    Plane pw = MakePlane(v, w(0), w(1), w(2));
    Plane pz = MakePlane(v, v[0].z, v[1].z, v[2].z);
    const bool flatColor = v[0].diffuse == v[1].diffuse && v[1].diffuse == v[2].diffuse;
    Plane pc[4];
    if (!flatColor) {
        for (int k = 0; k < 4; ++k) {
            int shift = 24 - 8 * k;  // a, r, g, b
            pc[k] = MakePlane(v, Channel(v[0].diffuse, shift), Channel(v[1].diffuse, shift),
                              Channel(v[2].diffuse, shift));
        }
    }
    const uint32_t flat = v[0].diffuse;
    const bool zTest = s.zEnable && t.depth;
    const BlendFn blend = PickBlend(s);

    uint32_t src[kChunk];
    uint8_t keep[kChunk];
    long written = 0;
    for (int64_t row = rowLo; row <= rowHi; ++row) {
        int64_t py = row * kSub + kHalf;
        int64_t lo = clipL, hi = clipR - 1;
        for (const Edge& ed : e) {
            // E(px) = dx (py - ya) - dy (px - xa) at px = 16 i + 8; inside: E + tl > 0.
            int64_t A = -ed.dy;
            int64_t K = A * kHalf + ed.dx * (py - ed.ya) + ed.dy * ed.xa + ed.tl;
            int64_t S = A * kSub;
            if (S > 0)
                lo = std::max(lo, FloorDiv(-K, S) + 1);
            else if (S < 0)
                hi = std::min(hi, -FloorDiv(-K, -S) - 1);
            else if (K <= 0)
                hi = lo - 1;
        }
        if (lo > hi)
            continue;
        uint16_t* dstRow = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.color) + row * t.colorPitch);
        uint16_t* zRow =
            zTest ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.depth) + row * t.depthPitch) : nullptr;
        const double cy = static_cast<double>(row) + 0.5;
        for (int64_t x0 = lo; x0 <= hi; x0 += kChunk) {
            int n = static_cast<int>(std::min<int64_t>(kChunk, hi - x0 + 1));
            const double cx = static_cast<double>(x0) + 0.5;
            // Source colours.
            if (textured) {
                const uint32_t* texels = tex->argb;
                if (!perspective) {
                    // 16.16 fixed-point steps along the span.
                    int64_t u = std::llround(pu.At(cx, cy) * 65536.0), du = std::llround(pu.dx * 65536.0);
                    int64_t vv = std::llround(pv.At(cx, cy) * 65536.0), dv = std::llround(pv.dx * 65536.0);
                    for (int i = 0; i < n; ++i, u += du, vv += dv) {
                        int tx = static_cast<int>(std::clamp<int64_t>(u >> 16, 0, tw - 1));
                        int ty = static_cast<int>(std::clamp<int64_t>(vv >> 16, 0, th - 1));
                        src[i] = texels[ty * tw + tx];
                    }
                } else {
                    double u = pu.At(cx, cy), vv = pv.At(cx, cy), ww = pw.At(cx, cy);
                    for (int i = 0; i < n; ++i, u += pu.dx, vv += pv.dx, ww += pw.dx) {
                        double inv = ww != 0 ? 1.0 / ww : 0.0;
                        int tx = static_cast<int>(std::clamp(std::floor(u * inv), 0.0, static_cast<double>(tw - 1)));
                        int ty = static_cast<int>(std::clamp(std::floor(vv * inv), 0.0, static_cast<double>(th - 1)));
                        src[i] = texels[ty * tw + tx];
                    }
                }
                if (flatColor) {
                    if ((flat & 0x00FFFFFFu) != 0x00FFFFFFu) {
                        for (int i = 0; i < n; ++i)
                            src[i] = Modulate(src[i], flat);
                    }
                } else {
                    for (int i = 0; i < n; ++i) {
                        double px = cx + i;
                        uint32_t d = 0;
                        for (int k = 1; k < 4; ++k)
                            d |= static_cast<uint32_t>(std::clamp(pc[k].At(px, cy), 0.0, 255.0)) << (24 - 8 * k);
                        src[i] = Modulate(src[i], d);
                    }
                }
            } else if (flatColor) {
                std::fill_n(src, n, flat);
            } else {
                for (int i = 0; i < n; ++i) {
                    double px = cx + i;
                    uint32_t d = 0;
                    for (int k = 0; k < 4; ++k)
                        d |= static_cast<uint32_t>(std::clamp(pc[k].At(px, cy), 0.0, 255.0)) << (24 - 8 * k);
                    src[i] = d;
                }
            }
            std::fill_n(keep, n, uint8_t{1});
            if (s.alphaTest) {
                for (int i = 0; i < n; ++i)
                    keep[i] = Compare(s.alphaFunc, static_cast<int>(src[i] >> 24), s.alphaRef & 0xFF) ? 1 : 0;
            }
            if (zRow) {
                double z = pz.At(cx, cy);
                for (int i = 0; i < n; ++i, z += pz.dx) {
                    int zv = static_cast<int>(std::clamp(z, 0.0, 1.0) * 65535.0 + 0.5);
                    uint16_t& stored = zRow[x0 + i];
                    if (!keep[i])
                        continue;
                    if (!Compare(s.zFunc, zv, stored)) {
                        keep[i] = 0;
                        continue;
                    }
                    if (s.zWrite)
                        stored = static_cast<uint16_t>(zv);
                }
            }
            blend(dstRow + x0, src, keep, n);
            written += n;
        }
    }
    return written;
}

}  // namespace platform::raster
