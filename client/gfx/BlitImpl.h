// The drawing loops the 16-bit blitters share. Images reaching them have been
// validated at load, so the loops only follow the clip computation.
//
// Everything here has internal linkage: a file built for a wider instruction set
// (BlitRleAvx512.cpp) includes it too, and its copies of these functions must
// never stand in for the portable ones elsewhere.
#pragma once

#include "client/gfx/Blit.h"
#include "client/gfx/BlitSpans.h"
#include "client/gfx/RenderFramework.h"

#include <algorithm>
#include <cstring>

namespace blit {
namespace {

inline uint16_t Rd16(const BYTE* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline int32_t Rd32(const BYTE* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline uint16_t Ld(const BYTE* p) { return Rd16(p); }
inline void St(BYTE* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline uint16_t Half(uint16_t s, uint16_t d)
{
    return uint16_t(((s >> 1) & kHalfMask) + ((d >> 1) & kHalfMask));
}
inline uint16_t Darken(uint16_t d) { return uint16_t(((d >> 1) & kHalfMask) + kShadowBias); }

// A run of n to 2n bytes: its first and its last n bytes, both read before
// either is written.
template <size_t n>
inline void CopyEnds(BYTE* d, const BYTE* s, size_t bytes)
{
    BYTE head[n], tail[n];
    std::memcpy(head, s, n);
    std::memcpy(tail, s + bytes - n, n);
    std::memcpy(d, head, n);
    std::memcpy(d + bytes - n, tail, n);
}

// Copies a run with fixed-size moves: short runs are the common case, and a
// library call per run costs more than the copy itself. The moves overlap
// inside the run, never outside it. The source (an image) never overlaps the
// destination (a surface).
inline void CopyRun(BYTE* d, const BYTE* s, size_t bytes)
{
    if (bytes > 32) {
        // 16-byte moves, the last one ending at the run's end; the first two
        // before the loop, so that a run of 33 to 48 bytes (the common sprite
        // run) makes its three moves without entering it.
        std::memcpy(d, s, 16);
        std::memcpy(d + 16, s + 16, 16);
        for (size_t i = 32; i + 16 < bytes; i += 16) std::memcpy(d + i, s + i, 16);
        std::memcpy(d + bytes - 16, s + bytes - 16, 16);
    } else if (bytes >= 16) {
        CopyEnds<16>(d, s, bytes);
    } else if (bytes >= 8) {
        CopyEnds<8>(d, s, bytes);
    } else if (bytes >= 4) {
        CopyEnds<4>(d, s, bytes);
    } else if (bytes >= 2) {
        std::memcpy(d, s, 2);
    }
}

// Each operation combines n source pixels into n destination pixels.
struct OpCopy {
    // A count as the image holds it: no sign extension on the segment loop's path.
    static void Run(BYTE* d, const BYTE* s, size_t n) { CopyRun(d, s, n * 2); }
};
struct OpShadow {
    static void Run(BYTE* d, const BYTE* s, int n) { Spans().shadow(d, s, n); }
};
struct OpHalf {
    static void Run(BYTE* d, const BYTE* s, int n) { Spans().half(d, s, n); }
};
struct OpTranslucent {
    static void Run(BYTE* d, const BYTE* s, int n) { Spans().translucent(d, s, n); }
};
// Brightens each 5-6-5 channel of the destination by the source's channel:
// d * range / (range - s), capped at the channel's maximum.
struct OpTinted {
    static uint32_t Channel(uint32_t d, uint32_t s, uint32_t range)
    {
        const uint32_t v = (d * range) / (range - s);
        return std::min(v, range - 1);
    }
    static void Run(BYTE* d, const BYTE* s, int n)
    {
        for (int i = 0; i < n; ++i) {
            const uint16_t sp = Ld(s + 2 * i), dp = Ld(d + 2 * i);
            const uint32_t b = Channel(dp & 31, sp & 31, 32);
            const uint32_t g = Channel((dp >> 5) & 63, (sp >> 5) & 63, 64);
            const uint32_t r = Channel(dp >> 11, sp >> 11, 32);
            St(d + 2 * i, uint16_t((r << 11) | (g << 5) | b));
        }
    }
};

// Common set-up: clip the image at (x, y) and find its first visible destination pixel.
inline bool SetupBlit(int x, int y, int32_t w, int32_t h, WORD* pixels, int pitch, BYTE*& dst)
{
    const CBlitClipRect& r = g_BlitClipRect;
    CBlitClip& c = g_BlitClip;
    c.SetSpriteSize(w, h);
    c.SetClipSize(r.right - r.left, r.bottom - r.top);
    c.SetPos(x - r.left, y - r.top);
    c.Compute();
    if (c.visW <= 0 || c.visH <= 0) return false;
    dst = reinterpret_cast<BYTE*>(pixels) + ptrdiff_t(c.destY + r.top) * pitch + ptrdiff_t(c.destX + r.left) * 2;
    return true;
}

// Follows one row's segment chain without touching its pixels.
inline const BYTE* SkipRleRow(const BYTE* p)
{
    for (;;) {
        const uint32_t count = Rd16(p + 2);
        p += 4 + size_t(count) * 2;
        const uint16_t more = Rd16(p);
        p += 2;
        if (more == 0) return p;
    }
}

// The next segment's count, loaded straight off this segment's address and
// count: on x86 one load, with no arithmetic on the chain between two loads
// (a segment's count gives the next segment's address: the format's one
// serial chain). The asm names no memory operand, which would cost an address
// computation; an image is never written during a blit, so no store moves
// across it.
inline size_t NextCount(const BYTE* p, size_t count)
{
#if defined(__x86_64__)
    size_t next;
    asm("movzwl 8(%1,%2,2), %k0" : "=r"(next) : "r"(p), "r"(count));
    return next;
#else
    return Rd16(p + 8 + count * 2);
#endif
}

// At a row's end (more == 0) the destination d moves to the next row's
// start, and `next` to the row after it, without a branch: rows have
// different numbers of runs, and a branch there would often be mispredicted.
// (Row starts are addresses only: the one after the last row is never drawn.)
inline void StepRow(uint32_t more, BYTE*& d, uintptr_t& next, ptrdiff_t pitch)
{
    const uintptr_t after = next + uintptr_t(pitch);
#if defined(__x86_64__)
    // next read by the first move before the second one changes it; no
    // input copy of it, which would cost the loop two moves.
    asm("test %k[more], %k[more]\n\tcmovz %[next], %[d]\n\tcmovz %[after], %[next]"
        : [d] "+r"(d), [next] "+r"(next)
        : [more] "r"(more), [after] "r"(after)
        : "cc");
#else
    const uintptr_t end = uintptr_t(0) - uintptr_t(more == 0);
    d = reinterpret_cast<BYTE*>((reinterpret_cast<uintptr_t>(d) & ~end) | (next & end));
    next = (next & ~end) | (after & end);
#endif
}

// Draws `rows` (at least one) whole rows from p on: one loop over the segments
// of all the rows but the last, built around the serial chain (everything
// else hangs off it). Within those rows a next segment always exists, so its
// count is loaded ahead; the last row goes without, so that nothing after
// the image's end is read. A function of its own: its loop wants every register.
template <class Op>
__attribute__((noinline)) void RleWholeRows(const BYTE* p, BYTE* dst, int pitch, int rows)
{
    BYTE* d = dst;
    uintptr_t next = reinterpret_cast<uintptr_t>(dst) + uintptr_t(ptrdiff_t(pitch));  // the next row's start
    size_t count = Rd16(p + 2);
    if (rows > 1) {
        // `next` once the last row is reached.
        const uintptr_t stop = reinterpret_cast<uintptr_t>(dst) + uintptr_t(ptrdiff_t(rows) * pitch);
        for (;;) {
            const size_t nextCount = NextCount(p, count);
            BYTE* const at = d + size_t(Rd16(p)) * 2;
            Op::Run(at, p + 4, count);
            d = at + count * 2;
            const uint32_t more = Rd16(p + 4 + count * 2);
            p += 6 + count * 2;
            StepRow(more, d, next, pitch);
            count = nextCount;
            if (next == stop) break;
        }
    }
    for (;;) {
        count = Rd16(p + 2);
        d += size_t(Rd16(p)) * 2;
        Op::Run(d, p + 4, count);
        d += count * 2;
        const uint16_t more = Rd16(p + 4 + count * 2);
        p += 6 + count * 2;
        if (more == 0) return;
    }
}

// Draws `rows` rows after the first `skipRows`, source columns x0 .. x0 + w - 1.
template <class Op>
inline void RleRows(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    const BYTE* p = image + 8;
    for (int i = 0; i < skipRows; ++i) p = SkipRleRow(p);
    if (rows <= 0) return;
    if (x0 == 0 && w >= Rd32(image)) {
        // Nothing cut at the sides: every run is drawn whole.
        RleWholeRows<Op>(p, dst, pitch, rows);
        return;
    }
    const int x1 = x0 + w;
    for (int r = 0; r < rows; ++r, dst += pitch) {
        int col = 0;
        for (;;) {
            const int skip = Rd16(p), count = Rd16(p + 2);
            const BYTE* px = p + 4;
            p = px + size_t(count) * 2;
            const uint16_t more = Rd16(p);
            p += 2;
            col += skip;
            if (col >= x1) {
                if (more) p = SkipRleRow(p);
                break;
            }
            const int end = col + count;
            if (end > x0) {
                const int a = std::max(col, x0), b = std::min(end, x1);
                Op::Run(dst + ptrdiff_t(a - x0) * 2, px + ptrdiff_t(a - col) * 2, b - a);
            }
            col = end;
            if (more == 0) break;
            if (col >= x1) {
                p = SkipRleRow(p);
                break;
            }
        }
    }
}

// RleRows for the blitters: the opaque copy in the processor's widest form.
template <class Op>
inline void DrawRleRows(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    RleRows<Op>(image, dst, pitch, skipRows, rows, x0, w);
}
template <>
inline void DrawRleRows<OpCopy>(const BYTE* image, BYTE* dst, int pitch, int skipRows, int rows, int x0, int w)
{
    Spans().rleCopy(image, dst, pitch, skipRows, rows, x0, w);
}

template <class Op>
inline void RleBlit(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    BYTE* dst;
    if (!SetupBlit(x, y, Rd32(image), Rd32(image + 4), pixels, pitch, dst)) return;
    const CBlitClip& c = g_BlitClip;
    DrawRleRows<Op>(image, dst, pitch, c.skipY, c.visH, c.skipX, c.visW);
}

template <bool kHalf>
inline void StripBlit(int x, int y, const BYTE* image, WORD* pixels, int pitch, int rowWidth, int lastRows)
{
    const int32_t w = Rd32(image), h = Rd32(image + 4);
    BYTE* dst;
    if (!SetupBlit(x, y, w, h, pixels, pitch, dst)) return;
    const CBlitClip& c = g_BlitClip;
    const int32_t rowW = (rowWidth == 0 || rowWidth == kStripLastRowsOnly) ? w : rowWidth;
    const ptrdiff_t stride = StripStride(rowW);
    int firstRow = c.skipY, rows = c.visH;
    if (lastRows != 0 || rowWidth == kStripLastRowsOnly) {
        // More last rows than the image has, or than the clip shows, draw what fits.
        rows = std::clamp(lastRows, 0, std::min(h, c.visH));
        firstRow = h - rows;
    }
    const bool is565 = g_nPixelFormat == 565;
    const uint16_t key1 = is565 ? 0xF81F : 0x7C1F, key2 = is565 ? 0x07E0 : 0x03E0;
    const BYTE* src = image + 8 + firstRow * stride + ptrdiff_t(c.skipX) * 2;
    const auto row = kHalf ? Spans().stripHalf : Spans().strip;
    for (int r = 0; r < rows; ++r, src += stride, dst += pitch) row(dst, src, c.visW, key1, key2);
}

}  // namespace
}  // namespace blit
