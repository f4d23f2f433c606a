// The span loops with 512-bit vectors and masked tails; this file alone is
// built for AVX-512 (F, BW, VL) and runs only where the processor reports it.
#define BLIT_LANES 32
#define BLIT_NS avx512
#define BLIT_MASKED_TAIL
#include "client/gfx/BlitSpansKernels.inc"

namespace blit {
const SpanFns kAvx512Spans = {avx512::Strip,  avx512::StripHalf,   avx512::Half,
                              avx512::Shadow, avx512::Translucent, RleCopyRowsAvx512};
}  // namespace blit
