#include "platform/Raster.h"

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace platform::raster {
namespace {

// Vertex positions are snapped to 1/16 pixel; edge tests are exact integers.
constexpr int kSub = 16;
constexpr int kHalf = kSub / 2;
// Pixels blended per pass over the span buffers.
constexpr int kChunk = 256;
// The triangles a band's deferred shading holds at once: ids are 16 bits.
constexpr size_t kMaxWaiting = 65535;
static_assert(kChunk % 8 == 0, "the vector kernels' passes end at a chunk's end");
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

// Blends n source pixels (0xAARRGGBB) over the destination where keep[i] is
// set (everywhere without a mask).
template <int SRC, int DST>
void BlendSpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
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
        dst[i] = BlendPixel<SRC, DST>(src[i], dst[i]);
    }
}

inline uint16_t Pack(uint32_t s)
{
    return static_cast<uint16_t>((((s >> 16) & 0xF8) << 8) | (((s >> 8) & 0xFC) << 3) | ((s & 0xF8) >> 3));
}

void CopySpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        // Top five, six and five bits of red, green and blue in place, as Pack.
        auto pack4 = [](__m128i c) {
            __m128i r = _mm_and_si128(_mm_srli_epi32(c, 8), _mm_set1_epi32(0xF800));
            __m128i g = _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0));
            __m128i b = _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F));
            // Sign-extended so that the signed pack keeps all sixteen bits.
            __m128i v = _mm_or_si128(_mm_or_si128(r, g), b);
            return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        };
        __m128i out = _mm_packs_epi32(pack4(lo), pack4(hi));
        if (keep) out = KeepMasked(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), keep + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i)
        if (!keep || keep[i])
            dst[i] = Pack(src[i]);
}

#if defined(__SSE2__)
// BlendSpan sixteen pixels at a time, lane for lane the same arithmetic.
template <int F>
__attribute__((target("avx2"))) inline __m256i FactorV16(__m256i cs, __m256i as, __m256i cd)
{
    constexpr FactorForm form = FormOfFactor(F);
    const __m256i full = _mm256_set1_epi16(255), operands[] = {_mm256_setzero_si256(), full, cs, as, cd};
    const __m256i v = operands[static_cast<int>(form.operand)];
    return form.inverse ? _mm256_sub_epi16(full, v) : v;
}

template <int SRC, int DST>
__attribute__((target("avx2"))) inline __m256i Blend1V16(__m256i cs, __m256i as, __m256i cd)
{
    __m256i sum = _mm256_adds_epu16(_mm256_mullo_epi16(cs, FactorV16<SRC>(cs, as, cd)),
                                    _mm256_mullo_epi16(cd, FactorV16<DST>(cs, as, cd)));
    sum = _mm256_sub_epi16(sum, _mm256_subs_epu16(sum, _mm256_set1_epi16(static_cast<short>(65025))));
    __m256i x = _mm256_add_epi16(sum, _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
}

// One channel of sixteen 0xAARRGGBB pixels in 16-bit lanes, in pixel order
// (the pack works within each half, the permute puts the quarters back).
__attribute__((target("avx2"))) inline __m256i Channel16x16(__m256i lo, __m256i hi, int shift)
{
    const __m256i mask = _mm256_set1_epi32(0xFF);
    const __m256i packed = _mm256_packs_epi32(_mm256_and_si256(_mm256_srli_epi32(lo, shift), mask),
                                              _mm256_and_si256(_mm256_srli_epi32(hi, shift), mask));
    return _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0));
}

template <int SRC, int DST>
__attribute__((target("avx2"))) void BlendSpanAvx2(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n)
{
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 8));
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        const __m256i r5 = _mm256_srli_epi16(d, 11);
        const __m256i g6 = _mm256_and_si256(_mm256_srli_epi16(d, 5), _mm256_set1_epi16(0x3F));
        const __m256i b5 = _mm256_and_si256(d, _mm256_set1_epi16(0x1F));
        const __m256i rd = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
        const __m256i gd = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
        const __m256i bd = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
        const __m256i as = Channel16x16(lo, hi, 24);
        const __m256i r = Blend1V16<SRC, DST>(Channel16x16(lo, hi, 16), as, rd);
        const __m256i g = Blend1V16<SRC, DST>(Channel16x16(lo, hi, 8), as, gd);
        const __m256i b = Blend1V16<SRC, DST>(Channel16x16(lo, hi, 0), as, bd);
        __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), 11),
                                                      _mm256_slli_epi16(_mm256_srli_epi16(g, 2), 5)),
                                      _mm256_srli_epi16(b, 3));
        if (keep) {
            const __m256i k = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + i)));
            out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi16(k, _mm256_setzero_si256()));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    BlendSpan<SRC, DST>(dst + i, src + i, keep ? keep + i : nullptr, n - i);
}
#endif

using BlendFn = void (*)(uint16_t*, const uint32_t*, const uint8_t*, int);

// The span loops of each source and destination factor, in a table.
struct Sse2Blends {
    template <int SRC, int DST>
    static constexpr BlendFn kSpan = &BlendSpan<SRC, DST>;
};
#if defined(__SSE2__)
struct Avx2Blends {
    template <int SRC, int DST>
    static constexpr BlendFn kSpan = &BlendSpanAvx2<SRC, DST>;
};
#endif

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

using BlendTable = std::array<std::array<BlendFn, 10>, 10>;
const BlendTable kBlendTable = Table<Sse2Blends>(std::make_integer_sequence<int, 10>{});
#if defined(__SSE2__)
const BlendTable kBlendTableAvx2 = Table<Avx2Blends>(std::make_integer_sequence<int, 10>{});
#endif

BlendFn PickBlend(const State& s, const BlendTable& table = kBlendTable)
{
    if (!s.blend)
        return &CopySpan;
    int src = s.srcBlend, dst = s.destBlend;
    if (src < 1 || src > 10)
        src = D3DBLEND_ONE;
    if (dst < 1 || dst > 10)
        dst = D3DBLEND_ZERO;
    return table[src - 1][dst - 1];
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

// A value interpolated over the triangle: a(x, y) = base + dx * x + dy * y.
// No member initialisers: clearing a Shader's planes (its colour planes are
// only read for a gouraud triangle) took a string store for every triangle.
struct Plane {
    double base, dx, dy;
    double At(double x, double y) const { return base + dx * x + dy * y; }
};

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

// A bilinear row's texel positions in single precision, from its chunk's
// anchor on: X = 256 u - 128 w, Y the same of v, and W = w at pixel
// anchor + i are at[k] + step[k] i, and the 24.8 position is X / W (Y / W),
// clamped to -256..size * 256 and floored. A division a pixel in eight float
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
    __m128i c;
};
#endif

double Channel(uint32_t c, int shift) { return static_cast<double>((c >> shift) & 0xFF); }

// A texel index along one side: truncation floors what the clamp leaves, and
// NaN goes to 0.
inline int TexelIndex(double x, int size)
{
    if (!(x >= 0))
        return 0;
    if (x >= size - 1)
        return size - 1;
    return static_cast<int>(x);
}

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

#if defined(__SSE2__)
// The diffuse colour of a pixel from its 16.16 channels (b, g, r, 255 << 16)
// in 32-bit lanes, as 16-bit lanes clamped to 0..255.
inline __attribute__((always_inline)) __m128i Diffuse16(__m128i c)
{
    __m128i d = _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_setzero_si128());
    return _mm_min_epi16(_mm_max_epi16(d, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// Div255 of each 16-bit product of texel and colour (alpha times 255 stays itself).
inline __attribute__((always_inline)) __m128i Modulate16(__m128i t, __m128i d)
{
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(t, d), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// One weight in the low four 16-bit lanes.
inline __attribute__((always_inline)) __m128i Weight4(int w)
{
    return _mm_shufflelo_epi16(_mm_cvtsi32_si128(w), 0);
}

// Bilinear's arithmetic for one or two pixels in 16-bit lanes: top and bottom
// hold each pixel's left and right texels (the first pixel in the low half),
// wx and wy its weights.
inline __attribute__((always_inline)) __m128i Bilerp16(__m128i top, __m128i bottom, __m128i wx, __m128i wy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i tl = _mm_unpacklo_epi8(_mm_shuffle_epi32(top, _MM_SHUFFLE(2, 0, 2, 0)), zero);
    const __m128i tr = _mm_unpacklo_epi8(_mm_shuffle_epi32(top, _MM_SHUFFLE(3, 1, 3, 1)), zero);
    const __m128i bl = _mm_unpacklo_epi8(_mm_shuffle_epi32(bottom, _MM_SHUFFLE(2, 0, 2, 0)), zero);
    const __m128i br = _mm_unpacklo_epi8(_mm_shuffle_epi32(bottom, _MM_SHUFFLE(3, 1, 3, 1)), zero);
    const __m128i iwx = _mm_sub_epi16(k256, wx), iwy = _mm_sub_epi16(k256, wy);
    const __m128i h0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(tl, iwx), _mm_mullo_epi16(tr, wx)), 8);
    const __m128i h1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(bl, iwx), _mm_mullo_epi16(br, wx)), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(h0, iwy), _mm_mullo_epi16(h1, wy)), 8);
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


inline int Lane(int64_t x) { return static_cast<int>(static_cast<uint32_t>(x)); }

void DepthRunSse2(uint16_t* stored, uint16_t* ids, int64_t z, int64_t dz, int n, uint16_t id)
{
    int i = 0;
    // Depths in unsigned 32-bit lanes, compared as biased 16-bit ones.
    __m128i za = _mm_setr_epi32(Lane(z + 32768), Lane(z + 32768 + dz), Lane(z + 32768 + 2 * dz),
                                Lane(z + 32768 + 3 * dz));
    __m128i zb = _mm_add_epi32(za, _mm_set1_epi32(Lane(4 * dz)));
    const __m128i step = _mm_set1_epi32(Lane(8 * dz));
    const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
    const __m128i idv = _mm_set1_epi16(static_cast<short>(id));
    for (; i + 8 <= n; i += 8) {
        const __m128i biased = _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(za, 16), bias32),
                                               _mm_sub_epi32(_mm_srli_epi32(zb, 16), bias32));
        __m128i* d = reinterpret_cast<__m128i*>(stored + i);
        const __m128i old = _mm_xor_si128(_mm_loadu_si128(d), bias16);
        const __m128i pass = _mm_xor_si128(_mm_cmpgt_epi16(biased, old), _mm_set1_epi16(-1));
        _mm_storeu_si128(d, _mm_xor_si128(_mm_min_epi16(biased, old), bias16));
        __m128i* p = reinterpret_cast<__m128i*>(ids + i);
        _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(pass, idv), _mm_andnot_si128(pass, _mm_loadu_si128(p))));
        za = _mm_add_epi32(za, step);
        zb = _mm_add_epi32(zb, step);
    }
    DepthRunTail(stored + i, ids + i, z + dz * i, dz, n - i, id);
}

