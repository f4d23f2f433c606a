// One picture of a sprite set: a run-length 16-bit image with hotspot and size,
// drawn in each blit mode; the derived classes read their own record kinds.
#pragma once

#include "client/gfx/Blit.h"
#include "platform/Afx.h"

#include <memory>

class CResFile;
class CSpriteStream;

class CSpriteFrame : public CObject {
public:
    CSpriteFrame() = default;
    ~CSpriteFrame() override = default;

    virtual void Draw(int x, int y, const CDrawTarget* target);
    virtual void DrawPlain(int x, int y, const CDrawTarget* target);
    virtual void DrawShadowKey(int x, int y, const CDrawTarget* target);
    virtual void DrawHalf(int x, int y, const CDrawTarget* target);
    virtual void DrawSinking(int x, int y, const CDrawTarget* target, int extra);
    virtual void DrawTranslucent(int x, int y, const CDrawTarget* target, int extra);
    virtual void DrawTranslucent2(int x, int y, const CDrawTarget* target, int extra);
    virtual void DrawTranslucentParity(int x, int y, const CDrawTarget* target, int parity);
    virtual void DrawTinted(int x, int y, const CDrawTarget* target);
    virtual void DrawStripBlend(int x, int y, const CDrawTarget* target);
    // Reads the frame's record at the member's position: 0, or -1 on failure.
    int Read(CResFile& file);
    virtual int Read(CSpriteStream& in) { return 0; }
    virtual RECT* GetRect(int index) { return nullptr; }
    virtual POINT* GetPoint(int index) { return nullptr; }
    // Opens the member, reads one record and closes it; a missing member throws.
    virtual int Load(const char* fileName);

    const BYTE* GetImage() const { return m_pImage.get(); }
    DWORD GetLength() const { return m_dwLength; }
    int GetWidth() const { return m_size.cx; }
    int GetHeight() const { return m_size.cy; }

    POINT m_ptHotspot{};
    SIZE m_size{};
    int m_nShadowFrame = 0;
    int m_nShadowSet = 0;

protected:
    // Reads length and image; the image must be a well-formed run-length image.
    int ReadImage(CSpriteStream& in);
    // Reads four rectangles, four points, the size (the first point is the
    // hotspot), then the image.
    int ReadRectPoint(CSpriteStream& in, RECT* rects, POINT* points);
    // Result of a read that ended with an exception (reported unless quiet).
    int FailRead(CException* e, bool report);

    DWORD m_dwLength = 0;
    std::unique_ptr<BYTE[]> m_pImage;
};

class CTileFrame : public CSpriteFrame {
public:
    using CSpriteFrame::Read;
    int Read(CSpriteStream& in) override;
    BYTE m_byFlag = 0;
};

class CSlrFrame : public CSpriteFrame {
public:
    using CSpriteFrame::Read;
    int Read(CSpriteStream& in) override;
    RECT* GetRect(int index) override;
    POINT* GetPoint(int index) override;
    POINT m_aPoints[4]{};
    RECT m_aRects[4]{};
};

class CE2fFrame : public CSlrFrame {
public:
    void DrawTranslucent2(int x, int y, const CDrawTarget* target, int extra) override {}
    void DrawTranslucentParity(int x, int y, const CDrawTarget* target, int parity) override {}
};

class CBuildingFrame : public CSpriteFrame {
public:
    using CSpriteFrame::Read;
    int Read(CSpriteStream& in) override;
};

class CShadowFrame : public CSpriteFrame {
public:
    using CSpriteFrame::Read;
    int Read(CSpriteStream& in) override;
    POINT m_aPoints[4]{};
    RECT m_aRects[4]{};
};
