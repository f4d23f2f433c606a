// The rasterizer as it was before spans, tiles and threads: the scalar
// reference that the faster one must match within one step of each channel.
#include "tests/platform/RasterReference.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace raster_reference {
using platform::raster::State;
using platform::raster::Target;
using platform::raster::Texture;
using platform::raster::Vertex;
namespace {

// Vertex positions are snapped to 1/16 pixel; edge tests are exact integers.
constexpr int kSub = 16;
constexpr int kHalf = kSub / 2;
// Pixels blended per pass over the span buffers.
constexpr int kChunk = 256;

// x in 16.16 fixed point, rounded; without a libm call in the row loops.
inline int64_t Fixed16(double x)
{
    // Saturated, NaN as 0: a sliver's planes can step by more than any pixel
    // holds, and texture coordinates come from meshes that are outside input.
    double scaled = x * 65536.0;
    if (!(scaled == scaled))
        return 0;
    scaled = std::clamp(scaled, -1.0e15, 1.0e15);  // room for a chunk of steps
    return static_cast<int64_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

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

template <int SRC, int DST>
inline uint16_t BlendPixel(uint32_t s, uint16_t d)
{
    int as = static_cast<int>(s >> 24), rs = (s >> 16) & 0xFF, gs = (s >> 8) & 0xFF, bs = s & 0xFF;
    int rd = Expand5(d >> 11), gd = Expand6((d >> 5) & 0x3F), bd = Expand5(d & 0x1F);
    int r = Blend1<SRC, DST>(rs, as, rd);
    int g = Blend1<SRC, DST>(gs, as, gd);
    int b = Blend1<SRC, DST>(bs, as, bd);
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

#if defined(__SSE2__)
// Eight pixels at a time, with the same arithmetic as Blend1: each channel in
// a 16-bit lane, products saturated and cut to 255 * 255, rounded over 255.
template <int F>
inline __m128i FactorV(__m128i cs, __m128i as, __m128i cd)
{
    const __m128i k255 = _mm_set1_epi16(255);
    switch (F) {
    case D3DBLEND_ONE:
    case D3DBLEND_DESTALPHA:
        return k255;
    case D3DBLEND_SRCCOLOR:
        return cs;
    case D3DBLEND_INVSRCCOLOR:
        return _mm_sub_epi16(k255, cs);
    case D3DBLEND_SRCALPHA:
        return as;
    case D3DBLEND_INVSRCALPHA:
        return _mm_sub_epi16(k255, as);
    case D3DBLEND_DESTCOLOR:
        return cd;
    case D3DBLEND_INVDESTCOLOR:
        return _mm_sub_epi16(k255, cd);
    default:
        return _mm_setzero_si128();
    }
}

template <int SRC, int DST>
inline __m128i Blend1V(__m128i cs, __m128i as, __m128i cd)
{
    __m128i sum = _mm_adds_epu16(_mm_mullo_epi16(cs, FactorV<SRC>(cs, as, cd)),
                                 _mm_mullo_epi16(cd, FactorV<DST>(cs, as, cd)));
    sum = _mm_sub_epi16(sum, _mm_subs_epu16(sum, _mm_set1_epi16(static_cast<short>(65025))));
    __m128i x = _mm_add_epi16(sum, _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

inline __m128i Channel16(__m128i lo, __m128i hi, int shift)
{
    const __m128i mask = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(lo, shift), mask),
                           _mm_and_si128(_mm_srli_epi32(hi, shift), mask));
}
#endif

// Blends n source pixels (0xAARRGGBB) over the destination where keep[i] is
// set (everywhere without a mask).
template <int SRC, int DST>
void BlendSpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i r5 = _mm_srli_epi16(d, 11);
        __m128i g6 = _mm_and_si128(_mm_srli_epi16(d, 5), _mm_set1_epi16(0x3F));
        __m128i b5 = _mm_and_si128(d, _mm_set1_epi16(0x1F));
        __m128i rd = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
        __m128i gd = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
        __m128i bd = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
        __m128i as = Channel16(lo, hi, 24);
        __m128i r = Blend1V<SRC, DST>(Channel16(lo, hi, 16), as, rd);
        __m128i g = Blend1V<SRC, DST>(Channel16(lo, hi, 8), as, gd);
        __m128i b = Blend1V<SRC, DST>(Channel16(lo, hi, 0), as, bd);
        __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                                _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                   _mm_srli_epi16(b, 3));
        if (keep) {
            __m128i k = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep + i)), zero);
            __m128i drop = _mm_cmpeq_epi16(k, zero);
            out = _mm_or_si128(_mm_andnot_si128(drop, out), _mm_and_si128(drop, d));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        if (keep && !keep[i])
            continue;
        dst[i] = BlendPixel<SRC, DST>(src[i], dst[i]);
    }
}

