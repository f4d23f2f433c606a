/*
 * Draws 8-bit pixels into two independent targets kept in file-level state: g_a, an 800 x 600
 * buffer with two lookup tables, and g_c, a buffer of any size whose width is also its pitch.
 * Drawing does nothing until the matching target is set. Rectangles are cut by ClipRect before the
 * copy loops, while run-length sprites are clipped row by row and pixel by pixel. Sprite drawing
 * receives no length, so a sprite must have passed ValidateSprite8 first.
 */
#include "client/gfx/Blit8.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPitch = 800, kRows = 600;

// The pointers are borrowed, so buffer and tables must outlive their use here. Clip edges are
// inclusive, hence the minus one in the defaults.
struct GroupA {
    BYTE* base = nullptr;
    int left = 0, top = 0, right = kPitch - 1, bottom = kRows - 1;
    const BYTE* remap = nullptr;
    const BYTE* blend = nullptr;
} g_a;

// Right and bottom at -1 make an empty clip until a target is set.
struct GroupC {
    BYTE* pixels = nullptr;
    int width = 0, height = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
} g_c;

// Copying bytes allows headers at any alignment; the value is read in the machine's own byte
// order.
int32_t Rd32(const BYTE* p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

enum class Op { Copy, Blend, Remap };

// Walks the visible rows of a validated sprite; each pixel inside the clip is
// combined into the target.
void DrawSprite(int x, int y, const BYTE* s, bool mirror, Op op)
{
    if (g_a.base == nullptr || s == nullptr) return;
    // An operation whose table has not been set draws nothing.
    if (op == Op::Blend && g_a.blend == nullptr) return;
    if (op == Op::Remap && g_a.remap == nullptr) return;
    const int w = Rd32(s), h = Rd32(s + 4);
    if (x > g_a.right || x + w - 1 < g_a.left || y > g_a.bottom || y + h - 1 < g_a.top) return;
    // Limits the walk to rows inside the clip: y -5 with top 0 starts at sprite row 5.
    const int r0 = std::max(0, g_a.top - y), r1 = std::min(h, g_a.bottom - y + 1);
    for (int r = r0; r < r1; ++r) {
        const BYTE* entry = s + 12 + size_t(r) * 4;
        // A row's offset counts from its own table entry, not from the start of the sprite.
        const BYTE* p = entry + Rd32(entry);
        BYTE* row = g_a.base + size_t(y + r) * kPitch;
        int c = 0;
        for (;;) {
            // The high bit marks literal pixels, 0x40 without it a transparent skip, and anything
            // lower ends the row. The low six bits are the count: 0x85 is followed by five pixels,
            // 0x43 skips three columns.
            const BYTE ctl = *p++;
            if (ctl & 0x80) {
                for (int k = 0; k < (ctl & 0x3F); ++k, ++c) {
                    // Mirroring reverses the target column while the source is still read
                    // forwards: x 100 and w 10 put column 0 at 109 and column 9 at 100.
                    const int dx = mirror ? x + w - 1 - c : x + c;
                    const BYTE src = p[k];
                    if (dx < g_a.left || dx > g_a.right) continue;
                    BYTE& d = row[dx];
                    // The blend table is indexed by source row and target column, so swapping the
                    // two would change the result for an asymmetric table.
                    d = op == Op::Copy ? src : (op == Op::Blend ? g_a.blend[src * 256 + d] : g_a.remap[768 + src]);
                }
                p += ctl & 0x3F;
            } else if (ctl & 0x40) {
                c += ctl & 0x3F;
            } else {
                break;
            }
        }
    }
}

// Cuts the rectangle to inclusive bounds and changes the arguments only on success. With left 0, x
// -3 and w 10 become x 0 and w 7. Zero or negative sizes return false, so callers can convert the
// results to size_t.
bool ClipRect(int& x, int& y, int& w, int& h, int left, int top, int right, int bottom)
{
    const int x0 = std::max(x, left), y0 = std::max(y, top);
    const int x1 = std::min(x + w - 1, right), y1 = std::min(y + h - 1, bottom);
    if (x1 < x0 || y1 < y0) return false;
    x = x0;
    y = y0;
    w = x1 - x0 + 1;
    h = y1 - y0 + 1;
    return true;
}

void KeyedBlock(int x, int y, int w, int h, const BYTE* px, int srcPitch, bool keyed)
{
    // The clipped values are separate copies because the original x and y are needed below to find
    // the matching source pixel.
    int cx = x, cy = y, cw = w, ch = h;
    if (g_a.base == nullptr || !ClipRect(cx, cy, cw, ch, g_a.left, g_a.top, g_a.right, g_a.bottom)) return;
    for (int r = 0; r < ch; ++r) {
        const BYTE* src = px + size_t(cy - y + r) * srcPitch + (cx - x);
        BYTE* dst = g_a.base + size_t(cy + r) * kPitch + cx;
        for (int c = 0; c < cw; ++c)
            if (!keyed || src[c] != 255) dst[c] = src[c];
    }
}

}  // namespace

