// The per-pixel loops of the translucent and keyed blitters over one span,
// in the widest vector form the processor runs (SSE2 always on x86-64, AVX2
// where the processor has it, chosen once at start-up). Every form gives the
// pixels of the scalar form.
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
};

enum class SimdLevel { Scalar, Sse2, Avx2 };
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

}  // namespace blit
