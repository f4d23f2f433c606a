// Plain rectangles in the 16-bit drawing target: half-blended panels, framed
// boxes and outlines, and the deferred primitive queue.
#pragma once

#include "client/gfx/Blit.h"

#include <cstdint>

// The rectangles' target: the address of a drawing-target pair that its owner
// keeps current (the game screen's). Null until the login layer's first frame.
extern CDrawTarget* g_pRectTarget;

// Colours are 0x00BBGGRR and are drawn as 5-6-5 pixels.
WORD ColorTo565(DWORD color);

void SetBlitTarget(CDrawTarget* target);
// Interior blended 50% with the fill colour, 1-pixel border in the border colour.
void FillRectHalf(int x, int y, int width, int height, DWORD fillColor, DWORD borderColor);
void DrawFrameRect(int x, int y, int width, int height, DWORD interiorColor, DWORD borderColor);
void DrawRectOutline(int x, int y, int width, int height, DWORD color);
// Clips and walks the rows but writes nothing.
void FillRect(int x, int y, int width, int height);

struct DrawQueueEntry {
    int32_t type;
    int32_t x;
    int32_t y;
    const void* sprite;
    int32_t subtype;
};
extern DrawQueueEntry* g_DrawQueue;
extern int g_nDrawQueueCount;
// Dispatches the queued primitives from the last to the first (all empty in this build).
void FlushDrawQueue();