bool ValidateSprite8(const BYTE* s, size_t length)
{
    if (s == nullptr || length < 12) return false;
    const int32_t w = Rd32(s), h = Rd32(s + 4);
    // Proves that the row table fits before any entry is read.
    if (w < 0 || h < 0 || w > 4096 || h > 4096 || 12 + size_t(h) * 4 > length) return false;
    for (int32_t r = 0; r < h; ++r) {
        const size_t entry = 12 + size_t(r) * 4;
        // Offsets are signed and may point backwards, so the sum is made in 64 bits and tested for
        // both ends.
        const int64_t at = int64_t(entry) + Rd32(s + entry);
        if (at < 0 || size_t(at) >= length) return false;
        size_t p = size_t(at);
        for (;;) {
            if (p >= length) return false;
            const BYTE ctl = s[p++];
            if (ctl & 0x80) {
                p += ctl & 0x3F;
                // Reaching exactly length passes here, but the check at the top of the loop then
                // fails it, since the row still lacks its end byte. Columns are not compared with
                // w; DrawSprite clips each pixel instead.
                if (p > length) return false;
            } else if (!(ctl & 0x40)) {
                break;
            }
        }
    }
    return true;
}

void Blit8SetTarget(BYTE* base) { g_a.base = base; }

void Blit8SetClip(int left, int top, int right, int bottom)
{
    // Clamping to the buffer matters because the drawing code tests against this rectangle alone.
    g_a.left = std::max(left, 0);
    g_a.top = std::max(top, 0);
    g_a.right = std::min(right, kPitch - 1);
    g_a.bottom = std::min(bottom, kRows - 1);
}

void Blit8SetTables(const BYTE* remapBlock, const BYTE* blendTable)
{
    g_a.remap = remapBlock;
    g_a.blend = blendTable;
}

void Blit8CallRoutine(int index, int x, int y, const BYTE* sprite)
{
    switch (index) {
    case 0:
    case 6: DrawSprite(x, y, sprite, false, Op::Copy); break;
    case 1: DrawSprite(x, y, sprite, true, Op::Copy); break;
    case 2: DrawSprite(x, y, sprite, false, Op::Blend); break;
    case 3: DrawSprite(x, y, sprite, true, Op::Blend); break;
    case 4: DrawSprite(x, y, sprite, false, Op::Remap); break;
    case 5: DrawSprite(x, y, sprite, true, Op::Remap); break;
    default: break;
    }
}

void Blit8FlushQueue(const CBlit8QueueEntry* entries, int count)
{
    // Entries are drawn in array order, so later ones cover earlier ones. Types without a case are
    // skipped.
    for (int i = 0; entries != nullptr && i < count; ++i) {
        const CBlit8QueueEntry& e = entries[i];
        if (e.sprite == nullptr) continue;
        switch (e.type) {
        case 0: Blit8CallRoutine(e.subtype, e.x, e.y, e.sprite); break;
        // Here sprite points to 64 bare pixel bytes without a header.
        case 1: KeyedBlock(e.x, e.y, 8, 8, e.sprite, 8, true); break;
        case 3:
        case 4: {
            const int w = Rd32(e.sprite), h = Rd32(e.sprite + 4);
            const BYTE* px;
            // For types 3 and 4 the pixels lie elsewhere: a pointer follows the two sizes, copied
            // out bytewise because offset 8 may be unaligned. Type 4 skips value 255, type 3
            // copies everything.
            std::memcpy(&px, e.sprite + 8, sizeof px);
            if (w > 0 && h > 0 && px != nullptr) KeyedBlock(e.x, e.y, w, h, px, w, e.type == 4);
            break;
        }
        default: break;
        }
    }
}

