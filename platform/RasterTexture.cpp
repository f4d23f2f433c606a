// The rasterizer's texture sampling: a run's source colours from the
// texture, point or bilinear, times the diffuse colour, or the diffuse colour
// alone; the AVX2 and AVX-512 levels hand whole bilinear runs to their files.
#include "platform/RasterImpl.h"

namespace platform::raster {
namespace {

// A texel index along one side of a perspective span, wrapped; NaN goes to 0.
inline int TexelIndex(double x, int size)
{
    if (x >= 0 && x < size)
        return static_cast<int>(x);
    if (!(x == x))
        return 0;
    return static_cast<int>(Wrap(static_cast<int64_t>(std::floor(std::clamp(x, -1.0e15, 1.0e15))), size));
}

#if defined(__SSE2__)
// The diffuse colour of a pixel from its 16.16 channels (b, g, r, 255 << 16)
// in 32-bit lanes, as 16-bit lanes clamped to 0..255.
inline __attribute__((always_inline)) __m128i Diffuse16(__m128i c)
{
    __m128i d = _mm_packs_epi32(_mm_srai_epi32(c, 16), _mm_setzero_si128());
    return _mm_min_epi16(_mm_max_epi16(d, _mm_setzero_si128()), _mm_set1_epi16(255));
}

// Div255 of each 16-bit product of texel and colour (alpha times 255 stays itself).
inline __attribute__((always_inline)) __m128i Modulate16(__m128i t, __m128i d)
{
    __m128i x = _mm_add_epi16(_mm_mullo_epi16(t, d), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(x, _mm_srli_epi16(x, 8)), 8);
}

// One weight in the low four 16-bit lanes.
inline __attribute__((always_inline)) __m128i Weight4(int w)
{
    return _mm_shufflelo_epi16(_mm_cvtsi32_si128(w), 0);
}

// Bilinear's arithmetic for one or two pixels in 16-bit lanes: top and bottom
// hold each pixel's left and right texels (the first pixel in the low half),
// wx and wy its weights.
inline __attribute__((always_inline)) __m128i Bilerp16(__m128i top, __m128i bottom, __m128i wx, __m128i wy)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i k256 = _mm_set1_epi16(256);
    const __m128i tl = _mm_unpacklo_epi8(_mm_shuffle_epi32(top, _MM_SHUFFLE(2, 0, 2, 0)), zero);
    const __m128i tr = _mm_unpacklo_epi8(_mm_shuffle_epi32(top, _MM_SHUFFLE(3, 1, 3, 1)), zero);
    const __m128i bl = _mm_unpacklo_epi8(_mm_shuffle_epi32(bottom, _MM_SHUFFLE(2, 0, 2, 0)), zero);
    const __m128i br = _mm_unpacklo_epi8(_mm_shuffle_epi32(bottom, _MM_SHUFFLE(3, 1, 3, 1)), zero);
    const __m128i iwx = _mm_sub_epi16(k256, wx), iwy = _mm_sub_epi16(k256, wy);
    const __m128i h0 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(tl, iwx), _mm_mullo_epi16(tr, wx)), 8);
    const __m128i h1 = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(bl, iwx), _mm_mullo_epi16(br, wx)), 8);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(h0, iwy), _mm_mullo_epi16(h1, wy)), 8);
}
#endif

}  // namespace