// One pass of sixteen pixels of the AVX2 depth rows, the lanes not in `in`
// left as they are (they lie in the row, so storing them back loses nothing).
// za holds pixels 0-3 and 8-11, zb 4-7 and 12-15: the in-lane pack puts them
// in order with no cross-lane permute.
__attribute__((target("avx2"))) inline void DepthStepAvx2(uint16_t* stored, uint16_t* ids, __m256i za, __m256i zb,
                                                          __m256i idv, __m256i in)
{
    const __m256i zv = _mm256_packus_epi32(_mm256_srli_epi32(za, 16), _mm256_srli_epi32(zb, 16));
    __m256i* d = reinterpret_cast<__m256i*>(stored);
    const __m256i old = _mm256_loadu_si256(d);
    const __m256i least = _mm256_min_epu16(zv, old);
    const __m256i pass = _mm256_and_si256(_mm256_cmpeq_epi16(least, zv), in);
    _mm256_storeu_si256(d, _mm256_blendv_epi8(old, least, in));
    __m256i* p = reinterpret_cast<__m256i*>(ids);
    _mm256_storeu_si256(p, _mm256_blendv_epi8(_mm256_loadu_si256(p), idv, pass));
}

// A triangle's depth steps in the AVX2 kernel's lanes (DepthStepAvx2's order), set up once for its rows.
struct DepthStepsAvx2 {
    __m256i steps, half, step, idv, all, lane;
    int64_t dz;
    uint16_t id;
};

__attribute__((target("avx2"))) inline DepthStepsAvx2 MakeDepthStepsAvx2(int64_t dz, uint16_t id)
{
    return {_mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 8, 9, 10, 11), _mm256_set1_epi32(Lane(dz))),
            _mm256_set1_epi32(Lane(4 * dz)),
            _mm256_set1_epi32(Lane(16 * dz)),
            _mm256_set1_epi16(static_cast<short>(id)),
            _mm256_set1_epi16(-1),
            _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
            dz,
            id};
}

// One row's passes of the AVX2 depth kernel, sixteen pixels a pass, the last one
// masked to the run where the row holds sixteen pixels from it on (room: the
// row's pixels from stored on), else finished in scalar.
__attribute__((target("avx2"))) inline void DepthRowAvx2(const DepthStepsAvx2& k, uint16_t* stored, uint16_t* ids,
                                                         int64_t z, int n, int room)
{
    __m256i za = _mm256_add_epi32(_mm256_set1_epi32(Lane(z + 32768)), k.steps);
    __m256i zb = _mm256_add_epi32(za, k.half);
    int i = 0;
    for (; i + 16 <= n; i += 16) {
        DepthStepAvx2(stored + i, ids + i, za, zb, k.idv, k.all);
        za = _mm256_add_epi32(za, k.step);
        zb = _mm256_add_epi32(zb, k.step);
    }
    if (i == n)
        return;
    if (room - i >= 16)
        DepthStepAvx2(stored + i, ids + i, za, zb, k.idv,
                      _mm256_cmpgt_epi16(_mm256_set1_epi16(static_cast<short>(n - i)), k.lane));
    else
        DepthRunTail(stored + i, ids + i, z + k.dz * i, k.dz, n - i, k.id);
}

// DepthRowAvx2 over a triangle's rows, its depth steps set up once.
__attribute__((target("avx2"))) void DepthRowsAvx2(const DepthRow* rows, int count, int64_t dz, uint16_t id)
{
    const DepthStepsAvx2 k = MakeDepthStepsAvx2(dz, id);
    for (const DepthRow* r = rows; r != rows + count; ++r)
        DepthRowAvx2(k, r->stored, r->ids, r->z, r->n, r->room);
}

// One run alone, with no room known past it: its last pixels in scalar.
__attribute__((target("avx2"))) void DepthRunAvx2(uint16_t* stored, uint16_t* ids, int64_t z, int64_t dz, int n,
                                                  uint16_t id)
{
    DepthRowAvx2(MakeDepthStepsAvx2(dz, id), stored, ids, z, n, n);
}

#define BRAMWOLD_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2")))
// GCC takes the intrinsics' undefined starting registers for uninitialised ones.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// The bilinear kernels and the depth pass's first depths: no multiply-add may fuse the scalar operations'
// roundings away (GCC inlines only between functions of one setting, so all
// of them have it; clang's pragma in a body holds wherever it is inlined).
#if defined(__clang__)
#define BRAMWOLD_NO_FP_CONTRACT
#else
#define BRAMWOLD_NO_FP_CONTRACT __attribute__((optimize("fp-contract=off")))
#endif
#define BRAMWOLD_AVX512_EXACT BRAMWOLD_AVX512 BRAMWOLD_NO_FP_CONTRACT

// Pack of sixteen colours: the top five, six and five bits of red, green and
// blue in place.
BRAMWOLD_AVX512_EXACT inline __m256i Pack16(__m512i c)
{
    const __m512i r = _mm512_and_si512(_mm512_srli_epi32(c, 8), _mm512_set1_epi32(0xF800));
    const __m512i g = _mm512_and_si512(_mm512_srli_epi32(c, 5), _mm512_set1_epi32(0x07E0));
    const __m512i b = _mm512_and_si512(_mm512_srli_epi32(c, 3), _mm512_set1_epi32(0x001F));
    return _mm512_cvtepi32_epi16(_mm512_or_si512(_mm512_or_si512(r, g), b));
}

// CopySpan without a mask, sixteen pixels a pass, the last part masked.
BRAMWOLD_AVX512_EXACT void CopyAvx512(uint16_t* dst, const uint32_t* src, int n, int /*room*/)
{
    int i = 0;
    for (; i + 16 <= n; i += 16)  // masked loads and stores cost more than plain ones
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Pack16(_mm512_loadu_si512(src + i)));
    if (i < n) {
        const auto in = static_cast<__mmask16>((1u << (n - i)) - 1);
        _mm256_mask_storeu_epi16(dst + i, in, Pack16(_mm512_maskz_loadu_epi32(in, src + i)));
    }
}

// The AVX2 level's kernels, eight pixels a pass; the AVX-512 level filters
// with them too.
#define BRAMWOLD_AVX2_EXACT __attribute__((target("avx2"))) BRAMWOLD_NO_FP_CONTRACT

// Pack of eight colours, as Pack16.
BRAMWOLD_AVX2_EXACT inline __m128i Pack8(__m256i c)
{
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(c, 8), _mm256_set1_epi32(0xF800));
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(c, 5), _mm256_set1_epi32(0x07E0));
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(c, 3), _mm256_set1_epi32(0x001F));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(r, g), b);
    return _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

// The first m (below eight) of a pass's packed colours, and nothing past them.
BRAMWOLD_AVX2_EXACT inline void StoreFew(uint16_t* dst, __m128i v, int m)
{
    if (m & 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), v);
        v = _mm_srli_si128(v, 8);
        dst += 4;
    }
    if (m & 2) {
        const int pair = _mm_cvtsi128_si32(v);
        std::memcpy(dst, &pair, sizeof pair);
        v = _mm_srli_si128(v, 4);
        dst += 2;
    }
    if (m & 1)
        *dst = static_cast<uint16_t>(_mm_cvtsi128_si32(v));
}

// Bilerp16 and Modulate16 in 256-bit registers, on the channels in bits 0-7
// and 16-23 of each lane (the other channels cleared).
BRAMWOLD_AVX2_EXACT inline __m256i Filter8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wx, __m256i iwx,
                                           __m256i wy, __m256i iwy, bool modulate, __m256i d)
{
    const __m256i h0 =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t00, iwx), _mm256_mullo_epi16(t10, wx)), 8);
    const __m256i h1 =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t01, iwx), _mm256_mullo_epi16(t11, wx)), 8);
    __m256i t = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(h0, iwy), _mm256_mullo_epi16(h1, wy)), 8);
    if (modulate) {
        const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(t, d), _mm256_set1_epi16(128));
        t = _mm256_srli_epi16(_mm256_add_epi16(x, _mm256_srli_epi16(x, 8)), 8);
    }
    return t;
}

// The texel pairs of a pass's pixels p, p + 1, p + 4 and p + 5 in a row,
// each pair in one 64-bit load from row + at[pixel]. A function, not a
// lambda: clang gives a lambda in a vector function none of its target.
BRAMWOLD_AVX2_EXACT inline __m256 TexelPairs4(const uint32_t* row, const uint32_t* at, int p)
{
    const __m128d a = _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[p]))),
                                   reinterpret_cast<const double*>(row + at[p + 1]));
    const __m128d b = _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[p + 4]))),
                                   reinterpret_cast<const double*>(row + at[p + 5]));
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_castpd_ps(a)), _mm_castpd_ps(b), 1);
}

// What every pass of a triangle's filter takes, set up once.
struct FilterSetUp {
    const uint32_t* texels;
    int tw;
    __m256i tw8, lastX, lastY, maxX, maxY;
};

BRAMWOLD_AVX2_EXACT inline FilterSetUp MakeFilterSetUp(const uint32_t* texels, int tw, int th)
{
    return {texels,
            tw,
            _mm256_set1_epi32(tw),
            _mm256_set1_epi32(tw - 2),
            _mm256_set1_epi32(th - 2),
            _mm256_set1_epi32(tw - 1),
            _mm256_set1_epi32(th - 1)};
}

// The colour's channels in the filter's lanes: b and r (rb), g and a (ag) side by side.
BRAMWOLD_AVX2_EXACT inline void FlatLanes(__m128i flat, __m256i* rb, __m256i* ag)
{
    const __m128i paired = _mm_shufflelo_epi16(flat, _MM_SHUFFLE(3, 1, 2, 0));
    *rb = _mm256_broadcastd_epi32(paired);
    *ag = _mm256_broadcastd_epi32(_mm_srli_si128(paired, 4));
}

// A gouraud run's diffuse channels (b, g, r, a in 16.16, c) at its first
// eight pixels, one channel a register, and their step over eight pixels.
// Split in two: the steps (i dc for the lanes i, and 8 dc) are the triangle's.
BRAMWOLD_AVX2_EXACT inline void GouraudSteps(__m128i dc, __m256i* lane, __m256i* dC8)
{
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i dd = _mm256_broadcastsi128_si256(dc);
    const __m256i step[4] = {_mm256_shuffle_epi32(dd, 0x00), _mm256_shuffle_epi32(dd, 0x55),
                             _mm256_shuffle_epi32(dd, 0xAA), _mm256_shuffle_epi32(dd, 0xFF)};
    for (int k = 0; k < 4; ++k) {
        lane[k] = _mm256_mullo_epi32(iota, step[k]);
        dC8[k] = _mm256_slli_epi32(step[k], 3);
    }
}

BRAMWOLD_AVX2_EXACT inline void GouraudStart(__m128i c, const __m256i* lane, __m256i* C)
{
    const __m256i cc = _mm256_broadcastsi128_si256(c);
    C[0] = _mm256_add_epi32(_mm256_shuffle_epi32(cc, 0x00), lane[0]);
    C[1] = _mm256_add_epi32(_mm256_shuffle_epi32(cc, 0x55), lane[1]);
    C[2] = _mm256_add_epi32(_mm256_shuffle_epi32(cc, 0xAA), lane[2]);
    C[3] = _mm256_add_epi32(_mm256_shuffle_epi32(cc, 0xFF), lane[3]);
}

BRAMWOLD_AVX2_EXACT inline void GouraudLanes(__m128i c, __m128i dc, __m256i* C, __m256i* dC8)
{
    __m256i lane[4];
    GouraudSteps(dc, lane, dC8);
    GouraudStart(c, lane, C);
}