void Blit8ImageKeyed(int x, int y, const BYTE* image)
{
    if (image == nullptr) return;
    const int w = Rd32(image), h = Rd32(image + 4);
    if (w > 0 && h > 0) KeyedBlock(x, y, w, h, image + 8, w, true);
}

void Blit8Fill(int x, int y, int w, int h, BYTE value)
{
    if (g_a.base == nullptr || !ClipRect(x, y, w, h, g_a.left, g_a.top, g_a.right, g_a.bottom)) return;
    for (int r = 0; r < h; ++r) std::memset(g_a.base + size_t(y + r) * kPitch + x, value, size_t(w));
}

void Blit8TableRect(int x, int y, int w, int h, int row, const BYTE* table)
{
    // The row limit keeps the index within a 65536-byte table: 255 * 256 + 255 = 65535.
    if (g_a.base == nullptr || table == nullptr || row < 0 || row > 255) return;
    if (!ClipRect(x, y, w, h, g_a.left, g_a.top, g_a.right, g_a.bottom)) return;
    for (int r = 0; r < h; ++r) {
        BYTE* d = g_a.base + size_t(y + r) * kPitch + x;
        for (int c = 0; c < w; ++c) d[c] = table[row * 256 + d[c]];
    }
}

void Blit8CopyRect(int x, int y, int w, int h, const BYTE* source)
{
    if (g_a.base == nullptr || source == nullptr) return;
    if (!ClipRect(x, y, w, h, g_a.left, g_a.top, g_a.right, g_a.bottom)) return;
    for (int r = 0; r < h; ++r) {
        const size_t at = size_t(y + r) * kPitch + x;
        // One offset serves both buffers, so source must also be 800 bytes wide. It must not be
        // the target itself, as memcpy forbids overlap.
        std::memcpy(g_a.base + at, source + at, size_t(w));
    }
}

void Blit8LoadTable(BYTE* block, const BYTE* source)
{
    // The block must hold 65536 bytes; its first four stay untouched.
    if (block != nullptr && source != nullptr) std::memcpy(block + 4, source, 65532);
}

void Blit8CSetTarget(BYTE* pixels, int width, int height)
{
    g_c.pixels = pixels;
    g_c.width = std::max(width, 0);
    g_c.height = std::max(height, 0);
    // Setting a target resets the clip to the whole buffer, so a custom clip has to be set
    // afterwards.
    Blit8CSetClip(0, 0, g_c.width - 1, g_c.height - 1);
}

void Blit8CSetClip(int left, int top, int right, int bottom)
{
    g_c.left = std::max(left, 0);
    g_c.top = std::max(top, 0);
    g_c.right = std::min(right, g_c.width - 1);
    g_c.bottom = std::min(bottom, g_c.height - 1);
}

void Blit8CImageKeyed(int x, int y, const BYTE* image)
{
    if (g_c.pixels == nullptr || image == nullptr) return;
    const int w = Rd32(image), h = Rd32(image + 4);
    int cx = x, cy = y, cw = w, ch = h;
    if (w <= 0 || h <= 0 || !ClipRect(cx, cy, cw, ch, g_c.left, g_c.top, g_c.right, g_c.bottom)) return;
    for (int r = 0; r < ch; ++r) {
        const BYTE* src = image + 8 + size_t(cy - y + r) * w + (cx - x);
        BYTE* dst = g_c.pixels + size_t(cy + r) * g_c.width + cx;
        for (int c = 0; c < cw; ++c)
            if (src[c] != 255) dst[c] = src[c];
    }
}

void Blit8CFillKey()
{
    // Ignores the clip and fills the whole target with the value that keyed copies treat as
    // transparent.
    if (g_c.pixels) std::memset(g_c.pixels, 255, size_t(g_c.width) * g_c.height);
}

void Blit8CCopyTo(BYTE* dest)
{
    // Rows are packed without padding, so dest needs width * height bytes.
    if (g_c.pixels && dest) std::memcpy(dest, g_c.pixels, size_t(g_c.width) * g_c.height);
}
