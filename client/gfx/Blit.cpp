/*
 * Public entry points for 16-bit sprite blits hand their arguments to an optional recorder and
 * then to the blit templates, which differ by pixel operation or by a half flag. The CDrawTarget
 * wrappers go through the same entry points, so a wrapped draw is recorded once. Replay calls the
 * templates directly and is not recorded again. Image checks run ahead of drawing and walk the
 * same byte layout that the blitters read. The clip rectangle, clip scratch object, sinking state
 * and recorder are plain globals without locking, so calls must not overlap across threads.
 */
#include "client/gfx/Blit.h"

#include "client/gfx/BlitImpl.h"

#include <algorithm>
#include <cstring>

CBlitClipRect g_BlitClipRect = {0, 0, 800, 600};
CBlitClip g_BlitClip;
CSinkState g_SinkState;

// Zeroing the start stamp makes the next animated blit take the current time as its start.
void ResetSinkState() { g_SinkState = CSinkState{}; }

namespace {

void (*g_recorder)(const BlitCall&, void*) = nullptr;
void* g_recorderContext = nullptr;

// The clip rectangle is copied into the record, but image and pixels stay plain pointers, so both
// buffers must outlive a later replay.
inline void Note(BlitCall::Kind kind, int x, int y, const BYTE* image, WORD* pixels, int pitch, int rowWidth = 0,
                 int lastRows = 0)
{
    if (g_recorder)
        g_recorder(BlitCall{kind, x, y, image, pixels, pitch, rowWidth, lastRows, g_BlitClipRect}, g_recorderContext);
}

}  // namespace

void SetBlitRecorder(void (*recorder)(const BlitCall&, void*), void* context)
{
    g_recorder = recorder;
    g_recorderContext = context;
}

namespace {

// One direction of the clip: where the visible part starts on the target, how
// long it is and how much of the sprite lies before it.
void ClipAxis(int32_t pos, int32_t size, int32_t clip, int32_t& dest, int32_t& vis, int32_t& skip)
{
    // A sprite starting before the clip loses its leading part: pos -10 with size 32 gives dest 0,
    // vis 22 and skip 10.
    if (pos < 0) {
        dest = 0;
        vis = size + pos;
        skip = -pos;
    } else {
        dest = pos;
        vis = size;
        skip = 0;
    }
    // Cuts the far end: pos 790, size 32 and clip 800 leave 10 visible.
    if (dest + vis >= clip) vis = clip - dest;
    // A sprite wholly before the clip gives a negative length, such as 32 - 40 = -8, which becomes
    // zero.
    if (dest + vis < 0) vis = 0;
}

}  // namespace

// The early exits clear one extent and leave the other fields from the previous computation.
// Results therefore count only when both visW and visH are positive.
void CBlitClip::Compute()
{
    if (posX >= clipW) {
        visW = 0;
        return;
    }
    if (posY >= clipH) {
        visH = 0;
        return;
    }
    ClipAxis(posX, spriteW, clipW, destX, visW, skipX);
    ClipAxis(posY, spriteH, clipH, destY, visH, skipY);
}

void SetBlitClipRect(int left, int top, int right, int bottom)
{
    // A negative origin would place the first destination pixel before the buffer.
    g_BlitClipRect.left = std::max(left, 0);
    g_BlitClipRect.top = std::max(top, 0);
    // Right and bottom are exclusive, so the caps make column 799 and row 599 the last ones that
    // can be drawn.
    g_BlitClipRect.right = std::min(right, 800);
    g_BlitClipRect.bottom = std::min(bottom, 600);
}

// ---- Load-time validation ----------------------------------------------------------

