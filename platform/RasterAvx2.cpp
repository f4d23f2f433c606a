// The rasterizer's AVX2 level: the blends sixteen pixels a pass, the depth
// pass of deferred shading, the bilinear filter with its positions worked out
// in registers, the packed copy, and the run ends of a row's ids. This file
// alone (with RasterAvx512.cpp) is built for AVX2 and runs only where the
// processor reports it; the AVX-512 level filters with these kernels too.
#include "platform/RasterImpl.h"

namespace platform::raster {
namespace {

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
__attribute__((target("avx2"))) void BlendSpanAvx2(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n,
                                                   const uint32_t* dither)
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
        __m256i r = Blend1V16<SRC, DST>(Channel16x16(lo, hi, 16), as, rd);
        __m256i g = Blend1V16<SRC, DST>(Channel16x16(lo, hi, 8), as, gd);
        __m256i b = Blend1V16<SRC, DST>(Channel16x16(lo, hi, 0), as, bd);
        if (dither) {
            // The words' channels added, at most 255, as BlendSpan does.
            const __m256i wl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dither + i));
            const __m256i wh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dither + i + 8));
            const __m256i rb = Channel16x16(wl, wh, 0), full = _mm256_set1_epi16(255);
            r = _mm256_min_epi16(_mm256_add_epi16(r, rb), full);
            g = _mm256_min_epi16(_mm256_add_epi16(g, Channel16x16(wl, wh, 8)), full);
            b = _mm256_min_epi16(_mm256_add_epi16(b, rb), full);
        }
        __m256i out = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_srli_epi16(r, 3), 11),
                                                      _mm256_slli_epi16(_mm256_srli_epi16(g, 2), 5)),
                                      _mm256_srli_epi16(b, 3));
        if (keep) {
            const __m256i k = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + i)));
            out = _mm256_blendv_epi8(out, d, _mm256_cmpeq_epi16(k, _mm256_setzero_si256()));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    BlendSpan<SRC, DST>(dst + i, src + i, keep ? keep + i : nullptr, n - i, dither ? dither + i : nullptr);
}
struct Avx2Blends {
    template <int SRC, int DST>
    static constexpr BlendFn kSpan = &BlendSpanAvx2<SRC, DST>;
};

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

}  // namespace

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

// Eight colours raised by their dither words from dither + at (none: as they are).
BRAMWOLD_AVX2_EXACT inline __m256i DitherWords(__m256i c, const uint32_t* dither, int at)
{
    return dither ? _mm256_adds_epu8(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dither + at))) : c;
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
// and 16-23 of each lane (the other channels cleared). Where dithered, the
// dither words' channels (times 256, in the same lanes) go into the last
// rounding's sum with a saturating add: the same as adding them to the
// result and cutting at 255, without a step of its own.
BRAMWOLD_AVX2_EXACT inline __m256i Filter8(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i wx, __m256i iwx,
                                           __m256i wy, __m256i iwy, bool modulate, __m256i d, bool dithered,
                                           __m256i dither)
{
    const __m256i h0 =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t00, iwx), _mm256_mullo_epi16(t10, wx)), 8);
    const __m256i h1 =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t01, iwx), _mm256_mullo_epi16(t11, wx)), 8);
    __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(h0, iwy), _mm256_mullo_epi16(h1, wy));
    if (modulate) {
        const __m256i x = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(sum, 8), d), _mm256_set1_epi16(128));
        sum = _mm256_add_epi16(x, _mm256_srli_epi16(x, 8));
    }
    if (dithered)
        sum = _mm256_adds_epu16(sum, dither);
    return _mm256_srli_epi16(sum, 8);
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
    __m256i tw8, th8, lastX, lastY, area;
};

BRAMWOLD_AVX2_EXACT inline FilterSetUp MakeFilterSetUp(const uint32_t* texels, int tw, int th)
{
    return {texels,
            _mm256_set1_epi32(tw),
            _mm256_set1_epi32(th),
            _mm256_set1_epi32(tw - 2),
            _mm256_set1_epi32(th - 2),
            _mm256_set1_epi32(tw * th)};
}