// Source colours of n pixels from anchor + skip on a row: in src, or
// straight in the texture. Values stepped along the row start at the
// anchor, the start of the pixels' chunk of the row, whichever of them are
// shaded: a pixel's colour depends on its triangle and position alone.
const uint32_t* Shader::Shade(int64_t anchor, int skip, int n, double cy)
{
    const double ca = static_cast<double>(anchor) + 0.5;
    const uint32_t* span = src;
    if (textured) {
        const uint32_t* texels = tex->argb;
        if (bilinear) {
            BilinearSpan(anchor, skip, n, cy);
            return src;
        }
        if (!perspective) {
            // 16.16 fixed-point steps along the span.
            const int64_t du = Fixed16(pu.dx), dv = Fixed16(pv.dx);
            int64_t u = Fixed16(pu.At(ca, cy)) + du * skip, vv = Fixed16(pv.At(ca, cy)) + dv * skip;
            const int maxX = tw - 1, maxY = th - 1;
            const int64_t first = u >> 16, last = (u + du * (n - 1)) >> 16;
            const int64_t top = vv >> 16, bottom = (vv + dv * (n - 1)) >> 16;
            // A run inside the texture reads it as it is; one that leaves it wraps each texel.
            const bool inside = std::min(first, last) >= 0 && std::max(first, last) <= maxX &&
                                std::min(top, bottom) >= 0 && std::max(top, bottom) <= maxY;
            if (dv == 0 && du > 0 && du <= 65536 && last - first == n - 1 && inside) {
                // A quad drawn at its texture's size reads a run of one
                // texture row: each step moves exactly one texel on.
                span = texels + top * tw + first;
            } else if (inside) {
                for (int i = 0; i < n; ++i, u += du, vv += dv)
                    src[i] = texels[(vv >> 16) * tw + (u >> 16)];
            } else if (dv == 0) {
                const uint32_t* texRow = texels + Wrap(top, th) * tw;
                for (int i = 0; i < n; ++i, u += du)
                    src[i] = texRow[Wrap(u >> 16, tw)];
            } else {
                for (int i = 0; i < n; ++i, u += du, vv += dv)
                    src[i] = texels[Wrap(vv >> 16, th) * tw + Wrap(u >> 16, tw)];
            }
        } else {
            double u = pu.At(ca, cy), vv = pv.At(ca, cy), ww = pw.At(ca, cy);
            for (int i = 0; i < skip; ++i, u += pu.dx, vv += pv.dx, ww += pw.dx) {
            }
            for (int i = 0; i < n; ++i, u += pu.dx, vv += pv.dx, ww += pw.dx) {
                double inv = ww != 0 ? 1.0 / ww : 0.0;
                src[i] = texels[TexelIndex(vv * inv, th) * tw + TexelIndex(u * inv, tw)];
            }
        }
        if ((mod || !flatColor) && span != src) {
            std::copy_n(span, n, src);
            span = src;
        }
        if (mod) {
            for (int i = 0; i < n; ++i) {
                uint32_t c = src[i];
                src[i] = (c & 0xFF000000u) | (static_cast<uint32_t>(mod->r[(c >> 16) & 0xFF]) << 16) |
                         (static_cast<uint32_t>(mod->g[(c >> 8) & 0xFF]) << 8) | mod->b[c & 0xFF];
            }
        } else if (!flatColor) {
            // The colour in 16.16 fixed point, stepped along the span.
            int64_t c[3], dc[3];
            for (int k = 0; k < 3; ++k) {
                dc[k] = Fixed16(pc[k + 1].dx);
                c[k] = Fixed16(pc[k + 1].At(ca, cy)) + dc[k] * skip;
            }
            for (int i = 0; i < n; ++i) {
                uint32_t d = 0;
                for (int k = 0; k < 3; ++k) {
                    d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (16 - 8 * k);
                    c[k] += dc[k];
                }
                src[i] = Modulate(src[i], d);
            }
        }
    } else if (flatColor) {
        std::fill_n(src, n, flat);
    } else {
#if defined(__SSE2__)
        // The four channels in 16.16 lanes, clamped to bytes by two packs.
        __m128i C, dC;
        DiffuseLanes(anchor, skip, cy, &C, &dC, true);
        int i = 0;
        if (n >= 4) {
            // Four pixels a pass: lanes from C + k dC, stepped by 4 dC.
            __m128i C1 = _mm_add_epi32(C, dC), C2 = _mm_add_epi32(C1, dC), C3 = _mm_add_epi32(C2, dC);
            const __m128i dC4 = _mm_slli_epi32(dC, 2);
            for (; i + 4 <= n; i += 4) {
                const __m128i p01 = _mm_packs_epi32(_mm_srai_epi32(C, 16), _mm_srai_epi32(C1, 16));
                const __m128i p23 = _mm_packs_epi32(_mm_srai_epi32(C2, 16), _mm_srai_epi32(C3, 16));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(src + i), _mm_packus_epi16(p01, p23));
                C = _mm_add_epi32(C, dC4);
                C1 = _mm_add_epi32(C1, dC4);
                C2 = _mm_add_epi32(C2, dC4);
                C3 = _mm_add_epi32(C3, dC4);
            }
        }
        for (; i < n; ++i) {
            const __m128i d = _mm_packs_epi32(_mm_srai_epi32(C, 16), _mm_setzero_si128());
            src[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(d, d)));
            C = _mm_add_epi32(C, dC);
        }
