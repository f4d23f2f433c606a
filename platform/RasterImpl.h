// What the rasterizer's rooms share: the fixed-point helpers, the blend
// arithmetic every level's tails fall back on, the triangle's edges and its
// shader, and the table of the vector level's kernels. Helpers have internal
// linkage: the vector files are built with other instruction sets, and none of
// their copies may stand in for the plain ones.
#pragma once

#include "platform/Raster.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace platform::raster {

// A span's blend: n source pixels onto dst where keep is set (no mask: all),
// dithered by the words from dither on (null: cut).
using BlendFn = void (*)(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n, const uint32_t* dither);
using BlendTable = std::array<std::array<BlendFn, 10>, 10>;

namespace {

// Vertex positions are snapped to 1/16 pixel; edge tests are exact integers.
constexpr int kSub = 16;
constexpr int kHalf = kSub / 2;
// Pixels blended per pass over the span buffers.
constexpr int kChunk = 256;
// The triangles a band's deferred shading holds at once: ids are 16 bits.
constexpr size_t kMaxWaiting = 65535;
static_assert(kChunk % 8 == 0, "the vector kernels' passes end at a chunk's end");
// A row of the dither pattern holds a chunk from any phase, and a last pass of sixteen.
constexpr int kDitherRow = kChunk + 32;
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

// Fixed16 within what a 32-bit lane steps without overflowing.
inline int LaneFixed16(double x)
{
    return static_cast<int>(std::clamp<int64_t>(Fixed16(x), -(int64_t{1} << 30), int64_t{1} << 30));
}

// A vertex's depth, rhw or texture coordinate as the rasterizer reads it:
// NaN as 0, an infinity as the largest float of its sign, so that such a
// vertex draws as a finite one does (vertices come from outside).
inline float Tamed(float x) { return x != x ? 0.0f : std::clamp(x, -FLT_MAX, FLT_MAX); }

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

// A texel index (or a 24.8 position, size in 256ths) wrapped into 0..size - 1:
// the device's default addressing repeats the texture.
inline int64_t Wrap(int64_t t, int64_t size)
{
    const int64_t r = t % size;
    return r < 0 ? r + size : r;
}

// Bilinear positions (24.8) are floored within this bound before they wrap:
// whole floats, and a wrap in 32-bit lanes.
constexpr float kPositionBound = 8388608.0f;  // 2^23

// A blend factor as what it reads (0 and 255 read nothing) and whether it is
// 255 less that, the same for every width of the blend.
enum class Operand { kZero, kFull, kSource, kSourceAlpha, kDest };
struct FactorForm {
    Operand operand;
    bool inverse;
};

constexpr FactorForm FormOfFactor(int f)
{
    switch (f) {
    case D3DBLEND_ONE:
    case D3DBLEND_DESTALPHA:  // the 5-6-5 target has no alpha: it reads as opaque
        return {Operand::kFull, false};
    case D3DBLEND_SRCCOLOR:
        return {Operand::kSource, false};
    case D3DBLEND_INVSRCCOLOR:
        return {Operand::kSource, true};
    case D3DBLEND_SRCALPHA:
        return {Operand::kSourceAlpha, false};
    case D3DBLEND_INVSRCALPHA:
        return {Operand::kSourceAlpha, true};
    case D3DBLEND_DESTCOLOR:
        return {Operand::kDest, false};
    case D3DBLEND_INVDESTCOLOR:
        return {Operand::kDest, true};
    default:  // ZERO, INVDESTALPHA
        return {Operand::kZero, false};
    }
}

// The factor F of one channel: what it reads, taken from 255 or not (the
// operands in Operand's order).
template <int F>
inline int Factor(int cs, int as, int cd)
{
    constexpr FactorForm form = FormOfFactor(F);
    const int operands[] = {0, 255, cs, as, cd};
    const int v = operands[static_cast<int>(form.operand)];
    return form.inverse ? 255 - v : v;
}

template <int SRC, int DST>
inline int Blend1(int cs, int as, int cd)
{
    int sum = cs * Factor<SRC>(cs, as, cd) + cd * Factor<DST>(cs, as, cd);
    return Div255(std::min(sum, 255 * 255));
}

template <int SRC, int DST>
inline uint16_t BlendPixel(uint32_t s, uint16_t d, uint32_t w)
{
    int as = static_cast<int>(s >> 24), rs = (s >> 16) & 0xFF, gs = (s >> 8) & 0xFF, bs = s & 0xFF;
    int rd = Expand5(d >> 11), gd = Expand6((d >> 5) & 0x3F), bd = Expand5(d & 0x1F);
    int r = std::min(255, Blend1<SRC, DST>(rs, as, rd) + static_cast<int>((w >> 16) & 0xFF));
    int g = std::min(255, Blend1<SRC, DST>(gs, as, gd) + static_cast<int>((w >> 8) & 0xFF));
    int b = std::min(255, Blend1<SRC, DST>(bs, as, bd) + static_cast<int>(w & 0xFF));
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

#if defined(__SSE2__)
// Eight pixels at a time, with the same arithmetic as Blend1: each channel in
// a 16-bit lane, products saturated and cut to 255 * 255, rounded over 255.
template <int F>
inline __m128i FactorV(__m128i cs, __m128i as, __m128i cd)
{
    constexpr FactorForm form = FormOfFactor(F);
    const __m128i full = _mm_set1_epi16(255), operands[] = {_mm_setzero_si128(), full, cs, as, cd};
    const __m128i v = operands[static_cast<int>(form.operand)];
    return form.inverse ? _mm_sub_epi16(full, v) : v;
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

#if defined(__SSE2__)
// Eight new pixels where the mask's bytes are set, the old ones where they are 0.
inline __m128i KeepMasked(__m128i out, __m128i old, const uint8_t* keep)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i k = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep)), zero);
    __m128i drop = _mm_cmpeq_epi16(k, zero);
    return _mm_or_si128(_mm_andnot_si128(drop, out), _mm_and_si128(drop, old));
}
#endif