// A pass's gouraud colour in the filter's lanes, and C stepped to the next pass.
BRAMWOLD_AVX2_EXACT inline __attribute__((always_inline)) void GouraudPass(__m256i* C, const __m256i* dC8,
                                                                           __m256i* rb, __m256i* ag)
{
    const __m256i zero = _mm256_setzero_si256(), max8 = _mm256_set1_epi32(255);
    __m256i d[4];
    for (int k = 0; k < 4; ++k) {
        d[k] = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(C[k], 16), zero), max8);
        C[k] = _mm256_add_epi32(C[k], dC8[k]);
    }
    *rb = _mm256_or_si256(d[0], _mm256_slli_epi32(d[2], 16));
    *ag = _mm256_or_si256(d[1], _mm256_slli_epi32(d[3], 16));
}

// One pass of the bilinear filter at eight texel positions (24.8), clamped
// to 0..(size - 1) * 256 where the texture has texel pairs (two texels a row
// and two rows), else to -256..size * 256, times the diffuse colour dRB, dAG
// where modulate: blue and red in bits 0-7 and 16-23 of each lane of rbv,
// green and alpha there in agv. A clamped texel pair is the same pair's
// filter with the weight of its one texel at 0 or 256 (a * 256 >> 8 is a), so
// every pixel loads its two texels of each row in one 64-bit load from a pair
// inside the texture: the position clamped to the first pair's left texel and
// the last pair's right one gives both.
template <bool modulate, bool pairs>
BRAMWOLD_AVX2_EXACT inline __attribute__((always_inline)) void FilterPass(const FilterSetUp& f, __m256i ix,
                                                                          __m256i iy, __m256i dRB, __m256i dAG,
                                                                          __m256i* rbv, __m256i* agv)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i k256 = _mm256_set1_epi32(0x01000100), low = _mm256_set1_epi32(0x00FF00FF);
    const uint32_t* texels = f.texels;
    __m256i t00, t10, t01, t11, wx8, wy8;
    if constexpr (pairs) {
        const __m256i bx = _mm256_min_epi32(_mm256_srai_epi32(ix, 8), f.lastX);
        const __m256i by = _mm256_min_epi32(_mm256_srai_epi32(iy, 8), f.lastY);
        wx8 = _mm256_sub_epi32(ix, _mm256_slli_epi32(bx, 8));
        wy8 = _mm256_sub_epi32(iy, _mm256_slli_epi32(by, 8));
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(by, f.tw8), bx);
        // Each pixel's two texels of a row in one 64-bit load (gathers
        // take longer here): pixels 0, 1, 4, 5 in a, 2, 3, 6, 7 in b, in
        // order once the shuffles below pick their left and right texels.
        alignas(32) uint32_t at[8];  // unsigned: no sign extension to address by
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        const __m256 topA = TexelPairs4(texels, at, 0), topB = TexelPairs4(texels, at, 2);
        const __m256 botA = TexelPairs4(texels + f.tw, at, 0), botB = TexelPairs4(texels + f.tw, at, 2);
        t00 = _mm256_castps_si256(_mm256_shuffle_ps(topA, topB, _MM_SHUFFLE(2, 0, 2, 0)));
        t10 = _mm256_castps_si256(_mm256_shuffle_ps(topA, topB, _MM_SHUFFLE(3, 1, 3, 1)));
        t01 = _mm256_castps_si256(_mm256_shuffle_ps(botA, botB, _MM_SHUFFLE(2, 0, 2, 0)));
        t11 = _mm256_castps_si256(_mm256_shuffle_ps(botA, botB, _MM_SHUFFLE(3, 1, 3, 1)));
    } else {
        const __m256i one = _mm256_set1_epi32(1);
        const __m256i tx = _mm256_srai_epi32(ix, 8), ty = _mm256_srai_epi32(iy, 8);
        const __m256i xa = _mm256_min_epi32(_mm256_max_epi32(tx, zero), f.maxX);
        const __m256i xb = _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(tx, one), zero), f.maxX);
        const __m256i ra = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(ty, zero), f.maxY), f.tw8);
        const __m256i rb =
            _mm256_mullo_epi32(_mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(ty, one), zero), f.maxY), f.tw8);
        const auto* all = reinterpret_cast<const int*>(texels);
        t00 = _mm256_i32gather_epi32(all, _mm256_add_epi32(ra, xa), 4);
        t10 = _mm256_i32gather_epi32(all, _mm256_add_epi32(ra, xb), 4);
        t01 = _mm256_i32gather_epi32(all, _mm256_add_epi32(rb, xa), 4);
        t11 = _mm256_i32gather_epi32(all, _mm256_add_epi32(rb, xb), 4);
        wx8 = _mm256_and_si256(ix, _mm256_set1_epi32(255));
        wy8 = _mm256_and_si256(iy, _mm256_set1_epi32(255));
    }
    const __m256i wx = _mm256_or_si256(wx8, _mm256_slli_epi32(wx8, 16));
    const __m256i wy = _mm256_or_si256(wy8, _mm256_slli_epi32(wy8, 16));
    const __m256i iwx = _mm256_sub_epi16(k256, wx), iwy = _mm256_sub_epi16(k256, wy);
    // Green and alpha shifted down to bits 0-7 and 16-23 by one 16-bit shift.
    *rbv = Filter8(_mm256_and_si256(t00, low), _mm256_and_si256(t10, low), _mm256_and_si256(t01, low),
                   _mm256_and_si256(t11, low), wx, iwx, wy, iwy, modulate, dRB);
    *agv = Filter8(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), _mm256_srli_epi16(t01, 8),
                   _mm256_srli_epi16(t11, 8), wx, iwx, wy, iwy, modulate, dAG);
}

// A pass's colours packed onto target, the first m (of eight) only: the
// others keep theirs (the row has room for the whole pass, and it is this
// thread's).
BRAMWOLD_AVX2_EXACT inline __attribute__((always_inline)) void StorePass(uint16_t* target, __m256i rbv, __m256i agv,
                                                                         int m)
{
    // Pack8 of the colours from their two halves.
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(rbv, 8), _mm256_set1_epi32(0xF800));
    const __m256i g = _mm256_and_si256(_mm256_slli_epi32(agv, 3), _mm256_set1_epi32(0x07E0));
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(rbv, 3), _mm256_set1_epi32(0x001F));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(r, g), b);
    const __m128i pixels = _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    const __m128i in = _mm_cmpgt_epi16(_mm_set1_epi16(static_cast<short>(m)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
    auto* d = reinterpret_cast<__m128i*>(target);
    _mm_storeu_si128(d, _mm_blendv_epi8(_mm_loadu_si128(d), pixels, in));
}

// The bilinear filter of a run, eight pixels a pass, its colours to out:
// positions(j, &ix, &iy) gives the pass's texel positions, clamped as
// FilterPass takes them. The pixel i's diffuse colour is c + i dc. One loop
// for each kind of colour (with all in one its registers ran short). Every
// pass stores eight colours, so that no branch waits on the run's length:
// out holds kChunk + 8.
template <bool modulate, bool gouraud, bool pairs, typename Positions>
BRAMWOLD_AVX2_EXACT void FilterPassesAvx2(const uint32_t* texels, int tw, int th, Positions positions, int n,
                                          __m128i c, __m128i dc, __m128i flat, uint32_t* out)
{
    const FilterSetUp f = MakeFilterSetUp(texels, tw, th);
    __m256i dRB, dAG, C[4], dC8[4];
    FlatLanes(flat, &dRB, &dAG);
    if constexpr (gouraud)
        GouraudLanes(c, dc, C, dC8);
    // Positions two passes ahead: their divisions take longer than the
    // processor looks ahead of a pass (a run's passes past its end are
    // worked out for nothing, and never read).
    __m256i ix, iy, nextX, nextY;
    positions(0, &ix, &iy);
    positions(8, &nextX, &nextY);
    for (int j = 0; j < n; j += 8) {
        if constexpr (gouraud)
            GouraudPass(C, dC8, &dRB, &dAG);
        __m256i rbv, agv;
        FilterPass<modulate, pairs>(f, ix, iy, dRB, dAG, &rbv, &agv);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + j), _mm256_or_si256(rbv, _mm256_slli_epi32(agv, 8)));
        ix = nextX;
        iy = nextY;
        positions(j + 16, &nextX, &nextY);
    }
}

template <bool modulate, bool gouraud, typename Positions>
BRAMWOLD_AVX2_EXACT inline void FilterPassesOf(const uint32_t* texels, int tw, int th, const Positions& positions,
                                               int n, __m128i c, __m128i dc, __m128i flat, uint32_t* out)
{
    // Each kind of texture a loop of its own: no branch in the passes.
    if (tw >= 2 && th >= 2)
        FilterPassesAvx2<modulate, gouraud, true>(texels, tw, th, positions, n, c, dc, flat, out);
    else
        FilterPassesAvx2<modulate, gouraud, false>(texels, tw, th, positions, n, c, dc, flat, out);
}

template <typename Positions>
BRAMWOLD_AVX2_EXACT inline void FilterRunAvx2(const uint32_t* texels, int tw, int th, const Positions& positions, int n,
                                              bool modulate, bool gouraud, __m128i c, __m128i dc, __m128i flat,
                                              uint32_t* out)
{
    if (gouraud)
        FilterPassesOf<true, true>(texels, tw, th, positions, n, c, dc, flat, out);
    else if (modulate)
        FilterPassesOf<true, false>(texels, tw, th, positions, n, c, dc, flat, out);
    else
        FilterPassesOf<false, false>(texels, tw, th, positions, n, c, dc, flat, out);
}

// ExactLine's texel positions of a run's pixels, eight divisions a pass in
// the filter's registers; skip is the first pixel's from the anchor.
struct ExactPositionsAvx2 {
    __m256 stepX, stepY, stepW, lowX, lowY, mostX, mostY;

    // Clamped to the texture's texel pairs where it has them (the filter's
    // own clamp), else to -256..size * 256.
    BRAMWOLD_AVX2_EXACT ExactPositionsAvx2(const float* step, int tw, int th)
        : stepX(_mm256_set1_ps(step[0])), stepY(_mm256_set1_ps(step[1])), stepW(_mm256_set1_ps(step[2])),
          lowX(_mm256_set1_ps(tw >= 2 && th >= 2 ? 0.0f : -256.0f)), lowY(lowX),
          mostX(_mm256_set1_ps(static_cast<float>(tw >= 2 && th >= 2 ? tw - 1 : tw) * 256.0f)),
          mostY(_mm256_set1_ps(static_cast<float>(tw >= 2 && th >= 2 ? th - 1 : th) * 256.0f))
    {
    }
    // A quotient's position: -128 where W is 0, NaN to the low edge, clamped, floored.
    BRAMWOLD_AVX2_EXACT static __m256i Texel(__m256 q, __m256 zeroW, __m256 low, __m256 most)
    {
        q = _mm256_blendv_ps(q, _mm256_set1_ps(-128.0f), zeroW);
        q = _mm256_min_ps(_mm256_max_ps(q, low), most);
        return _mm256_cvttps_epi32(_mm256_floor_ps(q));
    }
    // Pixels i .. i + 7 from the anchor of the line whose values there are at.
    BRAMWOLD_AVX2_EXACT void At(const float* at, int i, __m256i* ix, __m256i* iy) const
    {
#if defined(__clang__)
#pragma clang fp contract(off)
#endif
        const __m256 k = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
        const __m256 x = _mm256_add_ps(_mm256_set1_ps(at[0]), _mm256_mul_ps(stepX, k));
        const __m256 y = _mm256_add_ps(_mm256_set1_ps(at[1]), _mm256_mul_ps(stepY, k));
        const __m256 w = _mm256_add_ps(_mm256_set1_ps(at[2]), _mm256_mul_ps(stepW, k));
        const __m256 zeroW = _mm256_cmp_ps(w, _mm256_setzero_ps(), _CMP_EQ_OQ);
        *ix = Texel(_mm256_div_ps(x, w), zeroW, lowX, mostX);
        *iy = Texel(_mm256_div_ps(y, w), zeroW, lowY, mostY);
    }
};