#else
        int64_t c[4], dc[4];
        for (int k = 0; k < 4; ++k) {
            dc[k] = Fixed16(pc[k].dx);
            c[k] = Fixed16(pc[k].At(ca, cy)) + dc[k] * skip;
        }
        for (int i = 0; i < n; ++i) {
            uint32_t d = 0;
            for (int k = 0; k < 4; ++k) {
                d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (24 - 8 * k);
                c[k] += dc[k];
            }
            src[i] = d;
        }
#endif
    }
    return span;
}

// ExactLine's values at pixel anchor of the row at cy.
// Bilinear texels (times the diffuse colour) of n pixels from anchor +
// skip, each pixel's texel position worked out from ExactLine. Its values
// start at the anchor, the start of the pixels' chunk of the row, so that
// a pixel's position is the same whichever of the chunk's pixels are
// shaded with it. Pixels whose texel pairs lie inside the texture load
// them in pairs, the others wrap each texel.
void Shader::BilinearSpan(int64_t anchor, int skip, int n, double cy)
{
    ExactLine line;
    LineAt(anchor, cy, line.at);
    std::copy(lineStep, lineStep + 3, line.step);
#if defined(__SSE2__)
    const uint32_t* texels = tex->argb;
    const bool modulate = mod || !flatColor;
    const __m128i flatD =
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(flat | 0xFF000000u)), _mm_setzero_si128());
    const __m128i flatPair = _mm_unpacklo_epi64(flatD, flatD);
    __m128i C = flatD, dC = flatD;
    if (!flatColor)
        DiffuseLanes(anchor, skip, cy, &C, &dC);
    if (g_kernels.exactRun) {
        g_kernels.exactRun(line, skip, n, texels, tw, th, modulate, !flatColor, C, dC, flatD, src);
        return;
    }
    // Four pixels a pass, with the vector kernels' operations in their order.
    const auto texel = [](__m128 q, __m128 zeroW) {
        q = _mm_or_ps(_mm_and_ps(zeroW, _mm_set1_ps(-128.0f)), _mm_andnot_ps(zeroW, q));
        q = _mm_min_ps(_mm_max_ps(q, _mm_set1_ps(-kPositionBound)), _mm_set1_ps(kPositionBound));
        // Truncation, one less where it went up (below zero): the floor.
        const __m128i t = _mm_cvttps_epi32(q);
        return _mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), q)));
    };
    for (int i = 0; i < n; i += 4) {
        const __m128 at =
            _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(skip + i), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 x = _mm_add_ps(_mm_set1_ps(line.at[0]), _mm_mul_ps(_mm_set1_ps(line.step[0]), at));
        const __m128 y = _mm_add_ps(_mm_set1_ps(line.at[1]), _mm_mul_ps(_mm_set1_ps(line.step[1]), at));
        const __m128 w = _mm_add_ps(_mm_set1_ps(line.at[2]), _mm_mul_ps(_mm_set1_ps(line.step[2]), at));
        const __m128 zeroW = _mm_cmpeq_ps(w, _mm_setzero_ps());
        // kChunk is a multiple of four: the last pass stays in the buffers.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texelX + i), texel(_mm_div_ps(x, w), zeroW));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texelY + i), texel(_mm_div_ps(y, w), zeroW));
    }
    const auto xIn = static_cast<uint32_t>(tw - 1) * 256, yIn = static_cast<uint32_t>(th - 1) * 256;
    // The pixel's left and right texels of its two rows, each in 64 bits; the
    // texel after the last of a side is the first.
    auto texelPairs = [&](int i, __m128i* top, __m128i* bottom) {
        const int ix = static_cast<int>(Wrap(texelX[i], int64_t{tw} * 256));
        const int iy = static_cast<int>(Wrap(texelY[i], int64_t{th} * 256));
        if (static_cast<uint32_t>(ix) < xIn && static_cast<uint32_t>(iy) < yIn) {
            const uint32_t* p = texels + (iy >> 8) * tw + (ix >> 8);
            *top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            *bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + tw));
            return;
        }
        const int xa = ix >> 8, xb = xa + 1 == tw ? 0 : xa + 1;
        const int ty = iy >> 8;
        const uint32_t* ra = texels + ty * tw;
        const uint32_t* rb = texels + (ty + 1 == th ? 0 : ty + 1) * tw;
        const auto load = [](const uint32_t* r, int a, int b) {
            return _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(r[a])),
                                      _mm_cvtsi32_si128(static_cast<int>(r[b])));
        };
        *top = load(ra, xa, xb);
        *bottom = load(rb, xa, xb);
    };
    int i = 0;
    for (; i + 2 <= n; i += 2) {
        __m128i tp, bp, tq, bq;
        texelPairs(i, &tp, &bp);
        texelPairs(i + 1, &tq, &bq);
        __m128i t = Bilerp16(_mm_unpacklo_epi64(tp, tq), _mm_unpacklo_epi64(bp, bq),
                             _mm_unpacklo_epi64(Weight4(texelX[i] & 255), Weight4(texelX[i + 1] & 255)),
                             _mm_unpacklo_epi64(Weight4(texelY[i] & 255), Weight4(texelY[i + 1] & 255)));
        if (modulate) {
            __m128i d = flatPair;
            if (!flatColor) {
                const __m128i dP = Diffuse16(C);
                C = _mm_add_epi32(C, dC);
                d = _mm_unpacklo_epi64(dP, Diffuse16(C));
                C = _mm_add_epi32(C, dC);
            }
            t = Modulate16(t, d);
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(src + i), _mm_packus_epi16(t, t));
    }
    if (i < n) {
        __m128i tp, bp;
        texelPairs(i, &tp, &bp);
        __m128i t = Bilerp16(tp, bp, Weight4(texelX[i] & 255), Weight4(texelY[i] & 255));
        if (modulate)
            t = Modulate16(t, flatColor ? flatD : Diffuse16(C));
        src[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(t, t)));
    }