#if defined(__SSE2__)
// A dither word's channels added to blended channels in 16-bit lanes, at most 255.
inline __m128i Dither16(__m128i c, __m128i d)
{
    return _mm_min_epi16(_mm_add_epi16(c, d), _mm_set1_epi16(255));
}
#endif

// Blends n source pixels (0xAARRGGBB) over the destination where keep[i] is
// set (everywhere without a mask), dithered by the words from dither on.
template <int SRC, int DST>
void BlendSpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n, const uint32_t* dither)
{
    int i = 0;
#if defined(__SSE2__)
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
        if (dither) {
            const __m128i wl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + i));
            const __m128i wh = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + i + 4));
            const __m128i rb = Channel16(wl, wh, 0);
            r = Dither16(r, rb);
            g = Dither16(g, Channel16(wl, wh, 8));
            b = Dither16(b, rb);
        }
        __m128i out = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                                                _mm_slli_epi16(_mm_srli_epi16(g, 2), 5)),
                                   _mm_srli_epi16(b, 3));
        if (keep) out = KeepMasked(out, d, keep + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i) {
        if (keep && !keep[i])
            continue;
        dst[i] = BlendPixel<SRC, DST>(src[i], dst[i], dither ? dither[i] : 0);
    }
}

// A colour raised by a dither word, each channel at most 255 (alpha as it is).
inline uint32_t Dithered(uint32_t s, uint32_t w)
{
    const uint32_t r = std::min<uint32_t>(255, ((s >> 16) & 0xFF) + ((w >> 16) & 0xFF));
    const uint32_t g = std::min<uint32_t>(255, ((s >> 8) & 0xFF) + ((w >> 8) & 0xFF));
    const uint32_t b = std::min<uint32_t>(255, (s & 0xFF) + (w & 0xFF));
    return (s & 0xFF000000u) | (r << 16) | (g << 8) | b;
}

