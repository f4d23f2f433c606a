// The software blitters: one 16-bit sprite image (run-length or strip layout)
// copied into a 16-bit drawing target, clipped against one global rectangle.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <cstdint>

// The drawing target as the game screen publishes it: the first pixel and the
// distance between rows in bytes.
struct CDrawTarget {
    WORD* pPixels = nullptr;
    int nPitch = 0;
};

// Left, top, right, bottom; right and bottom exclusive.
struct CBlitClipRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
extern CBlitClipRect g_BlitClipRect;

// Clip computation shared by the blitters and the rectangle primitives.
class CBlitClip {
public:
    int32_t skipX = 0, skipY = 0;
    int32_t visW = 0, visH = 0;
    int32_t destX = 0, destY = 0;
    int32_t posX = 0, posY = 0;
    int32_t spriteW = 0, spriteH = 0;
    int32_t clipW = 640, clipH = 480;

    void SetSpriteSize(int32_t w, int32_t h) { spriteW = w; spriteH = h; }
    void SetClipSize(int32_t w, int32_t h) { clipW = w; clipH = h; }
    void SetPos(int32_t x, int32_t y) { posX = x; posY = y; }
    void Compute();
};
extern CBlitClip g_BlitClip;

// State of the sinking blit, shared by every sprite drawn that way. Times are
// timeGetTime() stamps: only their differences count, so wrap-around is harmless.
struct CSinkState {
    int32_t nHiddenRows = 0;
    DWORD dwStartTime = 0;
    DWORD dwCurrentTime = 0;
    int32_t bRestart = 0;
    int32_t nDrop = 0;
};
extern CSinkState g_SinkState;
// Starts a new descent (the burrow ability's reset of all five values).
void ResetSinkState();

// Pixel constants of the blend modes.
constexpr WORD kShadowKey = 0xF80C;
constexpr WORD kHalfMask = 0x7BEF;
constexpr WORD kShadowBias = 0x10A2;
// Row width value that asks a strip blit for its last rows only.
constexpr int kStripLastRowsOnly = 100000;

// Images larger than this in either direction are refused at load.
constexpr int32_t kMaxImageSide = 4096;

// Byte distance between the rows of a strip image of that width.
inline int32_t StripStride(int32_t width) { return (width * 2 + 3) & ~3; }

// Load-time checks. Every image handed to a blitter has passed one of them, so the
// drawing loops need none of their own.
bool ValidateRleImage(const BYTE* image, size_t length);
// A strip image whose header size fits and whose rows lie within the length.
bool ValidateStripImage(const BYTE* image, size_t length);
// The rows a strip blit with this row-width argument reads lie within the length.
bool StripFitsRowWidth(const BYTE* image, size_t length, int rowWidth);

void SetBlitClipRect(int left, int top, int right, int bottom);

// One blit as its entry point was called, with the clip rectangle then in force:
// what a benchmark replays to time a frame's own blits without the frame.
struct BlitCall {
    enum Kind { Rle, RleShadow, RleHalf, RleTranslucent, RleTinted, RleAnimated, Strip, StripHalf } kind;
    int x, y;
    const BYTE* image;
    WORD* pixels;
    int pitch;
    int rowWidth, lastRows;  // strips only
    CBlitClipRect clip;
};
// Hands every blit to the recorder before it is drawn; null (the default) stops.
void SetBlitRecorder(void (*recorder)(const BlitCall& call, void* context), void* context);
// Draws a recorded blit again, under its own clip rectangle.
void ReplayBlit(const BlitCall& call);

// Blitters: image top-left at (x, y) in target coordinates.
void BltRle(int x, int y, const BYTE* image, WORD* pixels, int pitch);
void BltRleShadow(int x, int y, const BYTE* image, WORD* pixels, int pitch);
void BltRleHalf(int x, int y, const BYTE* image, WORD* pixels, int pitch);
void BltRleTranslucent(int x, int y, const BYTE* image, WORD* pixels, int pitch);
void BltRleTinted(int x, int y, const BYTE* image, WORD* pixels, int pitch);
void BltRleAnimated(int x, int y, const BYTE* image, WORD* pixels, int pitch);
void BltRawStrip(int x, int y, const BYTE* image, WORD* pixels, int pitch, int rowWidth, int lastRows);
void BltRawStripHalf(int x, int y, const BYTE* image, WORD* pixels, int pitch, int rowWidth, int lastRows);

// Wrappers taking the drawing target pair.
void BltSprite(int x, int y, const BYTE* image, const CDrawTarget* target);
void BltSpritePlain(int x, int y, const BYTE* image, const CDrawTarget* target);
void BltSpriteShadow(int x, int y, const BYTE* image, const CDrawTarget* target);
void BltSpriteHalf(int x, int y, const BYTE* image, const CDrawTarget* target);
void BltSpriteAnimated(int x, int y, const BYTE* image, const CDrawTarget* target, int extra);
void BltSpriteTranslucent(int x, int y, const BYTE* image, const CDrawTarget* target, int extra);
void BltSpriteTranslucent2(int x, int y, const BYTE* image, const CDrawTarget* target, int extra);
void BltSpriteTranslucent3(int x, int y, const BYTE* image, const CDrawTarget* target, int extra);
void BltSpriteTinted(int x, int y, const BYTE* image, const CDrawTarget* target);
void BltStrip(int x, int y, const BYTE* image, const CDrawTarget* target, int rowWidth, int lastRows);
void BltStripHalf(int x, int y, const BYTE* image, const CDrawTarget* target, int rowWidth, int lastRows);