// One run's positions for FilterPassesAvx2: pass j of a run from pixel skip.
struct RunPositionsAvx2 {
    const ExactPositionsAvx2& positions;
    const float* at;
    int skip;
    BRAMWOLD_AVX2_EXACT void operator()(int j, __m256i* ix, __m256i* iy) const { positions.At(at, skip + j, ix, iy); }
};

// A bilinear span's texels alone (drawn in order, or with no room on its row
// for whole passes), each pixel's position from ExactLine. The AVX-512 level
// takes it too: the positions are the same in every level.
BRAMWOLD_AVX2_EXACT void ExactRunAvx2(const ExactLine& line, int skip, int n, const uint32_t* texels, int tw, int th,
                                      bool modulate, bool gouraud, __m128i c, __m128i dc, __m128i flat, uint32_t* out)
{
    const ExactPositionsAvx2 positions(line.step, tw, th);
    FilterRunAvx2(texels, tw, th, RunPositionsAvx2{positions, line.at, skip}, n, modulate, gouraud, c, dc, flat, out);
}

// ExactRunAvx2 over a triangle's runs as one stream of passes: the set-up
// is the triangle's, once, and the positions two passes ahead run on into
// the next run.
template <bool modulate, bool gouraud, bool pairs>
BRAMWOLD_AVX2_EXACT void FilterJobsAvx2(const ExactJob* jobs, int count, const float* step, const uint32_t* texels,
                                        int tw, int th, __m128i dc, __m128i flat)
{
    const FilterSetUp f = MakeFilterSetUp(texels, tw, th);
    const ExactPositionsAvx2 positions(step, tw, th);
    __m256i dRB, dAG, C[4], dC8[4], lane[4];
    FlatLanes(flat, &dRB, &dAG);
    if constexpr (gouraud) {
        GouraudSteps(dc, lane, dC8);
        GouraudStart(jobs[0].c, lane, C);
    }
    // The pass two ahead of the one shaded: run ahead, its pass from the run's start.
    int ahead = 0, aheadJ = 0;
    const auto step8 = [jobs, count](int* r, int* j) {
        *j += 8;
        if (*r < count && *j >= jobs[*r].n) {
            ++*r;
            *j = 0;
        }
    };
    __m256i ix, iy, nextX, nextY;
    positions.At(jobs[0].at, jobs[0].skip, &ix, &iy);
    step8(&ahead, &aheadJ);
    const ExactJob& second = jobs[std::min(ahead, count - 1)];
    positions.At(second.at, second.skip + aheadJ, &nextX, &nextY);
    step8(&ahead, &aheadJ);
    for (int r = 0, j = 0;;) {
        const ExactJob& job = jobs[r];
        if constexpr (gouraud)
            GouraudPass(C, dC8, &dRB, &dAG);
        __m256i rbv, agv;
        FilterPass<modulate, pairs>(f, ix, iy, dRB, dAG, &rbv, &agv);
        StorePass(job.target + j, rbv, agv, job.n - j);
        ix = nextX;
        iy = nextY;
        // Past the last run the positions are the last run's, never read.
        const ExactJob& later = jobs[std::min(ahead, count - 1)];
        positions.At(later.at, later.skip + aheadJ, &nextX, &nextY);
        step8(&ahead, &aheadJ);
        j += 8;
        if (j >= job.n) {
            if (++r == count)
                break;
            j = 0;
            if constexpr (gouraud)
                GouraudStart(jobs[r].c, lane, C);
        }
    }
}

// A triangle's runs (count at least one) in one call.
BRAMWOLD_AVX2_EXACT void ExactJobsAvx2(const ExactJob* jobs, int count, const float* step, const uint32_t* texels,
                                       int tw, int th, bool modulate, bool gouraud, __m128i dc, __m128i flat)
{
    // Each kind of colour and of texture a loop of its own: no branch in the passes.
    const bool pairs = tw >= 2 && th >= 2;
    if (gouraud && pairs)
        FilterJobsAvx2<true, true, true>(jobs, count, step, texels, tw, th, dc, flat);
    else if (gouraud)
        FilterJobsAvx2<true, true, false>(jobs, count, step, texels, tw, th, dc, flat);
    else if (modulate && pairs)
        FilterJobsAvx2<true, false, true>(jobs, count, step, texels, tw, th, dc, flat);
    else if (modulate)
        FilterJobsAvx2<true, false, false>(jobs, count, step, texels, tw, th, dc, flat);
    else if (pairs)
        FilterJobsAvx2<false, false, true>(jobs, count, step, texels, tw, th, dc, flat);
    else
        FilterJobsAvx2<false, false, false>(jobs, count, step, texels, tw, th, dc, flat);
}

// CopyAvx512 eight pixels a pass. Where the row has room (room: its pixels
// from dst on), the last pass stores eight with those past the run
// unchanged, instead of branching on the run's length.
BRAMWOLD_AVX2_EXACT void CopyAvx2(uint16_t* dst, const uint32_t* src, int n, int room)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         Pack8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i))));
    if (i < n) {
        const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m128i pixels = Pack8(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), in));
        if (room - i >= 8) {
            auto* d = reinterpret_cast<__m128i*>(dst + i);
            const __m128i keep = _mm_packs_epi32(_mm256_castsi256_si128(in), _mm256_extracti128_si256(in, 1));
            _mm_storeu_si128(d, _mm_blendv_epi8(_mm_loadu_si128(d), pixels, keep));
        } else {
            StoreFew(dst + i, pixels, n - i);
        }
    }
}


#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using ExactRunFn = void (*)(const ExactLine&, int, int, const uint32_t*, int, int, bool, bool, __m128i, __m128i,
                            __m128i, uint32_t*);
using ExactJobsFn = void (*)(const ExactJob*, int, const float*, const uint32_t*, int, int, bool, bool, __m128i,
                             __m128i);
using CopyFn = void (*)(uint16_t*, const uint32_t*, int, int);

struct Kernels {
    // These three null for SSE2; AVX2 and AVX-512 filter whole spans with
    // their positions worked out in registers.
    ExactRunFn exactRun;
    ExactJobsFn exactJobs;
    CopyFn copy;
    DepthRunFn depthRun;
    const BlendTable* blends;
};

static Kernels KernelsFor(int level)
{
    if (level >= 2)
        return {&ExactRunAvx2, &ExactJobsAvx2, &CopyAvx512, &DepthRunAvx2, &kBlendTableAvx2};
    if (level >= 1)
        return {&ExactRunAvx2, &ExactJobsAvx2, &CopyAvx2, &DepthRunAvx2, &kBlendTableAvx2};
    return {nullptr, nullptr, nullptr, &DepthRunSse2, &kBlendTable};
}

static int BestLevel()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("avx512dq"))
        return 2;
    return __builtin_cpu_supports("avx2") ? 1 : 0;
}

static int g_level = BestLevel();
static Kernels g_kernels = KernelsFor(g_level);
#endif

int SetVectorLevel(int level)
{
#if defined(__SSE2__)
    g_level = std::clamp(level, 0, BestLevel());
    g_kernels = KernelsFor(g_level);
    return g_level;
#else
    (void)level;
    return -1;
#endif
}

// The new depth where keep is set, the stored one elsewhere.
inline void KeepDepth(uint16_t* stored, const uint16_t* depth, const uint8_t* keep, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i k = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep + i)), zero);
        const __m128i drop = _mm_cmpeq_epi16(k, zero);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i));
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stored + i),
                         _mm_or_si128(_mm_and_si128(drop, old), _mm_andnot_si128(drop, now)));
    }
#endif
    for (; i < n; ++i)
        stored[i] = keep[i] ? depth[i] : stored[i];
}

// The index of the first set flag of n; n when none is.
inline int FirstKept(const uint8_t* keep, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + i));
        const int set = ~_mm_movemask_epi8(_mm_cmpeq_epi8(k, _mm_setzero_si128())) & 0xFFFF;
        if (set)
            return i + __builtin_ctz(static_cast<unsigned>(set));
    }
