// The frames of one ".slr" file: uncompressed 16-bit strip pictures of the
// window toolkit, each with four hit rectangles and four points.
#pragma once

#include "client/gfx/Blit.h"
#include "platform/Windows.h"

#include <array>
#include <vector>

class CSlrSprite {
public:
    CSlrSprite() = default;
    ~CSlrSprite() { Free(); }
    // The deleting destructor: frees the frames, and the object itself when bit 0
    // of the flags is set (the object must then come from new).
    void DeleteSelf(int flags);
    CSlrSprite(const CSlrSprite&) = delete;
    CSlrSprite& operator=(const CSlrSprite&) = delete;

    // Replaces the contents with the member's frames; a missing or malformed member
    // leaves the sprite empty (reported once per name). Returns 0.
    int LoadSlr(const char* fileName);
    void Free();

    void DrawFrame(int frame, int x, int y, const CDrawTarget* target, int ignored, int rowWidth, int lastRows);
    void DrawFrameBlend(int frame, int x, int y, const CDrawTarget* target, int ignored, int rowWidth, int lastRows);
    void DrawFrameTranslucent(int frame, int x, int y, const CDrawTarget* target, int ignored);

    // 1 when (x, y) lies strictly inside one of the frame's four rectangles.
    int HitRect(int frame, int x, int y) const;
    void ResetHitRects();
    POINT* GetPoint(int frame, int point, POINT* out) const;
    // The frame's image, or null outside the sprite.
    BYTE* GetFrameImage(int frame);
    DWORD GetFrameLength(int frame) const;
    void SetFirstFrameWidth(int value);
    void WrapImage(const BYTE* image, DWORD size);
    void CopyFrom(const CSlrSprite& other);
    void CopyFramesFrom(const CSlrSprite& source);
    void NoOp(int) {}

    // 8-bit image operations (one byte per pixel).
    void CropFrom(const CSlrSprite& source, int x, int y, int w, int h);
    void DecodeRle();
    bool FindKeyPixel(int frame, POINT* out) const;

    UINT GetCount() const { return m_nCount; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    bool IsLoaded() const { return m_bNotLoaded == 0; }

    int m_nWidth = 0;
    int m_nHeight = 0;
    BYTE m_abyTable[256] = {};
    int m_bNotLoaded = 1;
    int m_bNameFlag = 0;

private:
    bool HasFrame(int frame) const { return frame >= 0 && UINT(frame) < m_nCount && size_t(frame) < m_aImages.size(); }
    void Allocate(UINT count);

    std::vector<std::vector<BYTE>> m_aImages;
    std::vector<std::array<RECT, 4>> m_aRects;
    std::vector<std::array<POINT, 4>> m_aPoints;
    std::vector<int32_t> m_anFirstWords;
    std::vector<int32_t> m_anLengths;
    UINT m_nCount = 0;
};

// The older container of one ".slr" file's frames: loads as a sprite does (the
// flags aside) and draws blended, placed by the frame's point 0.
class CSlrFrameList {
public:
    int LoadSlr(const char* fileName);
    void Free() { m_Frames.Free(); }
    // BltStripHalf at (x - point 0's x, y), with row width 0 and last rows 0.
    void DrawFrame(int frame, int x, int y, const CDrawTarget* target);
    void DrawFrameEx(int frame, int x, int y, const CDrawTarget* target, int) { DrawFrame(frame, x, y, target); }
    void DrawFrameEx2(int frame, int x, int y, const CDrawTarget* target, int) { DrawFrame(frame, x, y, target); }
    const CSlrSprite& Frames() const { return m_Frames; }

private:
    CSlrSprite m_Frames;
};