inline uint16_t Pack(uint32_t s)
{
    return static_cast<uint16_t>((((s >> 16) & 0xF8) << 8) | (((s >> 8) & 0xFC) << 3) | ((s & 0xF8) >> 3));
}

template <class Form, int SRC, int... DSTS>
constexpr auto Row(std::integer_sequence<int, DSTS...>)
{
    return std::array<BlendFn, sizeof...(DSTS)>{Form::template kSpan<SRC, DSTS + 1>...};
}

template <class Form, int... SRCS>
constexpr auto Table(std::integer_sequence<int, SRCS...>)
{
    return std::array<std::array<BlendFn, 10>, sizeof...(SRCS)>{
        Row<Form, SRCS + 1>(std::make_integer_sequence<int, 10>{})...};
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

// The first pass of deferred shading in its common case: LESSEQUAL with Z
// written and every depth of the run inside the range, z the first pixel's
// in 16.16 fixed point. Where a pixel passes its depth is written and the
// triangle's id recorded.
inline void DepthRunTail(uint16_t* stored, uint16_t* ids, int64_t z, int64_t dz, int n, uint16_t id)
{
    for (int i = 0; i < n; ++i, z += dz) {
        const auto zv = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
        if (zv <= stored[i]) {
            stored[i] = zv;
            ids[i] = id;
        }
    }
}

inline int Lane(int64_t x) { return static_cast<int>(static_cast<uint32_t>(x)); }

}  // namespace


// The span loops of each pair of blend factors, for SSE2 and for AVX2 (which
// the AVX-512 level takes too).
extern const BlendTable kBlendTable;
extern const BlendTable kBlendTableAvx2;

// The blend of a state's factors (a copy where it does not blend) from table.
BlendFn PickBlend(const State& s, const BlendTable& table = kBlendTable);
// Packs n source pixels (0xAARRGGBB) onto the destination where keep[i] is
// set (everywhere without a mask).
void CopySpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n, const uint32_t* dither);

// The ordered dither's words, row y & 3 from column x & 3 on: what each
// channel gains before it is cut to 5-6-5 (0..7 for red and blue, 0..3 for
// green), from a 4 x 4 pattern of thresholds 0..15.
struct DitherTable {
    uint32_t rows[4][kDitherRow];
    // The same words' red and blue (rb), and green (g), times 256 in the 16-bit
    // lanes of the bilinear filter's channels: what it adds to its last sum.
    uint32_t rb[4][kDitherRow], g[4][kDitherRow];
};
extern const DitherTable kDither;
inline const uint32_t* DitherAt(int64_t x, int64_t y) { return &kDither.rows[y & 3][x & 3]; }

// Texel channels times one flat diffuse colour, per channel.
struct ModulateTable {
    uint32_t color = 0;
    uint8_t r[256], g[256], b[256];
};

const ModulateTable& TableFor(uint32_t color);
const uint8_t* AlphaPassTable(int func, int ref);

// A value interpolated over the triangle: a(x, y) = base + dx * x + dy * y.
// No member initialisers: clearing a Shader's planes (its colour planes are
// only read for a gouraud triangle) took a string store for every triangle.
struct Plane {
    double base, dx, dy;
    double At(double x, double y) const { return base + dx * x + dy * y; }
};

Plane MakePlane(const Vertex* v, double a0, double a1, double a2);

// A bilinear row's texel positions in single precision, from its chunk's
// anchor on: X = 256 u - 128 w, Y the same of v, and W = w at pixel
// anchor + i are at[k] + step[k] i, and the 24.8 position is X / W (Y / W),
// bounded, floored and wrapped into the texture. A division a pixel in eight float
// lanes costs less than stepping the position in fixed point between exact
// ends a few pixels apart, or a division in doubles, and errs by a few parts
// in ten million of the position: rarely a unit of the filter's weights.
struct ExactLine {
    float at[3], step[3];
};