#endif
    while (i < n && !keep[i])
        ++i;
    return i;
}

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

    Shader(const Target& target, const State& state, const Texture* texture, const Vertex* v)
        : t(target), s(state), tex(texture)
    {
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

    // Source colours of n pixels from anchor + skip on a row: in src, or
    // straight in the texture. Values stepped along the row start at the
    // anchor, the start of the pixels' chunk of the row, whichever of them are
    // shaded: a pixel's colour depends on its triangle and position alone.
    const uint32_t* Shade(int64_t anchor, int skip, int n, double cy)
    {
        const double ca = static_cast<double>(anchor) + 0.5;
        const uint32_t* span = src;
        if (textured) {
            const uint32_t* texels = tex->argb;
            if (bilinear) {
                BilinearSpan(anchor, skip, n, cy);
                return src;
            }
            if (!perspective) {
                // 16.16 fixed-point steps along the span.
                const int64_t du = Fixed16(pu.dx), dv = Fixed16(pv.dx);
                int64_t u = Fixed16(pu.At(ca, cy)) + du * skip, vv = Fixed16(pv.At(ca, cy)) + dv * skip;
                const int maxX = tw - 1, maxY = th - 1;
                const int64_t first = u >> 16, last = (u + du * (n - 1)) >> 16;
                if (dv == 0 && du > 0 && du <= 65536 && last - first == n - 1 && first >= 0 && last <= maxX) {
                    // A quad drawn at its texture's size reads a run of one
                    // texture row: each step moves exactly one texel on.
                    const uint32_t* texRow = texels + std::clamp(static_cast<int>(vv >> 16), 0, maxY) * tw;
                    span = texRow + first;
                } else if (dv == 0) {
                    const uint32_t* texRow = texels + std::clamp(static_cast<int>(vv >> 16), 0, maxY) * tw;
                    for (int i = 0; i < n; ++i, u += du)
                        src[i] = texRow[std::clamp(static_cast<int>(u >> 16), 0, maxX)];
                } else {
                    for (int i = 0; i < n; ++i, u += du, vv += dv) {
                        int tx = std::clamp(static_cast<int>(u >> 16), 0, maxX);
                        int ty = std::clamp(static_cast<int>(vv >> 16), 0, maxY);
                        src[i] = texels[ty * tw + tx];
                    }
                }
            } else {
                double u = pu.At(ca, cy), vv = pv.At(ca, cy), ww = pw.At(ca, cy);
                for (int i = 0; i < skip; ++i, u += pu.dx, vv += pv.dx, ww += pw.dx) {
                }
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
                    dc[k] = Fixed16(pc[k + 1].dx);
                    c[k] = Fixed16(pc[k + 1].At(ca, cy)) + dc[k] * skip;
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
#if defined(__SSE2__)
            // The four channels in 16.16 lanes, clamped to bytes by two packs.
            __m128i C, dC;
            DiffuseLanes(anchor, skip, cy, &C, &dC, true);
            int i = 0;
            if (n >= 4) {
                // Four pixels a pass: lanes from C + k dC, stepped by 4 dC.
                __m128i C1 = _mm_add_epi32(C, dC), C2 = _mm_add_epi32(C1, dC), C3 = _mm_add_epi32(C2, dC);
                const __m128i dC4 = _mm_slli_epi32(dC, 2);
                for (; i + 4 <= n; i += 4) {
                    const __m128i p01 = _mm_packs_epi32(_mm_srai_epi32(C, 16), _mm_srai_epi32(C1, 16));
                    const __m128i p23 = _mm_packs_epi32(_mm_srai_epi32(C2, 16), _mm_srai_epi32(C3, 16));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(src + i), _mm_packus_epi16(p01, p23));
                    C = _mm_add_epi32(C, dC4);
                    C1 = _mm_add_epi32(C1, dC4);
                    C2 = _mm_add_epi32(C2, dC4);
                    C3 = _mm_add_epi32(C3, dC4);
                }
            }
            for (; i < n; ++i) {
                const __m128i d = _mm_packs_epi32(_mm_srai_epi32(C, 16), _mm_setzero_si128());
                src[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(d, d)));
                C = _mm_add_epi32(C, dC);
            }
#else
            int64_t c[4], dc[4];
            for (int k = 0; k < 4; ++k) {
                dc[k] = Fixed16(pc[k].dx);
                c[k] = Fixed16(pc[k].At(ca, cy)) + dc[k] * skip;
            }
            for (int i = 0; i < n; ++i) {
                uint32_t d = 0;
                for (int k = 0; k < 4; ++k) {
                    d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (24 - 8 * k);
                    c[k] += dc[k];
                }
                src[i] = d;
            }
#endif
        }
        return span;
    }

    // Bilinear texels (times the diffuse colour) of n pixels from anchor +
    // skip, each pixel's texel position worked out from ExactLine. Its values
    // start at the anchor, the start of the pixels' chunk of the row, so that
    // a pixel's position is the same whichever of the chunk's pixels are
    // shaded with it. Pixels whose texel pairs lie inside the texture load
    // them in pairs, the others clamp each texel.
    // ExactLine's values at pixel anchor of the row at cy.
    void LineAt(int64_t anchor, double cy, float* at) const
    {
        const double ca = static_cast<double>(anchor) + 0.5;
        at[0] = static_cast<float>(exactX.At(ca, cy));
        at[1] = static_cast<float>(exactY.At(ca, cy));
        at[2] = static_cast<float>(pw.At(ca, cy));
    }
    void BilinearSpan(int64_t anchor, int skip, int n, double cy)
    {
        ExactLine line;
        LineAt(anchor, cy, line.at);
        std::copy(lineStep, lineStep + 3, line.step);
#if defined(__SSE2__)
        const uint32_t* texels = tex->argb;
        const bool modulate = mod || !flatColor;
        const __m128i flatD =
            _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(flat | 0xFF000000u)), _mm_setzero_si128());
        const __m128i flatPair = _mm_unpacklo_epi64(flatD, flatD);
        __m128i C = flatD, dC = flatD;
        if (!flatColor)
            DiffuseLanes(anchor, skip, cy, &C, &dC);
        if (g_kernels.exactRun) {
            g_kernels.exactRun(line, skip, n, texels, tw, th, modulate, !flatColor, C, dC, flatD, src);
            return;
        }
        // Four pixels a pass, with the vector kernels' operations in their order.
        const __m128 mostX = _mm_set1_ps(static_cast<float>(tw) * 256.0f),
                     mostY = _mm_set1_ps(static_cast<float>(th) * 256.0f);
        const auto texel = [](__m128 q, __m128 zeroW, __m128 most) {
            q = _mm_or_ps(_mm_and_ps(zeroW, _mm_set1_ps(-128.0f)), _mm_andnot_ps(zeroW, q));
            q = _mm_min_ps(_mm_max_ps(q, _mm_set1_ps(-256.0f)), most);
            // Truncation, one less where it went up (below zero): the floor.
            const __m128i t = _mm_cvttps_epi32(q);
            return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), q)));
        };
        for (int i = 0; i < n; i += 4) {
            const __m128 at =
                _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(skip + i), _mm_setr_epi32(0, 1, 2, 3)));
            const __m128 x = _mm_add_ps(_mm_set1_ps(line.at[0]), _mm_mul_ps(_mm_set1_ps(line.step[0]), at));
            const __m128 y = _mm_add_ps(_mm_set1_ps(line.at[1]), _mm_mul_ps(_mm_set1_ps(line.step[1]), at));
            const __m128 w = _mm_add_ps(_mm_set1_ps(line.at[2]), _mm_mul_ps(_mm_set1_ps(line.step[2]), at));
            const __m128 zeroW = _mm_cmpeq_ps(w, _mm_setzero_ps());
            // kChunk is a multiple of four: the last pass stays in the buffers.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(texelX + i), texel(_mm_div_ps(x, w), zeroW, mostX));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(texelY + i), texel(_mm_div_ps(y, w), zeroW, mostY));
        }
        const auto xIn = static_cast<uint32_t>(tw - 1) * 256, yIn = static_cast<uint32_t>(th - 1) * 256;
        // The pixel's left and right texels of its two rows, each in 64 bits.
        auto texelPairs = [&](int i, __m128i* top, __m128i* bottom) {
            const int ix = texelX[i], iy = texelY[i];
            if (static_cast<uint32_t>(ix) < xIn && static_cast<uint32_t>(iy) < yIn) {
                const uint32_t* p = texels + (iy >> 8) * tw + (ix >> 8);
                *top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
                *bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + tw));
                return;
            }
            const int tx = ix >> 8, ty = iy >> 8;
            const int xa = std::clamp(tx, 0, tw - 1), xb = std::clamp(tx + 1, 0, tw - 1);
            const uint32_t* ra = texels + std::clamp(ty, 0, th - 1) * tw;
            const uint32_t* rb = texels + std::clamp(ty + 1, 0, th - 1) * tw;
            const auto load = [](const uint32_t* r, int a, int b) {
                return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r[a])),
                                          _mm_cvtsi32_si128(static_cast<int>(r[b])));
            };
            *top = load(ra, xa, xb);
            *bottom = load(rb, xa, xb);
        };
        int i = 0;
        for (; i + 2 <= n; i += 2) {
            __m128i tp, bp, tq, bq;
            texelPairs(i, &tp, &bp);
            texelPairs(i + 1, &tq, &bq);
            __m128i t = Bilerp16(_mm_unpacklo_epi64(tp, tq), _mm_unpacklo_epi64(bp, bq),
                                 _mm_unpacklo_epi64(Weight4(texelX[i] & 255), Weight4(texelX[i + 1] & 255)),
                                 _mm_unpacklo_epi64(Weight4(texelY[i] & 255), Weight4(texelY[i + 1] & 255)));
            if (modulate) {
                __m128i d = flatPair;
                if (!flatColor) {
                    const __m128i dP = Diffuse16(C);
                    C = _mm_add_epi32(C, dC);
                    d = _mm_unpacklo_epi64(dP, Diffuse16(C));
                    C = _mm_add_epi32(C, dC);
                }
                t = Modulate16(t, d);
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(src + i), _mm_packus_epi16(t, t));
        }
        if (i < n) {
            __m128i tp, bp;
            texelPairs(i, &tp, &bp);
            __m128i t = Bilerp16(tp, bp, Weight4(texelX[i] & 255), Weight4(texelY[i] & 255));
            if (modulate)
                t = Modulate16(t, flatColor ? flatD : Diffuse16(C));
            src[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(t, t)));
        }
#else
        const uint32_t* texels = tex->argb;
        const bool modulate = mod || !flatColor;
        const double ca = static_cast<double>(anchor) + 0.5;
        int64_t c[3] = {}, dc[3] = {};
        if (!flatColor) {
            for (int k = 0; k < 3; ++k) {
                dc[k] = Fixed16(pc[k + 1].dx);
                c[k] = Fixed16(pc[k + 1].At(ca, cy)) + dc[k] * skip;
            }
        }
        const float mostX = static_cast<float>(tw) * 256.0f, mostY = static_cast<float>(th) * 256.0f;
        // The vector code's operations one pixel at a time: -128 where w is
        // 0, NaN to the low edge, clamped, floored.
        const auto texel = [](float q, bool zeroW, float most) {
            q = zeroW ? -128.0f : q;
            q = q > -256.0f ? q : -256.0f;
            return static_cast<int>(std::floor(q < most ? q : most));
        };
        constexpr uint32_t kMask = 0x00FF00FFu;
        auto lerp = [](uint32_t a, uint32_t b, uint32_t w) { return ((a * (256 - w) + b * w) >> 8) & kMask; };
        for (int i = 0; i < n; ++i) {
            const auto at = static_cast<float>(skip + i);
            const float x = line.at[0] + line.step[0] * at, y = line.at[1] + line.step[1] * at,
                        w = line.at[2] + line.step[2] * at;
            const int ix = texel(x / w, w == 0.0f, mostX), iy = texel(y / w, w == 0.0f, mostY);
            const int tx = ix >> 8, ty = iy >> 8;
            const auto uwx = static_cast<uint32_t>(ix & 255), uwy = static_cast<uint32_t>(iy & 255);
            const int xa = std::clamp(tx, 0, tw - 1), xb = std::clamp(tx + 1, 0, tw - 1);
            const int ya = std::clamp(ty, 0, th - 1), yb = std::clamp(ty + 1, 0, th - 1);
            const uint32_t t00 = texels[ya * tw + xa], t10 = texels[ya * tw + xb];
            const uint32_t t01 = texels[yb * tw + xa], t11 = texels[yb * tw + xb];
            const uint32_t rb = lerp(lerp(t00 & kMask, t10 & kMask, uwx), lerp(t01 & kMask, t11 & kMask, uwx), uwy);
            const uint32_t ag = lerp(lerp((t00 >> 8) & kMask, (t10 >> 8) & kMask, uwx),
                                     lerp((t01 >> 8) & kMask, (t11 >> 8) & kMask, uwx), uwy);
            uint32_t texel32 = rb | (ag << 8);
            if (modulate) {
                uint32_t d = flat;
                if (!flatColor) {
                    d = 0;
                    for (int k = 0; k < 3; ++k) {
                        d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (16 - 8 * k);
                        c[k] += dc[k];
                    }
                }
                texel32 = Modulate(texel32, d);
            }
            src[i] = texel32;
        }
#endif
    }

#if defined(__SSE2__)
    // The diffuse channels (b, g, r, and alpha or a constant 255) at pixel x0
    // in 16.16 lanes, and their step along the row.
    void DiffuseLanes(int64_t anchor, int skip, double cy, __m128i* C, __m128i* dC, bool alpha = false) const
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

    // The first pass: ids set to this triangle's where keep is.
    void Record(uint16_t* ids, const uint8_t* k, int m) const
    {
        const uint16_t id = recordId;
        int i = 0;
#if defined(__SSE2__)
        const __m128i idv = _mm_set1_epi16(static_cast<short>(id));
        for (; i + 16 <= m; i += 16) {
            const __m128i bytes =
                _mm_cmpgt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i)), _mm_setzero_si128());
            const __m128i mk[2] = {_mm_unpacklo_epi8(bytes, bytes), _mm_unpackhi_epi8(bytes, bytes)};
            for (int q = 0; q < 2; ++q) {
                __m128i* p = reinterpret_cast<__m128i*>(ids + i + 8 * q);
                _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(mk[q], idv), _mm_andnot_si128(mk[q], _mm_loadu_si128(p))));
            }
        }
