// The span loops with 256-bit vectors; this file alone is built for AVX2 and
// runs only where the processor reports it.
#define BLIT_LANES 16
#define BLIT_NS avx2
#define BLIT_SHORT_SPANS kSse2Spans
#include "client/gfx/BlitSpansKernels.inc"

namespace blit {
const SpanFns kAvx2Spans = {avx2::Strip,  avx2::StripHalf,  avx2::Half, avx2::Shadow,
                            avx2::Translucent, RleCopyRowsPortable};
}  // namespace blit