#if defined(__SSE2__)
// One run of a triangle's bilinear pixels, for the kernels that shade a
// triangle's runs at once: its ExactLine's values at its anchor, its first
// pixel from the anchor, its pixels, where they go (the row has room for
// n + 7 from there), and for a gouraud triangle its diffuse channels at the
// first pixel (DiffuseLanes').
struct ExactJob {
    float at[3];
    int skip, n;
    uint16_t* target;
    const uint32_t* dither;  // the dither words of target's pixels, or null
    __m128i c;
};
#endif

using DepthRunFn = void (*)(uint16_t*, uint16_t*, int64_t, int64_t, int, uint16_t);

// One row's run of the depth pass of a triangle: n pixels from stored and
// ids, the first one's depth z in 16.16 fixed point; room pixels from stored
// on lie in the row's depths and ids (the AVX2 kernel's last pass).
struct DepthRow {
    uint16_t* stored;
    uint16_t* ids;
    int64_t z;
    int n;
    int room;
};

#if defined(__SSE2__)
using ExactRunFn = void (*)(const ExactLine&, int, int, const uint32_t*, int, int, bool, bool, __m128i, __m128i,
                            __m128i, uint32_t*);
using ExactJobsFn = void (*)(const ExactJob*, int, const float*, const uint32_t*, int, int, bool, bool, __m128i,
                             __m128i);
using CopyFn = void (*)(uint16_t*, const uint32_t*, int, int, const uint32_t*);

struct Kernels {
    // These three null for SSE2; AVX2 and AVX-512 filter whole spans with
    // their positions worked out in registers.
    ExactRunFn exactRun;
    ExactJobsFn exactJobs;
    CopyFn copy;
    DepthRunFn depthRun;
    const BlendTable* blends;
};

// The level in use (0 SSE2, 1 AVX2, 2 AVX-512) and its kernels.
extern int g_level;
extern Kernels g_kernels;

// The SSE2 level's depth pass; the AVX2 level's (the AVX-512 level's too).
void DepthRunSse2(uint16_t* stored, uint16_t* ids, int64_t z, int64_t dz, int n, uint16_t id);
void DepthRunAvx2(uint16_t* stored, uint16_t* ids, int64_t z, int64_t dz, int n, uint16_t id);
// The AVX2 depth kernel over a triangle's gathered rows, its steps set up once.
void DepthRowsAvx2(const DepthRow* rows, int count, int64_t dz, uint16_t id);
void ExactRunAvx2(const ExactLine& line, int skip, int n, const uint32_t* texels, int tw, int th, bool modulate,
                  bool gouraud, __m128i c, __m128i dc, __m128i flat, uint32_t* out);
void ExactJobsAvx2(const ExactJob* jobs, int count, const float* step, const uint32_t* texels, int tw, int th,
                   bool modulate, bool gouraud, __m128i dc, __m128i flat);
void CopyAvx2(uint16_t* dst, const uint32_t* src, int n, int room, const uint32_t* dither);
void CopyAvx512(uint16_t* dst, const uint32_t* src, int n, int room, const uint32_t* dither);
// Where a row's runs of one id start (MarkCuts in Raster.cpp), with AVX2.
void MarkCutsAvx2(const uint16_t* ids, int n, uint64_t* cuts);
#endif

// Everything a triangle's pixels need, set up once: the attribute planes, the
// blend, the texture and the tests. Row() shades one run of pixels of a row.
struct Shader {
    Target t;
    State s;
    const Texture* tex;
    bool textured = false;
    int tw = 1, th = 1;
    bool perspective = false;
    bool bilinear = false;
    Plane pu, pv, pw, pz, pc[4];  // pc set for a gouraud triangle only
    int diffuseStep[4] = {};  // LaneFixed16 of pc's steps along a row
    // pc's planes in DiffuseLanes' lane order (b, g, r, a), for a gouraud triangle.
    alignas(16) double diffuseBase[4], diffuseDx[4], diffuseDy[4];
    Plane exactX, exactY;  // 256 pu - 128 pw and 256 pv - 128 pw, for ExactLine
    float lineStep[3];  // ExactLine's steps, the triangle's
    bool flatColor = true;
    uint32_t flat = 0;
    bool zTest = false, zAlwaysPasses = false, zFlat = false, masked = false;
    uint16_t zFlatValue = 0;
    BlendFn blend = nullptr;
    const ModulateTable* mod = nullptr;
    const uint8_t* alphaPass = nullptr;
    // The thread's span buffers.
    uint32_t* src;
    uint8_t* keep;
    uint16_t* depth;
    int32_t *texelX, *texelY;  // 24.8 texel positions of a span's pixels
    int64_t spanLo = 0, spanHi = -1;  // the row's pixels in the triangle
    uint16_t recordId = 0;  // the first pass of deferred shading records this id, not colours