inline uint16_t Pack(uint32_t s)
{
    return static_cast<uint16_t>((((s >> 16) & 0xF8) << 8) | (((s >> 8) & 0xFC) << 3) | ((s & 0xF8) >> 3));
}

void CopySpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
{
    if (!keep) {
        for (int i = 0; i < n; ++i)
            dst[i] = Pack(src[i]);
        return;
    }
    for (int i = 0; i < n; ++i)
        dst[i] = keep[i] ? Pack(src[i]) : dst[i];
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

// Texel channels times one flat diffuse colour, per channel.
struct ModulateTable {
    uint32_t color = 0;
    uint8_t r[256], g[256], b[256];
};

const ModulateTable& TableFor(uint32_t color)
{
    static ModulateTable cache[4];
    static int next = 0;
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
    static uint8_t table[256];
    static int lastFunc = -1, lastRef = -1;
    if (func != lastFunc || ref != lastRef) {
        for (int a = 0; a < 256; ++a)
            table[a] = Compare(func, a, ref) ? 1 : 0;
        lastFunc = func;
        lastRef = ref;
    }
    return table;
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

// An index wrapped into 0..size - 1: the texture repeats (the device's
// default addressing).
inline int64_t Wrap(int64_t i, int64_t size)
{
    const int64_t r = i % size;
    return r < 0 ? r + size : r;
}

// The four texels around a point in texel units (texel centres at i + 0.5),
// weighted by its distances to them in 1/256ths; the texture repeats past
// its edges. Two channels blend at once in the 16-bit halves of a word.
inline uint32_t Bilinear(const uint32_t* texels, int tw, int th, double u, double v)
{
    double xs = u * 256.0 - 128.0, ys = v * 256.0 - 128.0;
    xs = xs == xs ? std::clamp(xs, -8388608.0, 8388608.0) : -8388608.0;
    ys = ys == ys ? std::clamp(ys, -8388608.0, 8388608.0) : -8388608.0;
    const int64_t ix = Wrap(static_cast<int64_t>(std::floor(xs)), int64_t{tw} * 256);
    const int64_t iy = Wrap(static_cast<int64_t>(std::floor(ys)), int64_t{th} * 256);
    const int xa = static_cast<int>(ix >> 8), xb = static_cast<int>(Wrap(xa + 1, tw));
    const int ya = static_cast<int>(iy >> 8), yb = static_cast<int>(Wrap(ya + 1, th));
    const uint32_t wx = static_cast<uint32_t>(ix & 255), wy = static_cast<uint32_t>(iy & 255);
    const uint32_t t00 = texels[ya * tw + xa], t10 = texels[ya * tw + xb];
    const uint32_t t01 = texels[yb * tw + xa], t11 = texels[yb * tw + xb];
    constexpr uint32_t kMask = 0x00FF00FFu;
    auto lerp = [](uint32_t a, uint32_t b, uint32_t w) { return ((a * (256 - w) + b * w) >> 8) & kMask; };
    const uint32_t rb = lerp(lerp(t00 & kMask, t10 & kMask, wx), lerp(t01 & kMask, t11 & kMask, wx), wy);
    const uint32_t ag = lerp(lerp((t00 >> 8) & kMask, (t10 >> 8) & kMask, wx),
                             lerp((t01 >> 8) & kMask, (t11 >> 8) & kMask, wx), wy);
    return rb | (ag << 8);
}

// A texel index along one side, floored and wrapped; NaN goes to 0.
inline int TexelIndex(double x, int size)
{
    if (!(x == x))
        return 0;
    return static_cast<int>(Wrap(static_cast<int64_t>(std::floor(std::clamp(x, -1.0e15, 1.0e15))), size));
}

}  // namespace

// Everything a triangle's pixels need, set up once: the attribute planes, the
// blend, the texture and the tests. Row() shades one run of pixels of a row.
struct Shader {
    const Target& t;
    const State& s;
    const Texture* tex;
    bool textured = false;
    int tw = 1, th = 1;
    bool perspective = false;
    bool bilinear = false;
    Plane pu, pv, pw, pz, pc[4];
    bool flatColor = true;
    uint32_t flat = 0;
    bool zTest = false, zAlwaysPasses = false, zFlat = false, masked = false;
    uint16_t zFlatValue = 0;
    BlendFn blend = nullptr;
    const ModulateTable* mod = nullptr;
    const uint8_t* alphaPass = nullptr;
    uint32_t src[kChunk];
    uint8_t keep[kChunk];

    Shader(const Target& target, const State& state, const Texture* texture, const Vertex* v)
        : t(target), s(state), tex(texture)
    {
        textured = tex && tex->argb && tex->width > 0 && tex->height > 0;
        tw = textured ? tex->width : 1;
        th = textured ? tex->height : 1;
        // Texture coordinates are in texels; with differing 1/w they are
        // interpolated divided by w and divided back per pixel.
        perspective = !(v[0].rhw == v[1].rhw && v[1].rhw == v[2].rhw);
        auto w = [&](int i) { return perspective ? static_cast<double>(v[i].rhw) : 1.0; };
        pu = MakePlane(v, v[0].u * tw * w(0), v[1].u * tw * w(1), v[2].u * tw * w(2));
        pv = MakePlane(v, v[0].v * th * w(0), v[1].v * th * w(1), v[2].v * th * w(2));
        pw = MakePlane(v, w(0), w(1), w(2));
        pz = MakePlane(v, v[0].z * 65535.0, v[1].z * 65535.0, v[2].z * 65535.0);
        if (textured && (s.magLinear || s.minLinear)) {
            // Texels per pixel over the whole triangle choose the filter.
            double texelArea = std::fabs((v[1].u - v[0].u) * (v[2].v - v[0].v) - (v[2].u - v[0].u) * (v[1].v - v[0].v)) *
                               tw * th;
            double pixelArea = std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[2].x - v[0].x) * (v[1].y - v[0].y));
            bilinear = texelArea > pixelArea ? s.minLinear : s.magLinear;
        }
        flatColor = v[0].diffuse == v[1].diffuse && v[1].diffuse == v[2].diffuse;
        if (!flatColor) {
            for (int k = 0; k < 4; ++k) {
                int shift = 24 - 8 * k;  // a, r, g, b
                pc[k] = MakePlane(v, Channel(v[0].diffuse, shift), Channel(v[1].diffuse, shift),
                                  Channel(v[2].diffuse, shift));
            }
        }
        flat = v[0].diffuse;
        zTest = s.zEnable && t.depth;
        blend = PickBlend(s);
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

    // Pixels lo..hi of the row; returns how many were shaded.
    long Row(int64_t row, int64_t lo, int64_t hi)
    {
        long written = 0;
        uint16_t* dstRow = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.color) + row * t.colorPitch);
        uint16_t* zRow =
            zTest ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.depth) + row * t.depthPitch) : nullptr;
        const double cy = static_cast<double>(row) + 0.5;
        for (int64_t x0 = lo; x0 <= hi; x0 += kChunk) {
            int n = static_cast<int>(std::min<int64_t>(kChunk, hi - x0 + 1));
            const double cx = static_cast<double>(x0) + 0.5;
            // Source colours: in src, or straight in the texture.
            const uint32_t* span = src;
            if (textured) {
                const uint32_t* texels = tex->argb;
                if (bilinear) {
                    double u = pu.At(cx, cy), vv = pv.At(cx, cy), ww = pw.At(cx, cy);
                    for (int i = 0; i < n; ++i, u += pu.dx, vv += pv.dx, ww += pw.dx) {
                        double inv = ww != 0 ? 1.0 / ww : 0.0;
                        src[i] = Bilinear(texels, tw, th, u * inv, vv * inv);
                    }
                } else if (!perspective) {
                    // 16.16 fixed-point steps along the span.
                    int64_t u = Fixed16(pu.At(cx, cy)), du = Fixed16(pu.dx);
                    int64_t vv = Fixed16(pv.At(cx, cy)), dv = Fixed16(pv.dx);
                    for (int i = 0; i < n; ++i, u += du, vv += dv)
                        src[i] = texels[Wrap(vv >> 16, th) * tw + Wrap(u >> 16, tw)];
                } else {
                    double u = pu.At(cx, cy), vv = pv.At(cx, cy), ww = pw.At(cx, cy);
                    for (int i = 0; i < n; ++i, u += pu.dx, vv += pv.dx, ww += pw.dx) {
                        double inv = ww != 0 ? 1.0 / ww : 0.0;
                        src[i] = texels[TexelIndex(vv * inv, th) * tw + TexelIndex(u * inv, tw)];
                    }
                }
                if ((mod || !flatColor) && span != src) {
                    std::copy_n(span, n, src);
                    span = src;
                }
                if (mod) {
                    for (int i = 0; i < n; ++i) {
                        uint32_t c = src[i];
                        src[i] = (c & 0xFF000000u) | (static_cast<uint32_t>(mod->r[(c >> 16) & 0xFF]) << 16) |
                                 (static_cast<uint32_t>(mod->g[(c >> 8) & 0xFF]) << 8) | mod->b[c & 0xFF];
                    }
                } else if (!flatColor) {
                    // The colour in 16.16 fixed point, stepped along the span.
                    int64_t c[3], dc[3];
                    for (int k = 0; k < 3; ++k) {
                        c[k] = Fixed16(pc[k + 1].At(cx, cy));
                        dc[k] = Fixed16(pc[k + 1].dx);
                    }
                    for (int i = 0; i < n; ++i) {
                        uint32_t d = 0;
                        for (int k = 0; k < 3; ++k) {
                            d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (16 - 8 * k);
                            c[k] += dc[k];
                        }
                        src[i] = Modulate(src[i], d);
                    }
                }
            } else if (flatColor) {
                std::fill_n(src, n, flat);
            } else {
                int64_t c[4], dc[4];
                for (int k = 0; k < 4; ++k) {
                    c[k] = Fixed16(pc[k].At(cx, cy));
                    dc[k] = Fixed16(pc[k].dx);
                }
                for (int i = 0; i < n; ++i) {
                    uint32_t d = 0;
                    for (int k = 0; k < 4; ++k) {
                        d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (24 - 8 * k);
                        c[k] += dc[k];
                    }
                    src[i] = d;
                }
            }
            if (zAlwaysPasses && s.zWrite && !s.alphaTest) {
                uint16_t* stored = zRow + x0;
                if (zFlat) {
                    std::fill_n(stored, n, zFlatValue);
                } else {
                    int64_t z = Fixed16(pz.At(cx, cy)), dz = Fixed16(pz.dx);
                    for (int i = 0; i < n; ++i, z += dz)
                        stored[i] = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                }
            }
            if (masked) {
                if (s.alphaTest) {
                    for (int i = 0; i < n; ++i)
                        keep[i] = alphaPass[span[i] >> 24];
                } else {
                    std::fill_n(keep, n, uint8_t{1});
                }
                if (zRow && zAlwaysPasses && zFlat) {
                    uint16_t* stored = zRow + x0;
                    if (s.zWrite)
                        for (int i = 0; i < n; ++i)
                            stored[i] = keep[i] ? zFlatValue : stored[i];
                } else if (zRow) {
                    // Depth in 16.16 fixed point of the 0..65535 range.
                    int64_t z = Fixed16(pz.At(cx, cy)), dz = Fixed16(pz.dx);
                    uint16_t* stored = zRow + x0;
                    for (int i = 0; i < n; ++i, z += dz) {
                        if (!keep[i])
                            continue;
                        int zv = static_cast<int>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                        if (!zAlwaysPasses && !Compare(s.zFunc, zv, stored[i])) {
                            keep[i] = 0;
                            continue;
                        }
                        if (s.zWrite)
                            stored[i] = static_cast<uint16_t>(zv);
                    }
                }
                blend(dstRow + x0, span, keep, n);
            } else {
                blend(dstRow + x0, span, nullptr, n);
            }
            written += n;
        }
        return written;
    }
};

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

    // Edges, stepped row by row with exact integers. For an edge from a to b,
    // E(px, py) = dx (py - ya) - dy (px - xa) at the pixel centre px = 16 i + 8,
    // and a pixel is inside when E + tl > 0 for all three edges (tl = 1 on top
    // and left edges, so pixels on them belong to this triangle).
    struct Edge {
        int kind;  // 1: bounds the span on the left, -1: on the right, 0: horizontal
        int64_t q, r, d, dq, dr;  // floor(N / d) and its remainder, stepped per row
        int64_t k, dk;             // horizontal edges: E + tl, per row
    } e[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3;
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        int tl = (dy < 0 || (dy == 0 && dx > 0)) ? 1 : 0;
        int64_t py = rowLo * kSub + kHalf;
        int64_t A = -dy;
        int64_t K = A * kHalf + dx * (py - Y[i]) + dy * X[i] + tl;
        int64_t S = A * kSub;
        Edge& ed = e[i];
        ed = {};
        if (S == 0) {
            ed.kind = 0;
            ed.k = K;
            ed.dk = dx * kSub;
            continue;
        }
        // S > 0: i > -K / S, so lo = floor(-K / S) + 1. S < 0: i < K / -S, so
        // hi = -floor(-K / -S) - 1. Either way N = -K over d = |S|.
        ed.kind = S > 0 ? 1 : -1;
        ed.d = S > 0 ? S : -S;
        int64_t n = -K, dn = -dx * kSub;
        ed.q = FloorDiv(n, ed.d);
        ed.r = n - ed.q * ed.d;
        ed.dq = FloorDiv(dn, ed.d);
        ed.dr = dn - ed.dq * ed.d;
    }

    Shader shader(t, s, tex, v);
    long written = 0;
    for (int64_t row = rowLo; row <= rowHi; ++row) {
        int64_t lo = clipL, hi = clipR - 1;
        for (Edge& ed : e) {
            if (ed.kind == 0) {
                if (ed.k <= 0)
                    hi = lo - 1;
                ed.k += ed.dk;
                continue;
            }
            if (ed.kind > 0)
                lo = std::max(lo, ed.q + 1);
            else
                hi = std::min(hi, -ed.q - 1);
            ed.q += ed.dq;
            ed.r += ed.dr;
            if (ed.r >= ed.d) {
                ++ed.q;
                ed.r -= ed.d;
            }
        }
        if (lo > hi)
            continue;
        written += shader.Row(row, lo, hi);
    }
    return written;
}