#endif
        for (; i < m; ++i)
            ids[i] = k[i] ? id : ids[i];
    }

    // Pixels lo..hi of the row; returns how many were shaded. The Z test
    // comes first: a run no pixel of which passes is not shaded at all, and
    // only the pixels from the first to the last that pass are.
    // With idRow (the row's ids), the first pass of deferred shading.
    long Row(int64_t row, int64_t lo, int64_t hi, uint16_t* idRow = nullptr)
    {
        long written = 0;
        spanLo = lo;
        spanHi = hi;
        uint16_t* dstRow = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.color) + row * t.colorPitch);
        uint16_t* zRow =
            zTest ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.depth) + row * t.depthPitch) : nullptr;
        const double cy = static_cast<double>(row) + 0.5;
        const bool earlyZ = zRow && !zAlwaysPasses;
        const bool depthRun = idRow && earlyZ && s.zFunc == D3DCMP_LESSEQUAL && s.zWrite;
        for (int64_t x0 = lo; x0 <= hi; x0 += kChunk) {
            int n = static_cast<int>(std::min<int64_t>(kChunk, hi - x0 + 1));
            written += n;
            int first = 0, last = n - 1;
            uint16_t* stored = zRow ? zRow + x0 : nullptr;
#if defined(__SSE2__)
            if (depthRun) {
                const int64_t z = Fixed16(pz.At(static_cast<double>(x0) + 0.5, cy)), dz = Fixed16(pz.dx);
                const int64_t zLast = z + dz * (n - 1);
                if (std::min(z, zLast) >= 0 && std::max(z, zLast) < (int64_t{65535} << 16)) {
                    g_kernels.depthRun(stored, idRow + x0, z, dz, n, recordId);
                    continue;
                }
            }
#endif
            if (earlyZ) {
                // Depth in 16.16 fixed point of the 0..65535 range.
                const double cx = static_cast<double>(x0) + 0.5;
                int64_t z = Fixed16(pz.At(cx, cy)), dz = Fixed16(pz.dx);
                if (s.zFunc == D3DCMP_LESSEQUAL) {
                    int i = 0;
#if defined(__SSE2__)
                    // Where no depth of the run needs the clamp, eight at a time
                    // in unsigned 32-bit lanes, compared as biased 16-bit ones.
                    const int64_t zLast = z + dz * (n - 1);
                    if (n >= 8 && std::min(z, zLast) >= 0 && std::max(z, zLast) < (int64_t{65535} << 16)) {
                        const auto u = [](int64_t x) { return static_cast<int>(static_cast<uint32_t>(x)); };
                        __m128i za = _mm_setr_epi32(u(z + 32768), u(z + 32768 + dz), u(z + 32768 + 2 * dz),
                                                    u(z + 32768 + 3 * dz));
                        __m128i zb = _mm_add_epi32(za, _mm_set1_epi32(u(4 * dz)));
                        const __m128i step = _mm_set1_epi32(u(8 * dz));
                        const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
                        const __m128i one = _mm_set1_epi16(1);
                        for (; i + 8 <= n; i += 8) {
                            const __m128i biased = _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(za, 16), bias32),
                                                                   _mm_sub_epi32(_mm_srli_epi32(zb, 16), bias32));
                            const __m128i old = _mm_xor_si128(
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i)), bias16);
                            const __m128i fail = _mm_cmpgt_epi16(biased, old);
                            _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), _mm_xor_si128(biased, bias16));
                            _mm_storel_epi64(reinterpret_cast<__m128i*>(keep + i),
                                             _mm_packs_epi16(_mm_andnot_si128(fail, one), _mm_setzero_si128()));
                            za = _mm_add_epi32(za, step);
                            zb = _mm_add_epi32(zb, step);
                        }
                        z += dz * i;
                    }
#endif
                    for (; i < n; ++i, z += dz) {
                        const auto zv = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                        depth[i] = zv;
                        keep[i] = zv <= stored[i];
                    }
                } else {
                    for (int i = 0; i < n; ++i, z += dz) {
                        const auto zv = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                        depth[i] = zv;
                        keep[i] = Compare(s.zFunc, zv, stored[i]);
                    }
                }
                first = FirstKept(keep, n);
                if (first == n)
                    continue;
                last = n - 1;
                while (!keep[last])
                    --last;
            } else if (masked) {
                std::fill_n(keep, n, uint8_t{1});
            }
            const int m = last - first + 1;
            const int64_t x = x0 + first;
            uint8_t* k = keep + first;
            const uint32_t* span = nullptr;
            if (idRow) {
                // The first pass: the triangle is recorded where it won, as
                // drawing would have written its colour there.
                if (earlyZ)
                    Record(idRow + x, k, m);
                else
                    std::fill_n(idRow + x, m, recordId);
            } else {
                span = Shade(x0, first, m, cy);
                if (s.alphaTest) {
                    // In locals: the byte stores could alias the members, which were read again each pixel.
                    const uint8_t* pass = alphaPass;
                    for (int i = 0; i < m; ++i)
                        k[i] &= pass[span[i] >> 24];
                }
            }
            if (earlyZ) {
                if (s.zWrite)
                    KeepDepth(stored + first, depth + first, k, m);
            } else if (zRow && s.zWrite) {
                // A test no stored value fails: the depth is written where alpha lets it.
                if (zFlat) {
                    if (s.alphaTest) {
                        const uint16_t z = zFlatValue;
                        for (int i = 0; i < m; ++i)
                            stored[i] = k[i] ? z : stored[i];
                    } else {
                        std::fill_n(stored, m, zFlatValue);
                    }
                } else {
                    const double cx = static_cast<double>(x0) + 0.5;
                    int64_t z = Fixed16(pz.At(cx, cy)), dz = Fixed16(pz.dx);
                    for (int i = 0; i < m; ++i, z += dz)
                        if (!s.alphaTest || k[i])
                            stored[i] = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                }
            }
            if (span)
                blend(dstRow + x, span, masked ? k : nullptr, m);
        }
        return written;
    }
};

// A vertex coordinate (|x| <= 1e6) in sixteenths of a pixel, rounded half
// away from zero as llround does, without the call: x * 16 and the added
// half are exact in a double.
inline int64_t Snap(float x)
{
    const double d = static_cast<double>(x) * kSub;
    return static_cast<int64_t>(d >= 0 ? d + 0.5 : d - 0.5);
}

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
    bool Setup(const Target& t, const State& s, const Vertex& a, const Vertex& b, const Vertex& c)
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
              int64_t* bottom)
{
    if (!t.color)
        return false;
    int64_t X[6], Y[6];
    for (int i = 0; i < 6; ++i) {
        if (!std::isfinite(v[i].x) || !std::isfinite(v[i].y) || std::fabs(v[i].x) > 1e6f ||
            std::fabs(v[i].y) > 1e6f || v[i].rhw != v[0].rhw || v[i].z != v[0].z || v[i].diffuse != v[0].diffuse)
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
    Plane pu = MakePlane(v, v[0].u, v[1].u, v[2].u), pv = MakePlane(v, v[0].v, v[1].v, v[2].v);
    for (int i = 3; i < 6; ++i)
        if (std::fabs(pu.At(v[i].x, v[i].y) - v[i].u) > 1e-5 || std::fabs(pv.At(v[i].x, v[i].y) - v[i].v) > 1e-5)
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

#if defined(__SSE2__)
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

// The depth pass of a triangle's rows from row on (at most 64, the edges at
// row), in its common case: the edges stepped four rows a pass in 64-bit
// lanes, as Next steps them one, each row's extent (lo, hi) written, its
// first depth worked out in vectors as Add's scalar code does, and each row
// whose depths lie inside the range run as DepthRowsAvx2 runs it (room: the
// pixels a row of depths and of ids holds). Returns the rows not empty that
// Row must take (bit i: row + i). The edges are left at the row after, when
// rows is a whole number of fours. No multiply-add can fuse the first
// depths' roundings: AVX2 alone has none. The AVX-512 level takes it too.
__attribute__((target("avx2"))) uint64_t DepthPassAvx2(TriangleEdges& edges, int64_t row, int rows, const Plane& pz,
                                                       int64_t dz, uint8_t* depthRow, int depthPitch,
                                                       uint16_t* idRow, int idPitch, int room, int32_t* extent,
                                                       uint16_t id)
{
    // Lane j holds row + j. Where Next's remainder r steps by dr, four steps
    // carry floor((r + 4 dr) / d) at most three: two halvings find it.
    __m256i q[3], r[3], k[3], d[3], stepQ[3], stepR[3], stepK[3], left[3], right[3], flat[3];
    const __m256i one = _mm256_set1_epi64x(1);
    for (int i = 0; i < 3; ++i) {
        const TriangleEdges::Edge& ed = edges.e[i];
        d[i] = _mm256_set1_epi64x(ed.d);
        __m256i rem = _mm256_setr_epi64x(ed.r, ed.r + ed.dr, ed.r + 2 * ed.dr, ed.r + 3 * ed.dr);
        __m256i carry = _mm256_setzero_si256();
        int64_t rem4 = 4 * ed.dr, carry4 = 4 * ed.dq;
        for (int m = 2; m >= 1; m /= 2) {
            const __m256i md = _mm256_set1_epi64x(m * ed.d);
            const __m256i under = _mm256_cmpgt_epi64(md, rem);
            rem = _mm256_sub_epi64(rem, _mm256_andnot_si256(under, md));
            carry = _mm256_add_epi64(carry, _mm256_andnot_si256(under, _mm256_set1_epi64x(m)));
            if (rem4 >= m * ed.d) {
                rem4 -= m * ed.d;
                carry4 += m;
            }
        }
        q[i] = _mm256_add_epi64(_mm256_setr_epi64x(ed.q, ed.q + ed.dq, ed.q + 2 * ed.dq, ed.q + 3 * ed.dq), carry);
        r[i] = rem;
        k[i] = _mm256_setr_epi64x(ed.k, ed.k + ed.dk, ed.k + 2 * ed.dk, ed.k + 3 * ed.dk);
        // One more than the carried steps: a lane whose remainder does not carry adds -1 back.
        stepQ[i] = _mm256_set1_epi64x(carry4 + 1);
        stepR[i] = _mm256_set1_epi64x(rem4);
        stepK[i] = _mm256_set1_epi64x(4 * ed.dk);
        left[i] = _mm256_set1_epi64x(ed.kind > 0 ? -1 : 0);
        right[i] = _mm256_set1_epi64x(ed.kind < 0 ? -1 : 0);
        flat[i] = _mm256_set1_epi64x(ed.kind == 0 ? -1 : 0);
    }
    const __m256i clipL = _mm256_set1_epi64x(edges.clipL), clipR = _mm256_set1_epi64x(edges.clipR - 1);
    // Next's bound, q + 1 on the left and -q - 1 on the right, as (q ^ flip) + add.
    __m256i flip[3], add[3];
    for (int i = 0; i < 3; ++i) {
        flip[i] = _mm256_andnot_si256(left[i], _mm256_set1_epi64x(-1));
        add[i] = _mm256_and_si256(left[i], one);
    }
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256d half = _mm256_set1_pd(0.5), base = _mm256_set1_pd(pz.base), px = _mm256_set1_pd(pz.dx),
                  py = _mm256_set1_pd(pz.dy), scale = _mm256_set1_pd(65536.0), top = _mm256_set1_pd(65535.0 * 65536.0),
                  four = _mm256_set1_pd(4.0), magic = _mm256_set1_pd(4503599627370496.0);  // 2^52
    __m256d cy = _mm256_add_pd(_mm256_setr_pd(static_cast<double>(row), static_cast<double>(row + 1),
                                              static_cast<double>(row + 2), static_cast<double>(row + 3)),
                               half);
    const DepthStepsAvx2 steps = MakeDepthStepsAvx2(dz, id);
    alignas(32) int64_t los[4], his[4], zs[4];
    uint64_t rest = 0;
    for (int g = 0; g < rows; g += 4, cy = _mm256_add_pd(cy, four)) {
        __m256i lo = clipL, hi = clipR, outside = _mm256_setzero_si256();
        for (int i = 0; i < 3; ++i) {
            const __m256i bound = _mm256_add_epi64(_mm256_xor_si256(q[i], flip[i]), add[i]);
            lo = _mm256_blendv_epi8(lo, bound, _mm256_and_si256(left[i], _mm256_cmpgt_epi64(bound, lo)));
            hi = _mm256_blendv_epi8(hi, bound, _mm256_and_si256(right[i], _mm256_cmpgt_epi64(hi, bound)));
            outside = _mm256_or_si256(outside, _mm256_and_si256(flat[i], _mm256_cmpgt_epi64(one, k[i])));
            k[i] = _mm256_add_epi64(k[i], stepK[i]);
            r[i] = _mm256_add_epi64(r[i], stepR[i]);
            const __m256i under = _mm256_cmpgt_epi64(d[i], r[i]);
            q[i] = _mm256_add_epi64(_mm256_add_epi64(q[i], stepQ[i]), under);
            r[i] = _mm256_sub_epi64(r[i], _mm256_andnot_si256(under, d[i]));
        }
        hi = _mm256_blendv_epi8(hi, _mm256_sub_epi64(lo, one), outside);
        _mm256_store_si256(reinterpret_cast<__m256i*>(los), lo);
        _mm256_store_si256(reinterpret_cast<__m256i*>(his), hi);
        const int valid = std::min(4, rows - g);
        const int filled = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(_mm256_add_epi64(hi, one), lo))) &
                           ((1 << valid) - 1);
        for (int j = 0; j < valid; ++j) {
            extent[2 * (g + j)] = static_cast<int32_t>(los[j]);
            extent[2 * (g + j) + 1] = static_cast<int32_t>(his[j]);
        }
        if (!filled)
            continue;
        // A filled row's lo lies in the clip, so its low half converts exactly.
        const __m256d cx = _mm256_add_pd(
            _mm256_cvtepi32_pd(_mm256_castsi256_si128(_mm256_permutevar8x32_epi32(lo, low))), half);
        const __m256d scaled =
            _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(base, _mm256_mul_pd(px, cx)), _mm256_mul_pd(py, cy)), scale);
        const __m256d within = _mm256_and_pd(_mm256_cmp_pd(scaled, _mm256_setzero_pd(), _CMP_GE_OQ),
                                             _mm256_cmp_pd(scaled, top, _CMP_LT_OQ));
        const int inside = _mm256_movemask_pd(within);
        // The truncated depth, below 2^32, read out of the mantissa of 2^52 plus it.
        const __m256d whole = _mm256_round_pd(_mm256_add_pd(scaled, half), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
        _mm256_store_si256(reinterpret_cast<__m256i*>(zs),
                           _mm256_sub_epi64(_mm256_castpd_si256(_mm256_add_pd(_mm256_and_pd(whole, within), magic)),
                                            _mm256_castpd_si256(magic)));
        for (unsigned m = filled; m; m &= m - 1) {
            const int j = __builtin_ctz(m);
            const int64_t n = his[j] - los[j] + 1, z = zs[j], zLast = z + dz * (n - 1);
            if (!(inside >> j & 1) || n > kChunk || std::min(z, zLast) < 0 ||
                std::max(z, zLast) >= (int64_t{65535} << 16)) {
                rest |= uint64_t{1} << (g + j);
                continue;
            }
            uint16_t* stored = reinterpret_cast<uint16_t*>(depthRow + static_cast<ptrdiff_t>(g + j) * depthPitch) + los[j];
            uint16_t* ids = idRow + static_cast<ptrdiff_t>(g + j) * idPitch + los[j];
            DepthRowAvx2(steps, stored, ids, z, static_cast<int>(n), static_cast<int>(room - los[j]));
        }
    }
    // Lane 0 is now the row after the last four.
    for (int i = 0; i < 3; ++i) {
        TriangleEdges::Edge& ed = edges.e[i];
        ed.q = _mm256_extract_epi64(q[i], 0);
        ed.r = _mm256_extract_epi64(r[i], 0);
        ed.k = _mm256_extract_epi64(k[i], 0);
    }
    return rest;
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