    Shader(const Target& target, const State& state, const Texture* texture, const Vertex* v);

    // Source colours of n pixels from anchor + skip on a row: in src, or
    // straight in the texture. Values stepped along the row start at the
    // anchor, the start of the pixels' chunk of the row, whichever of them are
    // shaded: a pixel's colour depends on its triangle and position alone.
    const uint32_t* Shade(int64_t anchor, int skip, int n, double cy);
    // ExactLine's values at pixel anchor of the row at cy.
    void LineAt(int64_t anchor, double cy, float* at) const;
    // Bilinear texels (times the diffuse colour) of n pixels from anchor +
    // skip, each pixel's texel position worked out from ExactLine.
    void BilinearSpan(int64_t anchor, int skip, int n, double cy);
#if defined(__SSE2__)
    // The diffuse channels (b, g, r, and alpha or a constant 255) at pixel x0
    // in 16.16 lanes, and their step along the row.
    void DiffuseLanes(int64_t anchor, int skip, double cy, __m128i* C, __m128i* dC, bool alpha = false) const;
#endif
    // The first pass: ids set to this triangle's where keep is.
    void Record(uint16_t* ids, const uint8_t* k, int m) const;
    // Pixels lo..hi of the row; returns how many were shaded. The Z test
    // comes first: a run no pixel of which passes is not shaded at all, and
    // only the pixels from the first to the last that pass are.
    // With idRow (the row's ids), the first pass of deferred shading.
    long Row(int64_t row, int64_t lo, int64_t hi, uint16_t* idRow = nullptr);
};

// Inline: deferred shading's resolve takes them for every run.
inline void Shader::LineAt(int64_t anchor, double cy, float* at) const
{
    const double ca = static_cast<double>(anchor) + 0.5;
    at[0] = static_cast<float>(exactX.At(ca, cy));
    at[1] = static_cast<float>(exactY.At(ca, cy));
    at[2] = static_cast<float>(pw.At(ca, cy));
}

#if defined(__SSE2__)
// The diffuse channels (b, g, r, and alpha or a constant 255) at pixel x0
// in 16.16 lanes, and their step along the row.
inline void Shader::DiffuseLanes(int64_t anchor, int skip, double cy, __m128i* C, __m128i* dC, bool alpha) const
{
    // The four planes two at a time: LaneFixed16 of each At, bounded
    // before it is truncated (the bounds are whole, so that gives
    // the same), NaN as 0.
    const __m128d cx = _mm_set1_pd(static_cast<double>(anchor) + 0.5), y = _mm_set1_pd(cy);
    const __m128d bound = _mm_set1_pd(static_cast<double>(int64_t{1} << 30));
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
        const __m128d at = _mm_add_pd(_mm_add_pd(_mm_load_pd(diffuseBase + 2 * h),
                                                 _mm_mul_pd(_mm_load_pd(diffuseDx + 2 * h), cx)),
                                      _mm_mul_pd(_mm_load_pd(diffuseDy + 2 * h), y));
        const __m128d scaled = _mm_mul_pd(at, _mm_set1_pd(65536.0));
        const __m128d rounded =
            _mm_add_pd(scaled, _mm_or_pd(_mm_and_pd(scaled, _mm_set1_pd(-0.0)), _mm_set1_pd(0.5)));
        const __m128d bounded = _mm_min_pd(_mm_max_pd(rounded, _mm_sub_pd(_mm_setzero_pd(), bound)), bound);
        half[h] = _mm_cvttpd_epi32(_mm_andnot_pd(_mm_cmpunord_pd(scaled, scaled), bounded));
    }
    const __m128i steps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(diffuseStep));
    __m128i step = _mm_shuffle_epi32(steps, _MM_SHUFFLE(0, 1, 2, 3));  // b, g, r, a
    const __m128i times = _mm_set1_epi32(skip);
    // step * skip in 32-bit lanes (wrapping), from SSE2's 32 x 32 -> 64 products.
    const __m128i even = _mm_mul_epu32(step, times), odd = _mm_mul_epu32(_mm_srli_epi64(step, 32), times);
    const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                               _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
    __m128i c = _mm_add_epi32(_mm_unpacklo_epi64(half[0], half[1]), product);
    if (!alpha) {
        const __m128i alphaLane = _mm_setr_epi32(0, 0, 0, -1);
        c = _mm_or_si128(_mm_andnot_si128(alphaLane, c), _mm_and_si128(alphaLane, _mm_set1_epi32(255 << 16)));
        step = _mm_andnot_si128(alphaLane, step);
    }
    *C = c;
    *dC = step;
}
#endif