// The four texels of each of a pass's pixels, each one gathered: the texel
// after the last of a side is the first (positions wrapped, 0..size * 256).
BRAMWOLD_AVX2_EXACT inline __attribute__((always_inline)) void GatherTexels(const FilterSetUp& f, __m256i ix,
                                                                            __m256i iy, __m256i* t00, __m256i* t10,
                                                                            __m256i* t01, __m256i* t11)
{
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i xa = _mm256_srai_epi32(ix, 8), ya = _mm256_srai_epi32(iy, 8);
    __m256i xb = _mm256_add_epi32(xa, one), yb = _mm256_add_epi32(ya, one);
    xb = _mm256_andnot_si256(_mm256_cmpeq_epi32(xb, f.tw8), xb);
    yb = _mm256_andnot_si256(_mm256_cmpeq_epi32(yb, f.th8), yb);
    const __m256i ra = _mm256_mullo_epi32(ya, f.tw8), rb = _mm256_mullo_epi32(yb, f.tw8);
    const auto* all = reinterpret_cast<const int*>(f.texels);
    *t00 = _mm256_i32gather_epi32(all, _mm256_add_epi32(ra, xa), 4);
    *t10 = _mm256_i32gather_epi32(all, _mm256_add_epi32(ra, xb), 4);
    *t01 = _mm256_i32gather_epi32(all, _mm256_add_epi32(rb, xa), 4);
    *t11 = _mm256_i32gather_epi32(all, _mm256_add_epi32(rb, xb), 4);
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

// One pass of the bilinear filter at eight texel positions (24.8), wrapped
// into the texture, times the diffuse colour dRB, dAG where modulate: blue
// and red in bits 0-7 and 16-23 of each lane of rbv, green and alpha there in
// agv. Where the texture has texel pairs (two texels a row and two rows) and
// no pixel's texels cross its last column, each pixel loads its two texels of
// a row in one 64-bit load (the row below the last being the first); else
// each texel is gathered.
template <bool modulate, bool pairs, bool dithered = false>
BRAMWOLD_AVX2_EXACT inline __attribute__((always_inline)) void FilterPass(const FilterSetUp& f, __m256i ix,
                                                                          __m256i iy, __m256i dRB, __m256i dAG,
                                                                          __m256i* rbv, __m256i* agv,
                                                                          const uint32_t* dither = nullptr)
{
    const __m256i k256 = _mm256_set1_epi32(0x01000100), low = _mm256_set1_epi32(0x00FF00FF);
    const uint32_t* texels = f.texels;
    __m256i t00, t10, t01, t11;
    const __m256i bx = _mm256_srai_epi32(ix, 8), by = _mm256_srai_epi32(iy, 8);
    const __m256i edge = _mm256_cmpgt_epi32(bx, f.lastX);
    if (pairs && _mm256_testz_si256(edge, edge)) {
        // No pixel's texels cross the last column: pairs side by side, the
        // row below the last the first.
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(by, f.tw8), bx);
        const __m256i below = _mm256_add_epi32(
            index, _mm256_sub_epi32(f.tw8, _mm256_and_si256(_mm256_cmpgt_epi32(by, f.lastY), f.area)));
        // Each pixel's two texels of a row in one 64-bit load (gathers
        // take longer here): pixels 0, 1, 4, 5 in a, 2, 3, 6, 7 in b, in
        // order once the shuffles below pick their left and right texels.
        alignas(32) uint32_t at[8], atBelow[8];  // unsigned: no sign extension to address by
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
        _mm256_store_si256(reinterpret_cast<__m256i*>(atBelow), below);
        const __m256 topA = TexelPairs4(texels, at, 0), topB = TexelPairs4(texels, at, 2);
        const __m256 botA = TexelPairs4(texels, atBelow, 0), botB = TexelPairs4(texels, atBelow, 2);
        t00 = _mm256_castps_si256(_mm256_shuffle_ps(topA, topB, _MM_SHUFFLE(2, 0, 2, 0)));
        t10 = _mm256_castps_si256(_mm256_shuffle_ps(topA, topB, _MM_SHUFFLE(3, 1, 3, 1)));
        t01 = _mm256_castps_si256(_mm256_shuffle_ps(botA, botB, _MM_SHUFFLE(2, 0, 2, 0)));
        t11 = _mm256_castps_si256(_mm256_shuffle_ps(botA, botB, _MM_SHUFFLE(3, 1, 3, 1)));
    } else {
        GatherTexels(f, ix, iy, &t00, &t10, &t01, &t11);
    }
    const __m256i wx8 = _mm256_and_si256(ix, _mm256_set1_epi32(255));
    const __m256i wy8 = _mm256_and_si256(iy, _mm256_set1_epi32(255));
    const __m256i wx = _mm256_or_si256(wx8, _mm256_slli_epi32(wx8, 16));
    const __m256i wy = _mm256_or_si256(wy8, _mm256_slli_epi32(wy8, 16));
    const __m256i iwx = _mm256_sub_epi16(k256, wx), iwy = _mm256_sub_epi16(k256, wy);
    // Green and alpha shifted down to bits 0-7 and 16-23 by one 16-bit shift.
    // The dither words' red and blue, and green, times 256 in the lanes of rbv and agv.
    __m256i ditherRB = _mm256_setzero_si256(), ditherAG = _mm256_setzero_si256();
    if constexpr (dithered) {
        const ptrdiff_t at = dither - &kDither.rows[0][0];
        ditherRB = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kDither.rb[0][0] + at));
        ditherAG = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&kDither.g[0][0] + at));
    }
    *rbv = Filter8(_mm256_and_si256(t00, low), _mm256_and_si256(t10, low), _mm256_and_si256(t01, low),
                   _mm256_and_si256(t11, low), wx, iwx, wy, iwy, modulate, dRB, dithered, ditherRB);
    *agv = Filter8(_mm256_srli_epi16(t00, 8), _mm256_srli_epi16(t10, 8), _mm256_srli_epi16(t01, 8),
                   _mm256_srli_epi16(t11, 8), wx, iwx, wy, iwy, modulate, dAG, dithered, ditherAG);
}

