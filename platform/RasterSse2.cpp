// The rasterizer's SSE2 level: the blend table and the depth pass of
// deferred shading, eight pixels a pass. SSE2 is every x86-64's, so the plain
// rooms use it inline too; this file holds what the level table points at.
#include "platform/RasterImpl.h"

namespace platform::raster {
namespace {

// The span loops of each source and destination factor, in a table.
struct Sse2Blends {
    template <int SRC, int DST>
    static constexpr BlendFn kSpan = &BlendSpan<SRC, DST>;
};

}  // namespace

const BlendTable kBlendTable = Table<Sse2Blends>(std::make_integer_sequence<int, 10>{});

#if defined(__SSE2__)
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
#endif

}  // namespace platform::raster
