// The rasterizer's span stages: a row's run of pixels through the depth
// test, the alpha test and the blend onto the target, or, in deferred
// shading's first pass, the triangle's id recorded where it won.
#include "platform/RasterImpl.h"

namespace platform::raster {
namespace {

// The new depth where keep is set, the stored one elsewhere.
inline void KeepDepth(uint16_t* stored, const uint16_t* depth, const uint8_t* keep, int n)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i k = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(keep + i)), zero);
        const __m128i drop = _mm_cmpeq_epi16(k, zero);
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i));
        const __m128i now = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depth + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(stored + i),
                         _mm_or_si128(_mm_and_si128(drop, old), _mm_andnot_si128(drop, now)));
    }
#endif
    for (; i < n; ++i)
        stored[i] = keep[i] ? depth[i] : stored[i];
}

// The index of the first set flag of n; n when none is.
inline int FirstKept(const uint8_t* keep, int n)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= n; i += 16) {
        const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(keep + i));
        const int set = ~_mm_movemask_epi8(_mm_cmpeq_epi8(k, _mm_setzero_si128())) & 0xFFFF;
        if (set)
            return i + __builtin_ctz(static_cast<unsigned>(set));
    }
#endif
    while (i < n && !keep[i])
        ++i;
    return i;
}

constexpr DitherTable MakeDither()
{
    // Thresholds in the order that spreads each level of a 4 x 4 block evenly.
    constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    DitherTable t{};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < kDitherRow; ++x) {
            const auto d = static_cast<uint32_t>(kBayer[y][x & 3]);
            t.rows[y][x] = ((d >> 1) << 16) | ((d >> 2) << 8) | (d >> 1);
            t.rb[y][x] = (t.rows[y][x] << 8) & 0xFF00FF00u;
            t.g[y][x] = t.rows[y][x] & 0x0000FF00u;
        }
    return t;
}

}  // namespace

// Over the sixteen pixels of a block a channel gains each of 0..7 (red and
// blue) or 0..3 (green) as often, so a flat colour's cut pixels average to it.
const DitherTable kDither = MakeDither();

void CopySpan(uint16_t* dst, const uint32_t* src, const uint8_t* keep, int n, const uint32_t* dither)
{
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
        if (dither) {
            lo = _mm_adds_epu8(lo, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + i)));
            hi = _mm_adds_epu8(hi, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dither + i + 4)));
        }
        // Top five, six and five bits of red, green and blue in place, as Pack.
        auto pack4 = [](__m128i c) {
            __m128i r = _mm_and_si128(_mm_srli_epi32(c, 8), _mm_set1_epi32(0xF800));
            __m128i g = _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(0x07E0));
            __m128i b = _mm_and_si128(_mm_srli_epi32(c, 3), _mm_set1_epi32(0x001F));
            // Sign-extended so that the signed pack keeps all sixteen bits.
            __m128i v = _mm_or_si128(_mm_or_si128(r, g), b);
            return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
        };
        __m128i out = _mm_packs_epi32(pack4(lo), pack4(hi));
        if (keep) out = KeepMasked(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i)), keep + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < n; ++i)
        if (!keep || keep[i])
            dst[i] = Pack(dither ? Dithered(src[i], dither[i]) : src[i]);
}

BlendFn PickBlend(const State& s, const BlendTable& table)
{
    if (!s.blend)
        return &CopySpan;
    int src = s.srcBlend, dst = s.destBlend;
    if (src < 1 || src > 10)
        src = D3DBLEND_ONE;
    if (dst < 1 || dst > 10)
        dst = D3DBLEND_ZERO;
    return table[src - 1][dst - 1];
}

// The first pass: ids set to this triangle's where keep is.
void Shader::Record(uint16_t* ids, const uint8_t* k, int m) const
{
    const uint16_t id = recordId;
    int i = 0;
#if defined(__SSE2__)
    const __m128i idv = _mm_set1_epi16(static_cast<short>(id));
    for (; i + 16 <= m; i += 16) {
        const __m128i bytes =
            _mm_cmpgt_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(k + i)), _mm_setzero_si128());
        const __m128i mk[2] = {_mm_unpacklo_epi8(bytes, bytes), _mm_unpackhi_epi8(bytes, bytes)};
        for (int q = 0; q < 2; ++q) {
            __m128i* p = reinterpret_cast<__m128i*>(ids + i + 8 * q);
            _mm_storeu_si128(p, _mm_or_si128(_mm_and_si128(mk[q], idv), _mm_andnot_si128(mk[q], _mm_loadu_si128(p))));
        }
    }
#endif
    for (; i < m; ++i)
        ids[i] = k[i] ? id : ids[i];
}

