/*
 * Draws 8-bit sprites stored as skip and count pairs, and raw blocks, into a target of its own
 * with an inclusive clip. One parser, WalkRows, serves both validation, with an empty callback,
 * and drawing, with a callback that writes pixels. Drawing validates the whole sprite first, so a
 * malformed one leaves the target unchanged. The target must be set before drawing. RemapSprite8
 * stands apart: it touches no target and reads the sprite format checked by ValidateSprite8.
 */
#include "client/gfx/Blit8Pairs.h"

#include "client/gfx/Blit8.h"

#include <algorithm>
#include <cstring>

namespace {

// The default clip is empty, with right and bottom below left and top.
struct {
    BYTE* base = nullptr;
    int pitch = 0, height = 0;
    int left = 0, top = 0, right = -1, bottom = -1;
} g_p;

// Assembles the value low byte first, so neither alignment nor the machine's byte order matters.
int32_t Rd32(const BYTE* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}

constexpr int kMaxSide = 1 << 14;

// Walks the rows; calls run(row, column, pixels, count) for every run. False
// when the sprite leaves its length.
template <class Run>
bool WalkRows(const BYTE* sprite, size_t length, int form, int bytesPerPixel, Run run)
{
    if (!sprite || length < 8)
        return false;
    const int w = Rd32(sprite), h = Rd32(sprite + 4);
    if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide)
        return false;
    size_t at = 8;
    // Reads one segment: a skip byte, a count byte, then the pixels. From column 0 the bytes 3, 2
    // and two pixels call run at column 3 and leave column at 5. Both at and column carry over to
    // the next segment.
    auto segment = [&](int row, int& column) {
        if (at + 2 > length)
            return false;
        column += sprite[at];
        const int count = sprite[at + 1];
        at += 2;
        const size_t bytes = size_t(count) * size_t(bytesPerPixel);
        // Checked before run is called, so the callback gets no pixels past the length. Runs
        // before a bad segment have already been delivered by then.
        if (at + bytes > length)
            return false;
        run(row, column, sprite + at, count);
        at += bytes;
        column += count;
        return true;
    };
    for (int row = 0; row < h; ++row) {
        int column = 0;
        if (form == kPairCounted) {
            if (at >= length)
                return false;
            // In this form a row begins with its number of segments; zero makes an empty row of
            // one byte.
            const int segments = sprite[at++];
            for (int i = 0; i < segments; ++i)
                if (!segment(row, column))
                    return false;
        } else {
            for (;;) {
                // In the chained form a row has at least one segment, and each is followed by a
                // byte that is zero at the row's end. That byte must exist even after the last
                // row.
                if (!segment(row, column) || at >= length)
                    return false;
                if (sprite[at++] == 0)
                    break;
            }
        }
    }
    return true;
}

int BytesPerPixel(int mode) { return mode == kPairShape ? 2 : 1; }

}  // namespace

void Blit8PairSetTarget(BYTE* base, int pitch, int height)
{
    g_p.base = base;
    g_p.pitch = std::max(pitch, 0);
    g_p.height = std::max(height, 0);
    // Resets the clip to the whole buffer, so a narrower clip must be set after the target. The
    // pitch also serves as the width.
    Blit8PairSetClip(0, 0, g_p.pitch - 1, g_p.height - 1);
}

void Blit8PairSetClip(int left, int top, int right, int bottom)
{
    g_p.left = std::max(left, 0);
    g_p.top = std::max(top, 0);
    g_p.right = std::min(right, g_p.pitch - 1);
    g_p.bottom = std::min(bottom, g_p.height - 1);
}

bool ValidatePairSprite(const BYTE* sprite, size_t length, int form, int mode)
{
    // WalkRows treats every form other than kPairCounted as chained, so unknown values have to be
    // refused here.
    if (form != kPairCounted && form != kPairChained)
        return false;
    // The mode matters because it sets the bytes per pixel: the same data can pass in one mode and
    // fail in another.
    return WalkRows(sprite, length, form, BytesPerPixel(mode), [](int, int, const BYTE*, int) {});
}