// A triangle's rows and, row by row, its pixels in them.
struct TriangleEdges {
    Vertex v[3];
    int64_t rowLo = 0, rowHi = -1;
    int clipL = 0, clipR = 0;
    // Edges, stepped row by row with exact integers. For an edge from a to b,
    // E(px, py) = dx (py - ya) - dy (px - xa) at the pixel centre px = 16 i + 8,
    // and a pixel is inside when E + tl > 0 for all three edges (tl = 1 on top
    // and left edges, so pixels on them belong to this triangle).
    struct Edge {
        int kind;  // 1: bounds the span on the left, -1: on the right, 0: horizontal
        int64_t q, r, d, dq, dr;  // floor(N / d) and its remainder, stepped per row
        int64_t k, dk;             // horizontal edges: E + tl, per row
    } e[3];

    // False when the triangle draws nothing (refused, culled, empty or clipped away).
    bool Setup(const Target& t, const State& s, const Vertex& a, const Vertex& b, const Vertex& c);

    // The pixels lo..hi of the next row, from rowLo on (lo > hi: none).
    // Without branches: which edges bound which side changes from triangle
    // to triangle, and the carries from row to row.
    void Next(int64_t* lo, int64_t* hi)
    {
        int64_t l = clipL, h = clipR - 1;
        bool outside = false;
        for (Edge& ed : e) {
            const int64_t bound = ed.kind > 0 ? ed.q + 1 : -ed.q - 1;
            l = ed.kind > 0 ? std::max(l, bound) : l;
            h = ed.kind < 0 ? std::min(h, bound) : h;
            outside |= ed.kind == 0 && ed.k <= 0;
            ed.k += ed.dk;
            // Horizontal edges step q too (d = 0), unread.
            ed.r += ed.dr;
            const int64_t carry = ed.r >= ed.d ? 1 : 0;
            ed.q += ed.dq + carry;
            ed.r -= ed.d & -carry;
        }
        *lo = l;
        *hi = outside ? l - 1 : h;
    }
};

// The pixels of six vertices that make two triangles of one upright rectangle
// with one texture mapping; false for anything else.
bool QuadRect(const Target& t, const State& s, const Vertex* v, int64_t* lo, int64_t* hi, int64_t* top,
              int64_t* bottom);

#if defined(__SSE2__)
// The depth pass of a triangle's rows with AVX2 (RasterAvx2.cpp says how).
uint64_t DepthPassAvx2(TriangleEdges& edges, int64_t row, int rows, const Plane& pz, int64_t dz, uint8_t* depthRow,
                       int depthPitch, uint16_t* idRow, int idPitch, int room, int32_t* extent, uint16_t id);
#endif

}  // namespace platform::raster