#else
    const uint32_t* texels = tex->argb;
    const bool modulate = mod || !flatColor;
    const double ca = static_cast<double>(anchor) + 0.5;
    int64_t c[3] = {}, dc[3] = {};
    if (!flatColor) {
        for (int k = 0; k < 3; ++k) {
            dc[k] = Fixed16(pc[k + 1].dx);
            c[k] = Fixed16(pc[k + 1].At(ca, cy)) + dc[k] * skip;
        }
    }
    // The vector code's operations one pixel at a time: -128 where w is
    // 0, NaN to the low edge, bounded, floored, wrapped.
    const auto texel = [](float q, bool zeroW, int size) {
        q = zeroW ? -128.0f : q;
        q = q > -kPositionBound ? q : -kPositionBound;
        return static_cast<int>(Wrap(static_cast<int64_t>(std::floor(q < kPositionBound ? q : kPositionBound)),
                                     int64_t{size} * 256));
    };
    constexpr uint32_t kMask = 0x00FF00FFu;
    auto lerp = [](uint32_t a, uint32_t b, uint32_t w) { return ((a * (256 - w) + b * w) >> 8) & kMask; };
    for (int i = 0; i < n; ++i) {
        const auto at = static_cast<float>(skip + i);
        const float x = line.at[0] + line.step[0] * at, y = line.at[1] + line.step[1] * at,
                    w = line.at[2] + line.step[2] * at;
        const int ix = texel(x / w, w == 0.0f, tw), iy = texel(y / w, w == 0.0f, th);
        const auto uwx = static_cast<uint32_t>(ix & 255), uwy = static_cast<uint32_t>(iy & 255);
        const int xa = ix >> 8, xb = xa + 1 == tw ? 0 : xa + 1;
        const int ya = iy >> 8, yb = ya + 1 == th ? 0 : ya + 1;
        const uint32_t t00 = texels[ya * tw + xa], t10 = texels[ya * tw + xb];
        const uint32_t t01 = texels[yb * tw + xa], t11 = texels[yb * tw + xb];
        const uint32_t rb = lerp(lerp(t00 & kMask, t10 & kMask, uwx), lerp(t01 & kMask, t11 & kMask, uwx), uwy);
        const uint32_t ag = lerp(lerp((t00 >> 8) & kMask, (t10 >> 8) & kMask, uwx),
                                 lerp((t01 >> 8) & kMask, (t11 >> 8) & kMask, uwx), uwy);
        uint32_t texel32 = rb | (ag << 8);
        if (modulate) {
            uint32_t d = flat;
            if (!flatColor) {
                d = 0;
                for (int k = 0; k < 3; ++k) {
                    d |= static_cast<uint32_t>(std::clamp<int64_t>(c[k] >> 16, 0, 255)) << (16 - 8 * k);
                    c[k] += dc[k];
                }
            }
            texel32 = Modulate(texel32, d);
        }
        src[i] = texel32;
    }
#endif
}

}  // namespace platform::raster