// A pass's colours (dithered already, where they are) packed onto target,
// the first m (of eight) only: the others keep theirs (the row has room for
// the whole pass, and it is this thread's).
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
// positions(j, &ix, &iy) gives the pass's texel positions, wrapped as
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
    __m256 stepX, stepY, stepW, invX, invY;
    __m256i sizeX, sizeY, maskX, maskY;
    bool powers;  // both sides powers of two: a wrap is a mask

    BRAMWOLD_AVX2_EXACT ExactPositionsAvx2(const float* step, int tw, int th)
        : stepX(_mm256_set1_ps(step[0])), stepY(_mm256_set1_ps(step[1])), stepW(_mm256_set1_ps(step[2])),
          invX(_mm256_set1_ps(1.0f / (static_cast<float>(tw) * 256.0f))),
          invY(_mm256_set1_ps(1.0f / (static_cast<float>(th) * 256.0f))), sizeX(_mm256_set1_epi32(tw * 256)),
          sizeY(_mm256_set1_epi32(th * 256)), maskX(_mm256_set1_epi32(tw * 256 - 1)),
          maskY(_mm256_set1_epi32(th * 256 - 1)), powers((tw & (tw - 1)) == 0 && (th & (th - 1)) == 0)
    {
    }
    // A quotient's position: -128 where W is 0, NaN to the low bound, bounded, floored.
    BRAMWOLD_AVX2_EXACT static __m256i Texel(__m256 q, __m256 zeroW)
    {
        q = _mm256_blendv_ps(q, _mm256_set1_ps(-128.0f), zeroW);
        q = _mm256_min_ps(_mm256_max_ps(q, _mm256_set1_ps(-kPositionBound)), _mm256_set1_ps(kPositionBound));
        return _mm256_cvttps_epi32(_mm256_floor_ps(q));
    }
    // A position wrapped into 0..size - 1 (size in 256ths of texels), exactly
    // Wrap's: the float quotient errs by less than one, which the two
    // corrections take back.
    BRAMWOLD_AVX2_EXACT __m256i Wrapped(__m256i t, __m256 inv, __m256i size, __m256i mask) const
    {
        if (powers)
            return _mm256_and_si256(t, mask);
        const __m256i k = _mm256_cvttps_epi32(_mm256_floor_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(t), inv)));
        __m256i r = _mm256_sub_epi32(t, _mm256_mullo_epi32(k, size));
        r = _mm256_add_epi32(r, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), r), size));
        return _mm256_sub_epi32(r, _mm256_andnot_si256(_mm256_cmpgt_epi32(size, r), size));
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
        *ix = Wrapped(Texel(_mm256_div_ps(x, w), zeroW), invX, sizeX, maskX);
        *iy = Wrapped(Texel(_mm256_div_ps(y, w), zeroW), invY, sizeY, maskY);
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
template <bool modulate, bool gouraud, bool pairs, bool dithered>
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
        FilterPass<modulate, pairs, dithered>(f, ix, iy, dRB, dAG, &rbv, &agv, dithered ? job.dither + j : nullptr);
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