long DrawTriangle(const Target& t, const State& s, const Texture* tex, const Vertex& a, const Vertex& b,
                  const Vertex& c)
{
    TriangleEdges edges;
    if (!edges.Setup(t, s, a, b, c))
        return 0;
    Shader shader(t, s, tex, edges.v);
    long written = 0;
    for (int64_t row = edges.rowLo; row <= edges.rowHi; ++row) {
        int64_t lo, hi;
        edges.Next(&lo, &hi);
        if (lo <= hi)
            written += shader.Row(row, lo, hi);
    }
    return written;
}

bool DrawQuad(const Target& t, const State& s, const Texture* tex, const Vertex* v, long* written)
{
    int64_t lo, hi, top, bottom;
    if (!QuadRect(t, s, v, &lo, &hi, &top, &bottom))
        return false;
    *written = 0;
    if (lo > hi || top > bottom)
        return true;
    Shader shader(t, s, tex, v);
    for (int64_t row = top; row <= bottom; ++row)
        *written += shader.Row(row, lo, hi);
    return true;
}

// Where a row's runs of one id start: bit k of cuts set where ids[k] differs
// from ids[k - 1], for k = 1 .. n - 1 (ids[n .. n + 31] may be read: the
// buffer has room), and bit n as the last run's end. Finding every run end
// in one pass over the row, instead of a search a run, leaves resolving no
// branch on a run's length. cuts holds n / 64 + 1 words.
#if defined(__SSE2__)
__attribute__((target("avx2"))) void MarkCutsAvx2(const uint16_t* ids, int n, uint64_t* cuts)
{
    for (int w = 0; w <= n >> 6; ++w) {
        uint64_t bits = 0;
        for (int b = 0; b < 64 && 64 * w + b < n; b += 32) {
            const int k = 64 * w + b;
            const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + k));
            const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + k + 16));
            // Lane j against ids[k + j - 1]; the row's first lane against
            // nothing read (no run starts at k = 0: its bit is cleared).
            const __m256i p0 =
                k == 0 ? _mm256_alignr_epi8(v0, _mm256_permute2x128_si256(v0, v0, 0x08), 14)
                       : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + k - 1));
            const __m256i p1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ids + k + 15));
            // The two compares' bytes in pixel order: packing interleaves their halves.
            const __m256i same = _mm256_permute4x64_epi64(
                _mm256_packs_epi16(_mm256_cmpeq_epi16(v0, p0), _mm256_cmpeq_epi16(v1, p1)), _MM_SHUFFLE(3, 1, 2, 0));
            bits |= static_cast<uint64_t>(~static_cast<uint32_t>(_mm256_movemask_epi8(same))) << b;
        }
        cuts[w] = bits;
    }
    cuts[0] &= ~uint64_t{1};
}
#endif

inline void MarkCuts(const uint16_t* ids, int n, uint64_t* cuts)
{
#if defined(__SSE2__)
    if (g_level >= 1) {
        MarkCutsAvx2(ids, n, cuts);
    } else {
        for (int w = 0; w <= n >> 6; ++w) {
            uint64_t bits = 0;
            for (int b = 0; b < 64 && 64 * w + b < n; b += 8) {
                const int k = 64 * w + b;
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + k));
                const __m128i prev =
                    k == 0 ? _mm_slli_si128(v, 2) : _mm_loadu_si128(reinterpret_cast<const __m128i*>(ids + k - 1));
                const __m128i same = _mm_cmpeq_epi16(v, prev);
                bits |= static_cast<uint64_t>(~_mm_movemask_epi8(_mm_packs_epi16(same, same)) & 0xFF) << b;
            }
            cuts[w] = bits;
        }
        cuts[0] &= ~uint64_t{1};
    }
#else
    std::fill_n(cuts, n / 64 + 1, uint64_t{0});
    for (int k = 1; k < n; ++k)
        cuts[k >> 6] |= static_cast<uint64_t>(ids[k] != ids[k - 1]) << (k & 63);
#endif
    // Lanes read past the row are no runs of it; the row's end is the last run's.
    cuts[n >> 6] &= (uint64_t{1} << (n & 63)) - 1;
    cuts[n >> 6] |= uint64_t{1} << (n & 63);
}

// A shaded run's colours onto the target, as CopySpan without a mask (room:
// the row's pixels from dst on).
inline void CopyRun(uint16_t* dst, const uint32_t* src, int n, int room)
{
#if defined(__SSE2__)
    if (g_kernels.copy) {
        g_kernels.copy(dst, src, n, room);
        return;
    }
#endif
    CopySpan(dst, src, nullptr, n);
}

// A waiting triangle: its shader, and its pixels row by row from rowLo.
struct VisibilityBuffer::Entry {
    Entry(const Target& t, const State& s, const Texture* tex, const Vertex* v, int64_t first, size_t at)
        : shader(t, s, tex, v), rowLo(first), extents(at)
    {
    }
    Shader shader;
    int64_t rowLo;
    size_t extents;  // its rows' lo, hi pairs in extents
    int table = -1;  // its copy of the modulation table in tables, or -1
};

struct VisibilityBuffer::Table {
    ModulateTable table;
};

VisibilityBuffer::VisibilityBuffer() = default;
VisibilityBuffer::~VisibilityBuffer() = default;

void VisibilityBuffer::Begin(int top, int bottom, int width)
{
    m_top = top;
    m_bottom = bottom;
    m_width = width;
    const size_t size = static_cast<size_t>(std::max(0, bottom - top)) * static_cast<size_t>(std::max(0, width));
    // Thirty-two ids past the last row for the run ends' vector reads.
    if (m_ids.size() < size + 32)
        m_ids.assign(size + 32, 0);
    m_cuts.resize(static_cast<size_t>(std::max(0, width)) / 64 + 1);
    m_entries.clear();
    m_extents.clear();
    m_tables.clear();
}

