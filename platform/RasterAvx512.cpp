// The rasterizer's AVX-512 level: the packed copy of a run, sixteen pixels a
// pass, its last part masked. This file alone is built for AVX-512 and runs
// only where the processor reports it; the level's other kernels are AVX2's.
#include "platform/RasterImpl.h"

namespace platform::raster {

#define BRAMWOLD_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512dq,avx2")))
// GCC takes the intrinsics' undefined starting registers for uninitialised ones.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#define BRAMWOLD_AVX512_EXACT BRAMWOLD_AVX512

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
// With dither, each pixel's dither word is added before the cut.
BRAMWOLD_AVX512_EXACT void CopyAvx512(uint16_t* dst, const uint32_t* src, int n, int /*room*/, const uint32_t* dither)
{
    int i = 0;
    if (dither) {
        for (; i + 16 <= n; i += 16)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i),
                                Pack16(_mm512_adds_epu8(_mm512_loadu_si512(src + i), _mm512_loadu_si512(dither + i))));
        if (i < n) {
            const auto in = static_cast<__mmask16>((1u << (n - i)) - 1);
            const __m512i c = _mm512_adds_epu8(_mm512_maskz_loadu_epi32(in, src + i), _mm512_loadu_si512(dither + i));
            _mm256_mask_storeu_epi16(dst + i, in, Pack16(c));
        }
        return;
    }
    for (; i + 16 <= n; i += 16)  // masked loads and stores cost more than plain ones
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), Pack16(_mm512_loadu_si512(src + i)));
    if (i < n) {
        const auto in = static_cast<__mmask16>((1u << (n - i)) - 1);
        _mm256_mask_storeu_epi16(dst + i, in, Pack16(_mm512_maskz_loadu_epi32(in, src + i)));
    }
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace platform::raster
