// The run-length copy with AVX-512 masked moves: a run of up to 16 pixels is
// one masked load and one masked store whatever its length, up to 32 two, so
// there are none of the portable copy's branches on 2-, 4-, 8- and 16-byte
// size classes, and no byte outside the run is read or written (masked-off
// lanes are not accessed). This file alone is built for AVX-512 (F, BW, VL)
// and runs only where the processor reports it.
#include "client/gfx/BlitImpl.h"

#include <immintrin.h>

namespace blit {
namespace {

// kLowBits[n]: the lowest n bits set, n = 0 .. 32.
struct LowBits {
    uint32_t v[33];
    constexpr LowBits() : v()
    {
        for (int n = 0; n <= 32; ++n) v[n] = n == 32 ? ~0u : (1u << n) - 1;
    }
};
alignas(64) constexpr LowBits kLowBits;

// A run of at most 32 pixels, in 16-pixel halves. Measured on Zen 4: one
// 512-bit masked store costs more than one or two 256-bit ones, and a second
// store with an empty mask costs more than the branch that skips it.
inline void CopyShortRun(BYTE* d, const BYTE* s, size_t n)
{
    const uint32_t m = kLowBits.v[n];
    _mm256_mask_storeu_epi16(d, __mmask16(m), _mm256_maskz_loadu_epi16(__mmask16(m), s));
    if (n > 16) _mm256_mask_storeu_epi16(d + 32, __mmask16(m >> 16), _mm256_maskz_loadu_epi16(__mmask16(m >> 16), s + 32));
}

// Longer runs are rare in sprites: out of the segment loop.
__attribute__((noinline)) void CopyLongRun(BYTE* d, const BYTE* s, size_t n)
{
    for (; n > 32; n -= 32, d += 64, s += 64) _mm512_storeu_si512(d, _mm512_loadu_si512(s));
    CopyShortRun(d, s, n);
}

inline void CopyAnyRun(BYTE* d, const BYTE* s, size_t n)
{
    if (__builtin_expect(n > 32, 0))
        CopyLongRun(d, s, n);
    else
        CopyShortRun(d, s, n);
}

struct OpCopyMasked {
    static void Run(BYTE* d, const BYTE* s, size_t n) { CopyAnyRun(d, s, n); }
};

}  // namespace

void RleCopyRowsAvx512(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    RleRows<OpCopyMasked>(image, dst, pitch, skipRows, rows, x0, w);
}

}  // namespace blit
