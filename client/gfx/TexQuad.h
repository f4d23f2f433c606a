// The screen-space textured rectangle that effects, effect frames and mouse
// cursors draw over the finished picture with one of seven blend modes.
#pragma once

#include "platform/D3D.h"

class CDisplay;

// One quad as a draw operation sent it to the display: what a benchmark
// replays to time a frame's own quads without the frame.
struct QuadDraw {
    CDisplay* display;
    int texture;
    DWORD srcBlend, destBlend;
    bool alphaTest;
    DWORD alphaRef;
    D3DTLVERTEX vertices[6];
};
// Hands every quad drawn to the recorder; null (the default) stops.
void SetQuadRecorder(void (*recorder)(const QuadDraw& draw, void* context), void* context);
// Draws a recorded quad again with its blend states (between BeginScene and EndScene).
void ReplayQuad(QuadDraw& draw);

class CTexQuadBase {
public:
    virtual void Draw(int x, int y) = 0;

protected:
    ~CTexQuadBase() = default;
};

class CTexQuad : public CTexQuadBase {
public:
    // The texture is made from 16-bit pixels (and 8-bit alpha rows, or none)
    // through the display, with an alpha format, uploaded bottom-up.
    CTexQuad(CDisplay* display, int width, int height, int pitch, const WORD* pixels565, int alphaPitch,
             const BYTE* alphaBytes);
    virtual ~CTexQuad();
    CTexQuad(const CTexQuad&) = delete;
    CTexQuad& operator=(const CTexQuad&) = delete;

    void SetTexture(int handle);
    int GetTextureHandle() const { return m_hTexture; }
    // The quad's screen size (the texture's power-of-two size).
    void SetSize(int width, int height);
    int GetImageWidth() const { return m_nImageWidth; }
    int GetImageHeight() const { return m_nImageHeight; }
    float GetWidth() const { return m_fWidth; }
    float GetHeight() const { return m_fHeight; }
    const D3DTLVERTEX* GetVertices() const { return m_aVertices; }

    // All draw operations run between the display's BeginScene and EndScene.
    void Draw(int x, int y) override;
    void DrawAdditive(int x, int y, int tint, int r, int g, int b);
    void DrawInvDestBlend(int x, int y, int tint, int r, int g, int b);
    void DrawTransformed(int x, int y, const D3DMATRIX* matrix);
    void DrawAlphaBlend(int x, int y);
    void DrawDestColorBlend(int x, int y);
    void DrawModulate(int x, int y);

    DWORD m_dwAlphaRef = 0;
    BYTE m_bBlend = 0;
    int m_nIntensity = 200;

private:
    void InitVertices();
    void Place(float x, float y);
    void SetDiffuse(D3DCOLOR color);
    D3DCOLOR Grey() const;
    D3DCOLOR Tinted(int r, int g, int b) const;
    // Texture, saved blend states, the blend of the operation, the draw and
    // the states put back.
    void DrawWith(DWORD srcBlend, DWORD destBlend, bool alphaTest, DWORD alphaRef, D3DCOLOR diffuse);
    // A quad whose texture got no surface has nothing to draw.
    bool CanDraw() const { return m_pDisplay && m_pSurface; }

    CDisplay* m_pDisplay;
    IDirectDrawSurface4* m_pSurface = nullptr;
    int m_nImageWidth = 0, m_nImageHeight = 0;
    int m_hTexture = 0;
    D3DTLVERTEX m_aVertices[6]{};
    float m_fWidth = 0, m_fHeight = 0;
};
