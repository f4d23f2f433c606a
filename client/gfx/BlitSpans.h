// The per-pixel loops of the translucent and keyed blitters over one span,
// and the run-length copy over a whole image, in the widest vector form the
// processor runs (SSE2 always on x86-64, AVX2 or AVX-512 where the processor
// has it, chosen once at start-up). Every form gives the pixels of the scalar
// form.
#pragma once

#include "client/gfx/Blit.h"

namespace blit {

struct SpanFns {
    // Keyed copy and keyed three-quarter blend (strips): pixels equal to
    // either key leave the destination as it is.
    void (*strip)(BYTE* d, const BYTE* s, int n, uint16_t key1, uint16_t key2);
    void (*stripHalf)(BYTE* d, const BYTE* s, int n, uint16_t key1, uint16_t key2);
    // Half blend; the shadow key darkens the destination (shadow keeps other
    // pixels, translucent blends them half).
    void (*half)(BYTE* d, const BYTE* s, int n);
    void (*shadow)(BYTE* d, const BYTE* s, int n);
    void (*translucent)(BYTE* d, const BYTE* s, int n);
    // The opaque run-length copy: `rows` rows after the first `skipRows` of a
    // validated image, source columns x0 .. x0 + w - 1, at dst.
    void (*rleCopy)(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w);
};

// AVX-512 means F, BW and VL: masked 16-bit moves of 256 and 512 bits.
enum class SimdLevel { Scalar, Sse2, Avx2, Avx512 };
// The widest form this processor runs.
SimdLevel BestSimdLevel();
// The form the blitters use; tests compare the forms. A level the processor
// lacks falls back to the best it has; returns the one chosen.
SimdLevel UseSimdLevel(SimdLevel level);
const SpanFns& Spans();

// The forms themselves (BlitSpans*.cpp).
extern const SpanFns kScalarSpans;
extern const SpanFns kSse2Spans;
extern const SpanFns kAvx2Spans;
// The span loops with masked tails and the AVX-512 run-length copy.
extern const SpanFns kAvx512Spans;

// The run-length copies (BlitSpans.cpp, BlitRleAvx512.cpp).
void RleCopyRowsPortable(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w);
void RleCopyRowsAvx512(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w);

}  // namespace blit
