/*
 * Draws clipped rectangles straight into the 16-bit pixels of a published target. Four entry
 * points pass a kind to one routine, which reads that target, clips against a copy of the shared
 * blit clip and writes border and interior pixel by pixel. The target's pixels have to be writable
 * during the call, and without a target the call returns before any drawing. The deferred queue is
 * walked separately and writes no pixels.
 */
#include "client/gfx/DrawPrim.h"

#include <algorithm>

CDrawTarget* g_pRectTarget = nullptr;
DrawQueueEntry* g_DrawQueue = nullptr;
int g_nDrawQueueCount = 0;

namespace {

// The game screen's work surface, the only target the rectangles are drawn into.
constexpr int kTargetWidth = 800;
constexpr int kTargetHeight = 600;

enum class RectKind { Half, Frame, Outline, None };

void DrawRect(RectKind kind, int x, int y, int width, int height, DWORD interior, DWORD border)
{
    CDrawTarget* target = g_pRectTarget;
    if (!target || !target->pPixels || target->nPitch <= 0)
        return;
    // The clip size is the one the last blit left; the target's own size bounds it too.
    CBlitClip clip = g_BlitClip;
    // The clip is a local copy, so the size and position set here leave the shared blit clip
    // unchanged.
    clip.SetSpriteSize(width, height);
    clip.SetPos(x, y);
    // The pitch is in bytes and a pixel takes two, so a pitch of 1024 limits the width to 512
    // pixels even if the clip asks for 800.
    clip.SetClipSize(std::clamp(clip.clipW, 0, std::min(kTargetWidth, target->nPitch / 2)),
                     std::clamp(clip.clipH, 0, kTargetHeight));
    clip.Compute();
    if (clip.visW <= 0 || clip.visH <= 0)
        return;
    const WORD in = ColorTo565(interior), edge = ColorTo565(border);
    const WORD half = static_cast<WORD>((in >> 1) & kHalfMask);
    auto* base = reinterpret_cast<BYTE*>(target->pPixels);
    for (int r = 0; r < clip.visH; ++r) {
        // The row is found in bytes because the pitch is in bytes; destX is added after the cast
        // and so counts pixels.
        auto* row = reinterpret_cast<WORD*>(base + static_cast<ptrdiff_t>(clip.destY + r) * target->nPitch) + clip.destX;
        const bool edgeRow = r == 0 || r == clip.visH - 1;
        for (int c = 0; c < clip.visW; ++c) {
            // The border follows the visible part, so a rectangle cut by the clip still gets a
            // closed border along the cut. A visible part one or two pixels wide or high is all
            // border.
            if (edgeRow || c == 0 || c == clip.visW - 1) {
                if (kind != RectKind::None)
                    row[c] = edge;
                continue;
            }
            switch (kind) {
            case RectKind::Half:
                row[c] = static_cast<WORD>(half + ((row[c] >> 1) & kHalfMask));
                break;
            case RectKind::Frame:
                row[c] = in;
                break;
            case RectKind::Outline:
            case RectKind::None:
                break;
            }
        }
    }
}

void Primitive() {}

}  // namespace

WORD ColorTo565(DWORD color)
{
    // Red sits in the low byte: 0x00FF8040 has r 0x40, g 0x80 and b 0xFF, which pack to 0x4000 +
    // 0x0400 + 0x1F = 0x441F.
    DWORD r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    return static_cast<WORD>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

void SetBlitTarget(CDrawTarget* target) { g_pRectTarget = target; }

void FillRectHalf(int x, int y, int width, int height, DWORD fillColor, DWORD borderColor)
{
    DrawRect(RectKind::Half, x, y, width, height, fillColor, borderColor);
}

void DrawFrameRect(int x, int y, int width, int height, DWORD interiorColor, DWORD borderColor)
{
    DrawRect(RectKind::Frame, x, y, width, height, interiorColor, borderColor);
}

void DrawRectOutline(int x, int y, int width, int height, DWORD color)
{
    DrawRect(RectKind::Outline, x, y, width, height, 0, color);
}

void FillRect(int x, int y, int width, int height) { DrawRect(RectKind::None, x, y, width, height, 0, 0); }

void FlushDrawQueue()
{
    if (g_nDrawQueueCount <= 0 || !g_DrawQueue)
        return;
    for (int i = g_nDrawQueueCount - 1; i >= 0; --i) {
        const DrawQueueEntry& e = g_DrawQueue[i];
        switch (e.type) {
        case 0:
            if (e.subtype >= 0 && e.subtype <= 6)
                Primitive();
            break;
        case 1:
        case 3:
        case 4:
            Primitive();
            break;
        default:
            break;
        }
    }
}