bool DrawQuad(const Target& t, const State& s, const Texture* tex, const Vertex* v, long* written)
{
    if (!t.color)
        return false;
    int64_t X[6], Y[6];
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || std::fabs(v[i].x) > 1e6f ||
            std::fabs(v[i].y) > 1e6f || v[i].rhw != v[0].rhw || v[i].z != v[0].z || v[i].diffuse != v[0].diffuse)
            return false;
        X[i] = std::llround(static_cast<double>(v[i].x) * kSub);
        Y[i] = std::llround(static_cast<double>(v[i].y) * kSub);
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
    Plane pu = MakePlane(v, v[0].u, v[1].u, v[2].u), pv = MakePlane(v, v[0].v, v[1].v, v[2].v);
    for (int i = 3; i < 6; ++i)
        if (std::fabs(pu.At(v[i].x, v[i].y) - v[i].u) > 1e-5 || std::fabs(pv.At(v[i].x, v[i].y) - v[i].v) > 1e-5)
            return false;

    // The pixels whose centres lie on or right of the left edge, on or below
    // the top edge, and strictly inside the right and bottom ones: what the
    // two triangles give under the top-left rule.
    int64_t lo = std::max<int64_t>(-FloorDiv(-(x0 - kHalf), kSub), std::max(0, t.clipLeft));
    int64_t hi = std::min<int64_t>(-FloorDiv(-(x1 - kHalf), kSub) - 1, std::min(t.width, t.clipRight) - 1);
    int64_t top = std::max<int64_t>(-FloorDiv(-(y0 - kHalf), kSub), std::max(0, t.clipTop));
    int64_t bottom = std::min<int64_t>(-FloorDiv(-(y1 - kHalf), kSub) - 1, std::min(t.height, t.clipBottom) - 1);
    *written = 0;
    if (lo > hi || top > bottom)
        return true;
    Shader shader(t, s, tex, v);
    for (int64_t row = top; row <= bottom; ++row)
        *written += shader.Row(row, lo, hi);
    return true;
}

}  // namespace raster_reference