// Pixels lo..hi of the row; returns how many were shaded. The Z test
// comes first: a run no pixel of which passes is not shaded at all, and
// only the pixels from the first to the last that pass are.
// With idRow (the row's ids), the first pass of deferred shading.
long Shader::Row(int64_t row, int64_t lo, int64_t hi, uint16_t* idRow)
{
    long written = 0;
    spanLo = lo;
    spanHi = hi;
    uint16_t* dstRow = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.color) + row * t.colorPitch);
    uint16_t* zRow =
        zTest ? reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(t.depth) + row * t.depthPitch) : nullptr;
    const double cy = static_cast<double>(row) + 0.5;
    const bool earlyZ = zRow && !zAlwaysPasses;
    const bool depthRun = idRow && earlyZ && s.zFunc == D3DCMP_LESSEQUAL && s.zWrite;
    for (int64_t x0 = lo; x0 <= hi; x0 += kChunk) {
        int n = static_cast<int>(std::min<int64_t>(kChunk, hi - x0 + 1));
        written += n;
        int first = 0, last = n - 1;
        uint16_t* stored = zRow ? zRow + x0 : nullptr;
#if defined(__SSE2__)
        if (depthRun) {
            const int64_t z = Fixed16(pz.At(static_cast<double>(x0) + 0.5, cy)), dz = Fixed16(pz.dx);
            const int64_t zLast = z + dz * (n - 1);
            if (std::min(z, zLast) >= 0 && std::max(z, zLast) < (int64_t{65535} << 16)) {
                g_kernels.depthRun(stored, idRow + x0, z, dz, n, recordId);
                continue;
            }
        }
#endif
        if (earlyZ) {
            // Depth in 16.16 fixed point of the 0..65535 range.
            const double cx = static_cast<double>(x0) + 0.5;
            int64_t z = Fixed16(pz.At(cx, cy)), dz = Fixed16(pz.dx);
            if (s.zFunc == D3DCMP_LESSEQUAL) {
                int i = 0;
#if defined(__SSE2__)
                // Where no depth of the run needs the clamp, eight at a time
                // in unsigned 32-bit lanes, compared as biased 16-bit ones.
                const int64_t zLast = z + dz * (n - 1);
                if (n >= 8 && std::min(z, zLast) >= 0 && std::max(z, zLast) < (int64_t{65535} << 16)) {
                    const auto u = [](int64_t x) { return static_cast<int>(static_cast<uint32_t>(x)); };
                    __m128i za = _mm_setr_epi32(u(z + 32768), u(z + 32768 + dz), u(z + 32768 + 2 * dz),
                                                u(z + 32768 + 3 * dz));
                    __m128i zb = _mm_add_epi32(za, _mm_set1_epi32(u(4 * dz)));
                    const __m128i step = _mm_set1_epi32(u(8 * dz));
                    const __m128i bias32 = _mm_set1_epi32(32768), bias16 = _mm_set1_epi16(-32768);
                    const __m128i one = _mm_set1_epi16(1);
                    for (; i + 8 <= n; i += 8) {
                        const __m128i biased = _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(za, 16), bias32),
                                                               _mm_sub_epi32(_mm_srli_epi32(zb, 16), bias32));
                        const __m128i old = _mm_xor_si128(
                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(stored + i)), bias16);
                        const __m128i fail = _mm_cmpgt_epi16(biased, old);
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(depth + i), _mm_xor_si128(biased, bias16));
                        _mm_storel_epi64(reinterpret_cast<__m128i*>(keep + i),
                                         _mm_packs_epi16(_mm_andnot_si128(fail, one), _mm_setzero_si128()));
                        za = _mm_add_epi32(za, step);
                        zb = _mm_add_epi32(zb, step);
                    }
                    z += dz * i;
                }
#endif
                for (; i < n; ++i, z += dz) {
                    const auto zv = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                    depth[i] = zv;
                    keep[i] = zv <= stored[i];
                }
            } else {
                for (int i = 0; i < n; ++i, z += dz) {
                    const auto zv = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
                    depth[i] = zv;
                    keep[i] = Compare(s.zFunc, zv, stored[i]);
                }
            }
            first = FirstKept(keep, n);
            if (first == n)
                continue;
            last = n - 1;
            while (!keep[last])
                --last;
        } else if (masked) {
            std::fill_n(keep, n, uint8_t{1});
        }
        const int m = last - first + 1;
        const int64_t x = x0 + first;
        uint8_t* k = keep + first;
        const uint32_t* span = nullptr;
        if (idRow) {
            // The first pass: the triangle is recorded where it won, as
            // drawing would have written its colour there.
            if (earlyZ)
                Record(idRow + x, k, m);
            else
                std::fill_n(idRow + x, m, recordId);
        } else {
            span = Shade(x0, first, m, cy);
            if (s.alphaTest) {
                // In locals: the byte stores could alias the members, which were read again each pixel.
                const uint8_t* pass = alphaPass;
                for (int i = 0; i < m; ++i)
                    k[i] &= pass[span[i] >> 24];
            }
        }
        if (earlyZ) {
            if (s.zWrite)
                KeepDepth(stored + first, depth + first, k, m);
        } else if (zRow && s.zWrite) {
            // A test no stored value fails: the depth is written where alpha lets it.
            if (zFlat) {
                if (s.alphaTest) {
                    const uint16_t z = zFlatValue;
                    for (int i = 0; i < m; ++i)
                        stored[i] = k[i] ? z : stored[i];
                } else {
                    std::fill_n(stored, m, zFlatValue);
                }
            } else {
                const double cx = static_cast<double>(x0) + 0.5;
                int64_t z = Fixed16(pz.At(cx, cy)), dz = Fixed16(pz.dx);
                for (int i = 0; i < m; ++i, z += dz)
                    if (!s.alphaTest || k[i])
                        stored[i] = static_cast<uint16_t>(std::clamp<int64_t>((z + 32768) >> 16, 0, 65535));
            }
        }
        if (span)
            blend(dstRow + x, span, masked ? k : nullptr, m, s.dither ? DitherAt(x, row) : nullptr);
    }
    return written;
}

}  // namespace platform::raster