bool ValidateRleImage(const BYTE* image, size_t length)
{
    using namespace blit;
    // The header is two 32-bit sizes. Each row after it is a chain of segments: a skip word, a
    // count word, that many pixel words, then a word that is nonzero when another segment follows.
    if (image == nullptr || length < 8) return false;
    const int32_t w = Rd32(image), h = Rd32(image + 4);
    if (w < 0 || h < 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    size_t pos = 8;
    for (int32_t row = 0; row < h; ++row) {
        int64_t col = 0;
        for (;;) {
            // The subtraction cannot wrap: pos starts at 8, which length covers, and each later
            // advance is checked before it is made.
            if (length - pos < 4) return false;
            const uint32_t skip = Rd16(image + pos), count = Rd16(image + pos + 2);
            pos += 4;
            // The extra word is the continuation word after the pixels, so a run of 4 pixels needs
            // 5 words, or 10 bytes. Checking it here makes the read of more below valid.
            if ((length - pos) / 2 < count + 1u) return false;
            pos += size_t(count) * 2;
            const uint16_t more = Rd16(image + pos);
            pos += 2;
            col += skip;
            // Runs stay inside the image; transparent skips past the edge are harmless.
            if (count > 0 && col + count > w) return false;
            col += count;
            // The test comes after a segment has been read, so even an empty row occupies 6 bytes:
            // skip, a zero count and a zero continuation word.
            if (more == 0) break;
        }
    }
    return true;
}

bool ValidateStripImage(const BYTE* image, size_t length)
{
    using namespace blit;
    if (image == nullptr || length < 8) return false;
    const int32_t w = Rd32(image), h = Rd32(image + 4);
    if (w < 0 || h < 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    // Rows are padded to 4 bytes: a 3 x 2 image has a stride of 8 and needs 8 + 2 * 8 = 24 bytes.
    return 8 + uint64_t(h) * uint64_t(StripStride(w)) <= length;
}

bool StripFitsRowWidth(const BYTE* image, size_t length, int rowWidth)
{
    using namespace blit;
    if (image == nullptr || length < 8) return false;
    const int32_t w = Rd32(image), h = Rd32(image + 4);
    if (w < 0 || h < 0 || w > kMaxImageSide || h > kMaxImageSide) return false;
    // Zero and the last-rows marker both stand for the image's own width, so the marker is not
    // measured as a real row of 100000 pixels.
    const int32_t rowW = (rowWidth == 0 || rowWidth == kStripLastRowsOnly) ? w : rowWidth;
    if (rowW < 0 || rowW > kMaxImageSide) return false;
    // Must come before the size formula, where h - 1 would turn into a huge unsigned number.
    if (h == 0) return true;
    // The last row needs its w pixels but no padding: w 3, h 2 and row width 5 give 8 + 12 + 6 =
    // 26 bytes.
    const uint64_t need = 8 + uint64_t(h - 1) * uint64_t(StripStride(rowW)) + uint64_t(w) * 2;
    return need <= length;
}

// ---- Run-length blitters ---------------------------------------------------------------

void BltRle(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    Note(BlitCall::Rle, x, y, image, pixels, pitch);
    blit::RleBlit<blit::OpCopy>(x, y, image, pixels, pitch);
}

void BltRleShadow(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    Note(BlitCall::RleShadow, x, y, image, pixels, pitch);
    blit::RleBlit<blit::OpShadow>(x, y, image, pixels, pitch);
}

void BltRleHalf(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    Note(BlitCall::RleHalf, x, y, image, pixels, pitch);
    blit::RleBlit<blit::OpHalf>(x, y, image, pixels, pitch);
}

void BltRleTranslucent(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    Note(BlitCall::RleTranslucent, x, y, image, pixels, pitch);
    blit::RleBlit<blit::OpTranslucent>(x, y, image, pixels, pitch);
}

void BltRleTinted(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    Note(BlitCall::RleTinted, x, y, image, pixels, pitch);
    blit::RleBlit<blit::OpTinted>(x, y, image, pixels, pitch);
}

void BltRleAnimated(int x, int y, const BYTE* image, WORD* pixels, int pitch)
{
    Note(BlitCall::RleAnimated, x, y, image, pixels, pitch);
    using namespace blit;
    BYTE* dst;
    // A sprite rejected here returns before the timer code, so it does not advance the sinking
    // that other sprites share.
    if (!SetupBlit(x, y, Rd32(image), Rd32(image + 4), pixels, pitch, dst)) return;
    const CBlitClip& c = g_BlitClip;

    CSinkState& s = g_SinkState;
    const DWORD now = timeGetTime();
    // A finished step restarts the stamp at the next draw, not at the moment of the step. Draws at
    // 1000, 1010, 1016 and 1026 ms step at 1010 and 1026.
    if (s.dwStartTime == 0 || s.bRestart == 1) {
        s.dwStartTime = now;
        s.bRestart = 0;
    }
    s.dwCurrentTime = now;
    // Integer millisecond differences keep their resolution however long the game runs.
    if (DWORD(s.dwCurrentTime - s.dwStartTime) >= 10) {
        // A draw advances by at most one step, however much time has passed.
        s.nHiddenRows += 3;
        s.nDrop += 2;
        s.bRestart = 1;
    }
    if (s.nHiddenRows >= 55) s.nHiddenRows = 55;
    if (s.nDrop >= 55) s.nDrop = 55;
    // At most two thirds of the visible rows are drawn. With visH 60 the limit is 40; after four
    // steps 12 rows are hidden and the drop is 8, so 28 rows are drawn 8 rows lower.
    const int limit = (2 * c.visH) / 3;
    if (s.nHiddenRows >= limit) s.nHiddenRows = limit;

    // The sunken picture is cut at the clip bottom like any other.
    const int rows = std::min(limit - s.nHiddenRows, c.clipH - (c.destY + s.nDrop));
    if (rows <= 0) return;
    // Reading still starts at skipY, so the top of the picture is kept and moves down while its
    // lower rows disappear. The pitch is in bytes, matching the BYTE pointer.
    DrawRleRows<OpCopy>(image, dst + ptrdiff_t(s.nDrop) * pitch, pitch, c.skipY, rows, c.skipX, c.visW);
}

// ---- Strip blitters -------------------------------------------------------------------------

void BltRawStrip(int x, int y, const BYTE* image, WORD* pixels, int pitch, int rowWidth, int lastRows)
{
    Note(BlitCall::Strip, x, y, image, pixels, pitch, rowWidth, lastRows);
    blit::StripBlit<false>(x, y, image, pixels, pitch, rowWidth, lastRows);
}

void BltRawStripHalf(int x, int y, const BYTE* image, WORD* pixels, int pitch, int rowWidth, int lastRows)
{
    Note(BlitCall::StripHalf, x, y, image, pixels, pitch, rowWidth, lastRows);
    blit::StripBlit<true>(x, y, image, pixels, pitch, rowWidth, lastRows);
}

// Puts the recorded clip rectangle into the global for the draw. The image and target pointers in
// the record must still be valid.
void ReplayBlit(const BlitCall& c)
{
    const CBlitClipRect saved = g_BlitClipRect;
    g_BlitClipRect = c.clip;
    switch (c.kind) {
    case BlitCall::Rle: blit::RleBlit<blit::OpCopy>(c.x, c.y, c.image, c.pixels, c.pitch); break;
    case BlitCall::RleShadow: blit::RleBlit<blit::OpShadow>(c.x, c.y, c.image, c.pixels, c.pitch); break;
    case BlitCall::RleHalf: blit::RleBlit<blit::OpHalf>(c.x, c.y, c.image, c.pixels, c.pitch); break;
    case BlitCall::RleTranslucent: blit::RleBlit<blit::OpTranslucent>(c.x, c.y, c.image, c.pixels, c.pitch); break;
    case BlitCall::RleTinted: blit::RleBlit<blit::OpTinted>(c.x, c.y, c.image, c.pixels, c.pitch); break;
    // The sinking state moves with the clock: a replay draws the picture whole.
    case BlitCall::RleAnimated: blit::RleBlit<blit::OpCopy>(c.x, c.y, c.image, c.pixels, c.pitch); break;
    case BlitCall::Strip:
        blit::StripBlit<false>(c.x, c.y, c.image, c.pixels, c.pitch, c.rowWidth, c.lastRows);
        break;
    case BlitCall::StripHalf:
        blit::StripBlit<true>(c.x, c.y, c.image, c.pixels, c.pitch, c.rowWidth, c.lastRows);
        break;
    }
    // Each case breaks to this point; an early return in the switch would leave the recorded
    // rectangle in force.
    g_BlitClipRect = saved;
}

// ---- Wrappers ----------------------------------------------------------------------------------

void BltSprite(int x, int y, const BYTE* image, const CDrawTarget* t) { BltRle(x, y, image, t->pPixels, t->nPitch); }
void BltSpritePlain(int x, int y, const BYTE* image, const CDrawTarget* t)
{
    BltRle(x, y, image, t->pPixels, t->nPitch);
}
void BltSpriteShadow(int x, int y, const BYTE* image, const CDrawTarget* t)
{
    BltRleShadow(x, y, image, t->pPixels, t->nPitch);
}
void BltSpriteHalf(int x, int y, const BYTE* image, const CDrawTarget* t)
{
    BltRleHalf(x, y, image, t->pPixels, t->nPitch);
}
// The trailing int is ignored here and in the translucent wrappers.
void BltSpriteAnimated(int x, int y, const BYTE* image, const CDrawTarget* t, int)
{
    BltRleAnimated(x, y, image, t->pPixels, t->nPitch);
}
void BltSpriteTranslucent(int x, int y, const BYTE* image, const CDrawTarget* t, int)
{
    BltRleTranslucent(x, y, image, t->pPixels, t->nPitch);
}
// Draws exactly as BltSpriteTranslucent does, as does BltSpriteTranslucent3.
void BltSpriteTranslucent2(int x, int y, const BYTE* image, const CDrawTarget* t, int)
{
    BltRleTranslucent(x, y, image, t->pPixels, t->nPitch);
}
void BltSpriteTranslucent3(int x, int y, const BYTE* image, const CDrawTarget* t, int)
{
    BltRleTranslucent(x, y, image, t->pPixels, t->nPitch);
}
void BltSpriteTinted(int x, int y, const BYTE* image, const CDrawTarget* t)
{
    BltRleTinted(x, y, image, t->pPixels, t->nPitch);
}
void BltStrip(int x, int y, const BYTE* image, const CDrawTarget* t, int rowWidth, int lastRows)
{
    BltRawStrip(x, y, image, t->pPixels, t->nPitch, rowWidth, lastRows);
}
void BltStripHalf(int x, int y, const BYTE* image, const CDrawTarget* t, int rowWidth, int lastRows)
{
    BltRawStripHalf(x, y, image, t->pPixels, t->nPitch, rowWidth, lastRows);
}