bool Blit8PairDraw(int x, int y, const BYTE* sprite, size_t length, int form, int mode, const BYTE* table,
                   bool clipped)
{
    // Copy and dither work without a table; the other modes need one.
    if (!g_p.base || (mode != kPairCopy && mode != kPairDither && !table) || mode < kPairCopy || mode > kPairDither)
        return false;
    if (!ValidatePairSprite(sprite, length, form, mode))
        return false;
    // Unclipped drawing ignores the clip rectangle but is still held to the buffer's edges.
    const int left = clipped ? g_p.left : 0, top = clipped ? g_p.top : 0;
    const int right = clipped ? g_p.right : g_p.pitch - 1, bottom = clipped ? g_p.bottom : g_p.height - 1;
    const int step = BytesPerPixel(mode);
    // The result can be ignored, since the same walk has just succeeded in the validation.
    WalkRows(sprite, length, form, step, [&](int row, int column, const BYTE* pixels, int count) {
        const int ty = y + row;
        // Returning leaves this run only; the walk goes on with the next one.
        if (ty < top || ty > bottom)
            return;
        BYTE* line = g_p.base + size_t(ty) * size_t(g_p.pitch);
        for (int i = 0; i < count; ++i) {
            const int tx = x + column + i;
            if (tx < left || tx > right)
                continue;
            BYTE& d = line[tx];
            const BYTE s = pixels[i * step];
            switch (mode) {
            case kPairCopy: d = s; break;
            case kPairRemap: d = table[s]; break;
            case kPairBlend: d = table[size_t(s) * 256 + d]; break;
            // Two source bytes and the target pixel form one index: bytes 1 and 2 over target 3
            // give (256 + 2) * 256 + 3 = 66051. The table needs 65536 bytes for each possible
            // first byte.
            case kPairShape: d = table[(size_t(s) * 256 + pixels[i * step + 1]) * 256 + d]; break;
            case kPairDither:
                // Parity comes from target coordinates, so the checkerboard stays fixed to the
                // target and neighbouring sprites share it.
                if (((tx + ty) & 1) == 0)
                    d = s;
                break;
            }
        }
    });
    return true;
}

void Blit8PairCopyBlock(int x, int y, const BYTE* block)
{
    if (!g_p.base || !block)
        return;
    for (int r = 0; r < 32; ++r) {
        const int ty = y + r;
        if (ty < g_p.top || ty > g_p.bottom)
            continue;
        // The block is 64 x 32 pixels and both ends are inclusive. With x -10 and left 0, columns
        // 0 to 53 are copied, starting 10 bytes into the source row.
        const int from = std::max(x, g_p.left), to = std::min(x + 63, g_p.right);
        if (from > to)
            continue;
        std::memcpy(g_p.base + size_t(ty) * size_t(g_p.pitch) + from, block + r * 64 + (from - x), size_t(to - from + 1));
    }
}

void Blit8PairCopyWords(int x, int y, int words, int height, const uint32_t* source)
{
    if (!g_p.base || !source || words <= 0 || height <= 0)
        return;
    // Working in bytes lets the clip cut through the middle of a word. Source rows follow each
    // other without padding.
    const auto* bytes = reinterpret_cast<const BYTE*>(source);
    const int width = words * 4;
    for (int r = 0; r < height; ++r) {
        const int ty = y + r;
        if (ty < g_p.top || ty > g_p.bottom)
            continue;
        const int from = std::max(x, g_p.left), to = std::min(x + width - 1, g_p.right);
        if (from > to)
            continue;
        std::memcpy(g_p.base + size_t(ty) * size_t(g_p.pitch) + from, bytes + size_t(r) * size_t(width) + (from - x),
                    size_t(to - from + 1));
    }
}

std::vector<BYTE> RemapSprite8(const BYTE* sprite, size_t length, const BYTE* table)
{
    // Invalid input or a missing table gives an empty vector; otherwise the result has the same
    // length as the input. The table needs an entry for each byte value used, up to 256.
    if (!table || !ValidateSprite8(sprite, length))
        return {};
    std::vector<BYTE> copy(sprite, sprite + length);
    const int h = Rd32(sprite + 4);
    // Each row through its offset entry, control byte by control byte.
    for (int row = 0; row < h; ++row) {
        // A negative offset wraps when converted to size_t, and the addition wraps back to the
        // right index. Validation has already proved that index and the walk from it to be in
        // range.
        size_t at = size_t(12 + 4 * row) + size_t(int64_t(Rd32(sprite + 12 + 4 * row)));
        for (;;) {
            const BYTE c = sprite[at++];
            if (c & 0x80) {
                const int n = c & 0x3F;
                // Reads from the original and writes to the copy, so pixel data shared by several
                // rows is remapped once and not repeatedly.
                for (int i = 0; i < n; ++i, ++at)
                    copy[at] = table[sprite[at]];
            } else if (!(c & 0x40)) {
                break;  // end of the row, or of the sprite
            }
        }
    }
    return copy;
}