void VisibilityBuffer::Add(const Target& t, const State& s, const Texture* tex, const Vertex* v, bool quad)
{
    // Ids are 16 bits: a band with as many triangles waiting is shaded
    // before it takes more (what waits comes out the same whenever it is).
    if (m_entries.size() >= kMaxWaiting)
        Finish();
    // Rows outside the band are not the band's to record.
    Target band = t;
    band.clipTop = std::max(t.clipTop, m_top);
    band.clipBottom = std::min(t.clipBottom, m_bottom);
    band.clipRight = std::min(t.clipRight, m_width);
    const auto id = static_cast<uint16_t>(m_entries.size() + 1);
    TriangleEdges edges;
    const Vertex* corners = v;
    int64_t rowLo, rowHi, lo = 0, hi = -1;
    if (quad) {
        if (!QuadRect(band, s, v, &lo, &hi, &rowLo, &rowHi) || lo > hi || rowLo > rowHi)
            return;
    } else {
        if (!edges.Setup(band, s, v[0], v[1], v[2]))
            return;
        corners = edges.v;
        rowLo = edges.rowLo;
        rowHi = edges.rowHi;
    }
    Entry& entry = m_entries.emplace_back(band, s, tex, corners, rowLo, m_extents.size());
    Shader& shader = entry.shader;
    shader.recordId = id;
    if (shader.mod) {
        // A mesh's triangles follow each other with one colour, and one table.
        if (m_tables.empty() || m_tables.back().table.color != shader.mod->color)
            m_tables.push_back(Table{*shader.mod});
        entry.table = static_cast<int>(m_tables.size()) - 1;
    }
    m_extents.resize(entry.extents + 2 * static_cast<size_t>(rowHi - rowLo + 1));
    int32_t* extent = m_extents.data() + entry.extents;
#if defined(__SSE2__)
    // Rows in the depth pass's common case (Row's, row by row) are gathered
    // and passed through the depth kernel at once.
    const bool gather = shader.zTest && !shader.zAlwaysPasses && s.zFunc == D3DCMP_LESSEQUAL && s.zWrite;
    constexpr int kRows = 64;
    DepthRow runs[kRows];
    int count = 0;
    const int64_t dz = Fixed16(shader.pz.dx);
    // The pixels a row of the band's depths and of its ids both hold.
    const int64_t rowRoom = std::min<int64_t>(m_width, band.depthPitch / 2);
    const auto flush = [&] {
        if (g_level >= 1)
            DepthRowsAvx2(runs, count, dz, id);
        else
            for (int i = 0; i < count; ++i)
                g_kernels.depthRun(runs[i].stored, runs[i].ids, runs[i].z, dz, runs[i].n, id);
        count = 0;
    };
#endif
#if defined(__SSE2__)
    if (gather && !quad && g_level >= 1) {
        // Sixty-four rows at most a pass (a band's), the rest taken by Row.
        uint8_t* depthRow = reinterpret_cast<uint8_t*>(band.depth) + rowLo * band.depthPitch;
        uint16_t* idRow = m_ids.data() + (rowLo - m_top) * m_width;
        for (int64_t first = rowLo; first <= rowHi; first += 64) {
            const int rows = static_cast<int>(std::min<int64_t>(64, rowHi - first + 1));
            const size_t at = static_cast<size_t>(first - rowLo);
            const uint64_t rest =
                DepthPassAvx2(edges, first, rows, shader.pz, dz, depthRow + at * band.depthPitch, band.depthPitch,
                              idRow + at * m_width, m_width, static_cast<int>(rowRoom), extent + 2 * at, id);
            for (uint64_t left = rest; left; left &= left - 1) {
                const int j = __builtin_ctzll(left);
                const int32_t* e = extent + 2 * (at + j);
                shader.Row(first + j, e[0], e[1], idRow + (at + j) * m_width);
            }
        }
        return;
    }
#endif
    for (int64_t row = rowLo; row <= rowHi; ++row, extent += 2) {
        if (!quad)
            edges.Next(&lo, &hi);
        extent[0] = static_cast<int32_t>(lo);
        extent[1] = static_cast<int32_t>(hi);
        if (lo > hi)
            continue;
        uint16_t* ids = m_ids.data() + (row - m_top) * m_width;
#if defined(__SSE2__)
        if (gather) {
            const int n = static_cast<int>(hi - lo + 1);
            // Fixed16 of the row's first depth, which needs neither its NaN
            // test nor its clamp inside the range the kernel takes (Row takes
            // the rest, as before).
            const double scaled =
                shader.pz.At(static_cast<double>(lo) + 0.5, static_cast<double>(row) + 0.5) * 65536.0;
            const bool inside = scaled >= 0 && scaled < 65535.0 * 65536.0;
            const int64_t z = static_cast<int64_t>(inside ? scaled + 0.5 : 0.0);
            const int64_t zLast = z + dz * (n - 1);
            if (inside && n <= kChunk && std::min(z, zLast) >= 0 && std::max(z, zLast) < (int64_t{65535} << 16)) {
                runs[count++] = {
                    reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(band.depth) + row * band.depthPitch) + lo,
                    ids + lo, z, n, static_cast<int>(rowRoom - lo)};
                if (count == kRows)
                    flush();
                continue;
            }
        }
#endif
        shader.Row(row, lo, hi, ids);
    }
#if defined(__SSE2__)
    flush();
#endif
}

bool VisibilityBuffer::Cut(int* left, int* right, int* rowLo, int* rowHi) const
{
    *left = std::max(*left, 0);
    *right = std::min(*right, m_width - 1);
    *rowLo = std::max(*rowLo, m_top);
    *rowHi = std::min(*rowHi, m_bottom - 1);
    return !m_entries.empty() && *left <= *right && *rowLo <= *rowHi;
}

void VisibilityBuffer::Resolve(int left, int right, int rowLo, int rowHi)
{
    if (!Cut(&left, &right, &rowLo, &rowHi))
        return;
    // The rectangle's runs are listed row by row, then shaded triangle by
    // triangle (each triangle's in row order): a bilinear triangle's runs go
    // to the vector kernel in one call, which sets the triangle up once, and
    // a triangle's extents and texels stay in the cache from one of its runs
    // to the next, where runs in row order hopped from triangle to triangle.
    m_runs.clear();
    uint32_t lowest = UINT32_MAX, highest = 0;
    for (int row = rowLo; row <= rowHi; ++row) {
        uint16_t* ids = m_ids.data() + static_cast<size_t>(row - m_top) * m_width;
        const int n = right - left + 1;
        MarkCuts(ids + left, n, m_cuts.data());
        // Each cut ends the run before it: the loop steps from cut to cut
        // without waiting on the loads.
        const uint64_t* cuts = m_cuts.data();
        int start = 0;
        for (int w = 0; w <= n >> 6; ++w)
            for (uint64_t bits = cuts[w]; bits; bits &= bits - 1) {
                const int cut = (w << 6) + __builtin_ctzll(bits);
                if (const uint32_t id = ids[left + start]) {
                    m_runs.push_back(Run{row, left + start, left + cut, id});
                    lowest = std::min(lowest, id);
                    highest = std::max(highest, id);
                }
                start = cut;
            }
        // Listed: nothing waits on the row any more (one fill, not one a run).
        std::fill(ids + left, ids + right + 1, uint16_t{0});
    }
    // A counting sort by triangle over the ids the rectangle holds (a small
    // rectangle, resolved before a blend, holds few), stable: each
    // triangle's runs stay in row order. starts[id - lowest] ends up where
    // the next triangle's runs start.
    m_runStarts.assign(m_runs.empty() ? 0 : highest - lowest + 2, 0);
    for (const Run& r : m_runs)
        ++m_runStarts[r.id - lowest + 1];
    for (size_t k = 1; k < m_runStarts.size(); ++k)
        m_runStarts[k] += m_runStarts[k - 1];
    m_sorted.resize(m_runs.size());
    for (const Run& r : m_runs)
        m_sorted[m_runStarts[r.id - lowest]++] = r;
#if defined(__SSE2__)
    thread_local std::vector<ExactJob> jobs;
#endif
    for (size_t first = 0; first < m_sorted.size();) {
        const uint32_t id = m_sorted[first].id;
        const size_t last = m_runStarts[id - lowest];
        Entry& e = m_entries[id - 1];
        Shader& sh = e.shader;
        if (e.table >= 0)
            sh.mod = &m_tables[static_cast<size_t>(e.table)].table;
        // A bilinear triangle's runs with room on their rows go to the vector
        // kernel in one call; the others are shaded one by one.
#if defined(__SSE2__)
        const bool together = sh.textured && sh.bilinear && g_kernels.exactJobs;
        __m128i dC = _mm_setzero_si128();
        jobs.clear();
#else
        constexpr bool together = false;
#endif
        for (size_t k = first; k < last; ++k) {
            const Run& r = m_sorted[k];
            const size_t at = e.extents + 2 * static_cast<size_t>(r.row - e.rowLo);
            sh.spanLo = m_extents[at];
            sh.spanHi = m_extents[at + 1];
            const double cy = static_cast<double>(r.row) + 0.5;
            uint16_t* dst =
                reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(sh.t.color) + r.row * sh.t.colorPitch);
            // In the chunks the drawing in order shades, from the row's first pixel.
            for (int p = r.x; p < r.end;) {
                const int64_t anchor = sh.spanLo + (p - sh.spanLo) / kChunk * kChunk;
                const int n = static_cast<int>(std::min<int64_t>(r.end, anchor + kChunk) - p);
                const int skip = static_cast<int>(p - anchor);
                // The vector kernels store whole passes of eight pixels
                // straight onto the row where it has the room.
                const int room = sh.t.width - p;
                if (together && room >= n + 7) {
#if defined(__SSE2__)
                    ExactJob& job = jobs.emplace_back();
                    sh.LineAt(anchor, cy, job.at);
                    job.skip = skip;
                    job.n = n;
                    job.target = dst + p;
                    job.c = _mm_setzero_si128();
                    if (!sh.flatColor)
                        sh.DiffuseLanes(anchor, skip, cy, &job.c, &dC);
#endif
                } else {
                    if (const uint32_t* span = sh.Shade(anchor, skip, n, cy))
                        CopyRun(dst + p, span, n, room);
                }
                p += n;
            }
        }
#if defined(__SSE2__)
        if (!jobs.empty()) {
            const __m128i flatD =
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(sh.flat | 0xFF000000u)), _mm_setzero_si128());
            g_kernels.exactJobs(jobs.data(), static_cast<int>(jobs.size()), sh.lineStep, sh.tex->argb, sh.tw, sh.th,
                                sh.mod || !sh.flatColor, !sh.flatColor, dC, flatD);
        }
#endif
        first = last;
    }
}

void VisibilityBuffer::Discard(int left, int right, int rowLo, int rowHi)
{
    if (!Cut(&left, &right, &rowLo, &rowHi))
        return;
    for (int row = rowLo; row <= rowHi; ++row)
        std::fill_n(m_ids.data() + static_cast<size_t>(row - m_top) * m_width + left, right - left + 1, uint16_t{0});
}

bool VisibilityBuffer::Empty() const { return m_entries.empty(); }

void VisibilityBuffer::Finish()
{
    Resolve(0, m_width - 1, m_top, m_bottom - 1);
    m_entries.clear();
    m_extents.clear();
    m_tables.clear();
}

long DrawList(const Target& t, const State& s, const Texture* tex, const Vertex* v, int count)
{
    long triangles = 0;
    for (int i = 0; i + 2 < count;) {
        long written = 0;
        if (i + 5 < count && !s.magLinear && !s.minLinear && DrawQuad(t, s, tex, v + i, &written)) {
            triangles += 2;
            i += 6;
            continue;
        }
        DrawTriangle(t, s, tex, v[i], v[i + 1], v[i + 2]);
        ++triangles;
        i += 3;
    }
    return triangles;
}

}  // namespace platform::raster
