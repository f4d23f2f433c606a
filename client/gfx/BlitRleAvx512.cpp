// The run-length copy with AVX-512 masked moves: a run of up to 16 pixels is
// one masked load and one masked store whatever its length, up to 32 two, so
// the copy has no branches on the run's size class, and no byte outside the
// run is read or written (masked-off lanes are not accessed). This file alone
// is built for AVX-512 (F, BW, VL) and runs only where the processor reports it.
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

// A run of at most 32 pixels. 16-pixel halves: a 512-bit masked store costs
// more than one or two 256-bit ones on the processors that have it.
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
    static void Run(BYTE* d, const BYTE* s, int n) { CopyAnyRun(d, s, size_t(n)); }
};

// RleWholeRows with the masked copy, shaped around the one serial chain of the
// format: a segment's count gives the next segment's address. The next count
// is loaded straight from this segment's address and count (one load, no
// arithmetic between the two loads), and everything else hangs off the chain.
// Within all rows but the last, a next segment always exists; the last row
// goes without the look-ahead, so nothing after the image's end is read.
// (The look-ahead load names no memory operand, which would cost an address
// computation on the chain; the image is never written during a blit, so no
// store can move across it.) A function of its own: its loop wants every
// register.
__attribute__((noinline)) void WholeRowsMasked(const BYTE* p, BYTE* dst, int pitch, int rows)
{
    BYTE* d = dst;
    BYTE* next = dst + pitch;  // where the row after this one starts
    size_t count = Rd16(p + 2);
    if (rows > 1) {
        const BYTE* const lastRow = dst + ptrdiff_t(rows - 1) * pitch;
        for (;;) {
            size_t nextCount;
            asm("movzwl 8(%1,%2,2), %k0" : "=r"(nextCount) : "r"(p), "r"(count));
            BYTE* at = d + size_t(Rd16(p)) * 2;
            CopyAnyRun(at, p + 4, count);
            d = at + count * 2;
            const uint32_t more = Rd16(p + 4 + count * 2);
            p += 6 + count * 2;
            // A row's end moves to the next row without a branch: rows have
            // different numbers of runs, and a branch there would often miss.
            BYTE* const after = next + pitch;
            asm("test %k2, %k2\n\tcmovz %3, %0\n\tcmovz %4, %1"
                : "+&r"(d), "+&r"(next)
                : "r"(more), "r"(next), "r"(after)
                : "cc");
            count = nextCount;
            if (next == lastRow + pitch) break;
        }
    }
    for (;;) {
        count = Rd16(p + 2);
        d += size_t(Rd16(p)) * 2;
        CopyAnyRun(d, p + 4, count);
        d += count * 2;
        const uint16_t more = Rd16(p + 4 + count * 2);
        p += 6 + count * 2;
        if (more == 0) return;
    }
}

}  // namespace

void RleCopyRowsAvx512(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    RleRows<OpCopyMasked, WholeRowsMasked>(image, dst, pitch, skipRows, rows, x0, w);
}

}  // namespace blit
