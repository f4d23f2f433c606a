// The run-length copy with 512-bit masked moves: a run of up to 32 pixels is
// one masked load and one masked store whatever its length, so the copy has
// no branches on the run's size, and no byte outside the run is read or
// written. This file alone is built for AVX-512 and runs only where the
// processor reports it.
#include "client/gfx/BlitImpl.h"

#include <immintrin.h>

namespace blit {
namespace {

struct OpCopyMasked {
    static void Run(BYTE* d, const BYTE* s, int n)
    {
        for (; n > 32; n -= 32, d += 64, s += 64) _mm512_storeu_si512(d, _mm512_loadu_si512(s));
        const __mmask32 m = _bzhi_u32(~0u, unsigned(n));
        _mm512_mask_storeu_epi16(d, m, _mm512_maskz_loadu_epi16(m, s));
    }
};

}  // namespace

void RleCopyRowsAvx512(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    RleRows<OpCopyMasked>(image, dst, pitch, skipRows, rows, x0, w);
}

}  // namespace blit
