// The scalar span loops (the reference the vector forms follow), the SSE2 form
// that every x86-64 processor runs, and the choice of form.
#define BLIT_LANES 8
// The kernels read both macros, so they must be defined before the include; 8 lanes of 16-bit
// pixels fill one 128-bit register.
#define BLIT_NS sse2
#include "client/gfx/BlitSpansKernels.inc"

#include "client/gfx/BlitImpl.h"

namespace blit {
namespace {

void ScalarStrip(BYTE* d, const BYTE* s, int n, uint16_t key1, uint16_t key2)
{
    for (int i = 0; i < n; ++i) {
        const uint16_t sp = Ld(s + 2 * i);
        if (sp != key1 && sp != key2) St(d + 2 * i, sp);
    }
}

// Blending with the source twice leaves about three quarters source: a channel of 16 over 8 gives
// 12, then 14.
void ScalarStripHalf(BYTE* d, const BYTE* s, int n, uint16_t key1, uint16_t key2)
{
    for (int i = 0; i < n; ++i) {
        const uint16_t sp = Ld(s + 2 * i);
        if (sp == key1 || sp == key2) continue;
        St(d + 2 * i, Half(sp, Half(sp, Ld(d + 2 * i))));
    }
}

void ScalarHalf(BYTE* d, const BYTE* s, int n)
{
    for (int i = 0; i < n; ++i) St(d + 2 * i, Half(Ld(s + 2 * i), Ld(d + 2 * i)));
}

void ScalarShadow(BYTE* d, const BYTE* s, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint16_t sp = Ld(s + 2 * i);
        St(d + 2 * i, sp == kShadowKey ? Darken(Ld(d + 2 * i)) : sp);
    }
}

void ScalarTranslucent(BYTE* d, const BYTE* s, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint16_t sp = Ld(s + 2 * i), dp = Ld(d + 2 * i);
        St(d + 2 * i, sp == kShadowKey ? Darken(dp) : Half(sp, dp));
    }
}

bool Has(SimdLevel level)
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();  // may run before the library's own start-up code
    switch (level) {
    case SimdLevel::Avx512:
        // All three are required because the AVX-512 files are built for F, BW and VL together;
        // one missing feature would mean an illegal instruction.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    case SimdLevel::Avx2: return __builtin_cpu_supports("avx2");
    default: return true;
    }
#else
    return level == SimdLevel::Scalar || level == SimdLevel::Sse2;
#endif
}

const SpanFns* FormOf(SimdLevel level)
{
    switch (level) {
    case SimdLevel::Avx512: return &kAvx512Spans;
    case SimdLevel::Avx2: return &kAvx2Spans;
    case SimdLevel::Sse2: return &kSse2Spans;
    default: return &kScalarSpans;
    }
}

// Initialised in the order written, so g_level must stay above g_spans, which is derived from it.
SimdLevel g_level = BestSimdLevel();
const SpanFns* g_spans = FormOf(g_level);

}  // namespace

void RleCopyRowsPortable(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    RleRows<OpCopy>(image, dst, pitch, skipRows, rows, x0, w);
}

// Filled by position: half, shadow and translucent share one signature, so swapping them would
// compile and draw wrongly.
const SpanFns kScalarSpans = {ScalarStrip,  ScalarStripHalf,   ScalarHalf,
                              ScalarShadow, ScalarTranslucent, RleCopyRowsPortable};
const SpanFns kSse2Spans = {sse2::Strip,  sse2::StripHalf,   sse2::Half,
                            sse2::Shadow, sse2::Translucent, RleCopyRowsPortable};

SimdLevel BestSimdLevel()
{
    // Widest first, as the first level the processor has is returned.
    for (SimdLevel level : {SimdLevel::Avx512, SimdLevel::Avx2})
        if (Has(level)) return level;
    return SimdLevel::Sse2;
}

SimdLevel UseSimdLevel(SimdLevel level)
{
    // Scalar and Sse2 pass Has everywhere, so only the AVX levels can be replaced here.
    if (!Has(level)) level = BestSimdLevel();
    g_level = level;
    g_spans = FormOf(level);
    return level;
}

// Read anew at each call, so a change by UseSimdLevel shows from the next call on.
const SpanFns& Spans() { return *g_spans; }

}  // namespace blit