template <bool dithered>
BRAMWOLD_AVX2_EXACT inline void FilterJobsOf(const ExactJob* jobs, int count, const float* step, const uint32_t* texels,
                                             int tw, int th, bool modulate, bool gouraud, __m128i dc, __m128i flat)
{
    const bool pairs = tw >= 2 && th >= 2;
    if (gouraud && pairs)
        FilterJobsAvx2<true, true, true, dithered>(jobs, count, step, texels, tw, th, dc, flat);
    else if (gouraud)
        FilterJobsAvx2<true, true, false, dithered>(jobs, count, step, texels, tw, th, dc, flat);
    else if (modulate && pairs)
        FilterJobsAvx2<true, false, true, dithered>(jobs, count, step, texels, tw, th, dc, flat);
    else if (modulate)
        FilterJobsAvx2<true, false, false, dithered>(jobs, count, step, texels, tw, th, dc, flat);
    else if (pairs)
        FilterJobsAvx2<false, false, true, dithered>(jobs, count, step, texels, tw, th, dc, flat);
    else
        FilterJobsAvx2<false, false, false, dithered>(jobs, count, step, texels, tw, th, dc, flat);
}

// A triangle's runs (count at least one) in one call.
BRAMWOLD_AVX2_EXACT void ExactJobsAvx2(const ExactJob* jobs, int count, const float* step, const uint32_t* texels,
                                       int tw, int th, bool modulate, bool gouraud, __m128i dc, __m128i flat)
{
    // Each kind of colour, of texture and of dither a loop of its own: no
    // branch in the passes (a triangle's runs are all dithered or none).
    if (jobs[0].dither)
        FilterJobsOf<true>(jobs, count, step, texels, tw, th, modulate, gouraud, dc, flat);
    else
        FilterJobsOf<false>(jobs, count, step, texels, tw, th, modulate, gouraud, dc, flat);
}

// CopyAvx512 eight pixels a pass. Where the row has room (room: its pixels
// from dst on), the last pass stores eight with those past the run
// unchanged, instead of branching on the run's length. With dither, each
// pixel's dither word is added before the cut.
BRAMWOLD_AVX2_EXACT void CopyAvx2(uint16_t* dst, const uint32_t* src, int n, int room, const uint32_t* dither)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                         Pack8(DitherWords(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i)), dither, i)));
    if (i < n) {
        const __m256i in = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const __m128i pixels =
            Pack8(DitherWords(_mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), in), dither, i));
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

const BlendTable kBlendTableAvx2 = Table<Avx2Blends>(std::make_integer_sequence<int, 10>{});

}  // namespace platform::raster
