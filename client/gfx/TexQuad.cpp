/*
 * Draws one texture as a quad of two triangles in several blend modes. InitVertices sets the
 * texture coordinates; a draw method then fills in the positions and ends in DrawWith, which sets
 * the colour, shows the quad to the recorder if one is installed, and draws. The recorder is
 * shared by all quads. It can keep a QuadDraw and pass it to ReplayQuad later, which draws without
 * calling the recorder again.
 */
#include "client/gfx/TexQuad.h"

#include <algorithm>
#include <iterator>

#include "client/gfx/Display.h"
#include "client/gfx/Math3D.h"
#include "client/gfx/Texture.h"

CTexQuad::CTexQuad(CDisplay* display, int width, int height, int pitch, const WORD* pixels565, int alphaPitch,
                   const BYTE* alphaBytes)
    : m_pDisplay(display)
{
    if (m_pDisplay)
        m_pDisplay->CreateTexture(&m_hTexture, width, height, pitch, pixels565, alphaPitch, alphaBytes, 0, kTexAlpha,
                                  true);
    InitVertices();
}

CTexQuad::~CTexQuad()
{
    if (m_pDisplay && m_hTexture)
        m_pDisplay->ReleaseTexture(m_hTexture);
}

void CTexQuad::InitVertices()
{
    m_nIntensity = 200;
    m_dwAlphaRef = 0;
    m_bBlend = 0;
    CTexture* texture = m_pDisplay ? m_pDisplay->GetTexture(m_hTexture) : nullptr;
    m_pSurface = texture ? texture->GetSurface() : nullptr;
    m_nImageWidth = texture ? texture->GetImageWidth() : 0;
    m_nImageHeight = texture ? texture->GetImageHeight() : 0;
    m_fWidth = m_fHeight = 0;
    if (m_pSurface) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDdSurfaceDescSize;
        if (SUCCEEDED(m_pSurface->GetSurfaceDesc(&desc))) {
            m_fWidth = static_cast<float>(desc.dwWidth);
            m_fHeight = static_cast<float>(desc.dwHeight);
        }
    }
    // Corner order is bottom-left, top-right, bottom-right, then top-right, bottom-left, top-left.
    // Place and DrawTransformed list their corners in the same order, and the three must change
    // together. Stopping at 0.9999 keeps a repeating texture from wrapping to its opposite edge.
    static const float uv[6][2] = {{0, 0.9999f}, {0.9999f, 0}, {0.9999f, 0.9999f},
                                   {0.9999f, 0}, {0, 0.9999f}, {0, 0}};
    for (int i = 0; i < 6; ++i)
        m_aVertices[i] = {0, 0, 0, 1.0f, 0xFFFFFFFF, 0, uv[i][0], uv[i][1]};
}

void CTexQuad::SetTexture(int handle)
{
    // Only handle and surface change here; the quad keeps its size until SetSize is called. The
    // destructor releases the handle held at that time.
    m_hTexture = handle;
    CTexture* texture = m_pDisplay ? m_pDisplay->GetTexture(handle) : nullptr;
    m_pSurface = texture ? texture->GetSurface() : nullptr;
}

void CTexQuad::SetSize(int width, int height)
{
    m_fWidth = static_cast<float>(width);
    m_fHeight = static_cast<float>(height);
}

void CTexQuad::Place(float x, float y)
{
    const float w = m_fWidth, h = m_fHeight;
    const float corners[6][2] = {{x, y + h}, {x + w, y}, {x + w, y + h}, {x + w, y}, {x, y + h}, {x, y}};
    for (int i = 0; i < 6; ++i) {
        m_aVertices[i].sx = corners[i][0];
        m_aVertices[i].sy = corners[i][1];
    }
}

void CTexQuad::SetDiffuse(D3DCOLOR color)
{
    for (D3DTLVERTEX& v : m_aVertices)
        v.color = color;
}

D3DCOLOR CTexQuad::Grey() const
{
    // An intensity of 200 gives 0xC8C8C8C8. Only the low byte counts, so 256 would act as 0.
    DWORD i = static_cast<DWORD>(m_nIntensity) & 0xFF;
    return (i << 24) | (i << 16) | (i << 8) | i;
}

D3DCOLOR CTexQuad::Tinted(int r, int g, int b) const
{
    DWORD i = static_cast<DWORD>(m_nIntensity) & 0xFF;
    // A zero component means the intensity, not black: at 200, a tint of (255, 0, 0) gives
    // 0xC8FFC8C8.
    auto pick = [i](int v) { return v ? static_cast<DWORD>(v) & 0xFF : i; };
    return (i << 24) | (pick(r) << 16) | (pick(g) << 8) | pick(b);
}

namespace {

void (*g_quadRecorder)(const QuadDraw&, void*) = nullptr;
void* g_quadRecorderContext = nullptr;

// Texture, saved blend states, the blend of the operation, the draw and the
// states put back.
void DrawQuad(CDisplay* display, int texture, DWORD srcBlend, DWORD destBlend, bool alphaTest, DWORD alphaRef,
              D3DTLVERTEX* vertices)
{
    display->SetTexture(texture);
    DWORD savedSrc = D3DBLEND_ONE, savedDest = D3DBLEND_ZERO;
    display->GetRenderState(D3DRENDERSTATE_SRCBLEND, &savedSrc);
    display->GetRenderState(D3DRENDERSTATE_DESTBLEND, &savedDest);
    display->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    display->SetRenderState(D3DRENDERSTATE_SRCBLEND, srcBlend);
    display->SetRenderState(D3DRENDERSTATE_DESTBLEND, destBlend);
    if (alphaTest) {
        display->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
        display->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        display->SetRenderState(D3DRENDERSTATE_ALPHAREF, alphaRef);
    }
    display->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, vertices, 6, 0);
    if (alphaTest)
        display->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
    // The blend factors go back to their saved values, but blending, and the alpha test if used,
    // end up off whatever their state before; a caller that needs them must enable them again.
    display->SetRenderState(D3DRENDERSTATE_SRCBLEND, savedSrc);
    display->SetRenderState(D3DRENDERSTATE_DESTBLEND, savedDest);
    display->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}

}  // namespace

void SetQuadRecorder(void (*recorder)(const QuadDraw&, void*), void* context)
{
    g_quadRecorder = recorder;
    g_quadRecorderContext = context;
}

void ReplayQuad(QuadDraw& d)
{
    // The record holds final positions and colours, so nothing is recomputed. States set outside
    // DrawWith, such as the perspective flag of DrawModulate, are not in it.
    if (d.display)
        DrawQuad(d.display, d.texture, d.srcBlend, d.destBlend, d.alphaTest, d.alphaRef, d.vertices);
}

void CTexQuad::DrawWith(DWORD srcBlend, DWORD destBlend, bool alphaTest, DWORD alphaRef, D3DCOLOR diffuse)
{
    SetDiffuse(diffuse);
    if (g_quadRecorder) {
        QuadDraw d{m_pDisplay, m_hTexture, srcBlend, destBlend, alphaTest, alphaRef, {}};
        // Copied, because the next draw overwrites the member vertices.
        std::copy(std::begin(m_aVertices), std::end(m_aVertices), d.vertices);
        g_quadRecorder(d, g_quadRecorderContext);
    }
    DrawQuad(m_pDisplay, m_hTexture, srcBlend, destBlend, alphaTest, alphaRef, m_aVertices);
}

void CTexQuad::Draw(int x, int y)
{
    if (!CanDraw())
        return;
    Place(static_cast<float>(x), static_cast<float>(y));
    // With m_bBlend the texture is laid over the background by its alpha; without it the colours
    // are added and the alpha test is skipped.
    DrawWith(m_bBlend ? D3DBLEND_SRCALPHA : D3DBLEND_ONE, m_bBlend ? D3DBLEND_INVSRCALPHA : D3DBLEND_ONE, m_bBlend != 0,
             m_dwAlphaRef, Grey());
}

void CTexQuad::DrawAdditive(int x, int y, int tint, int r, int g, int b)
{
    if (!CanDraw())
        return;
    Place(static_cast<float>(x), static_cast<float>(y));
    DrawWith(D3DBLEND_ONE, D3DBLEND_ONE, false, 0, tint ? Tinted(r, g, b) : Grey());
}

void CTexQuad::DrawInvDestBlend(int x, int y, int tint, int r, int g, int b)
{
    if (!CanDraw())
        return;
    Place(static_cast<float>(x), static_cast<float>(y));
    // The background is weighted by its own inverse, so bright areas give way: a background of
    // 0.75 contributes 0.75 x 0.25 = 0.1875.
    DrawWith(D3DBLEND_SRCALPHA, D3DBLEND_INVDESTCOLOR, true, m_dwAlphaRef, tint ? Tinted(r, g, b) : Grey());
}

void CTexQuad::DrawTransformed(int x, int y, const D3DMATRIX* matrix)
{
    if (!CanDraw())
        return;
    if (!matrix)
        return;
    // Corners are taken from (0, 0) and moved by x, y after the transform, so a plain rotation
    // turns round the top-left corner. A failed transform returns undrawn; the next draw sets the
    // positions afresh.
    const float w = m_fWidth, h = m_fHeight;
    const float corners[6][2] = {{0, h}, {w, 0}, {w, h}, {w, 0}, {0, h}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        D3DVECTOR out{};
        if (FAILED(TransformPointTwice(&out, {corners[i][0], corners[i][1], 0}, *matrix)))
            return;
        m_aVertices[i].sx = out.x + static_cast<float>(x);
        m_aVertices[i].sy = out.y + static_cast<float>(y);
    }
    DrawWith(m_bBlend ? D3DBLEND_SRCALPHA : D3DBLEND_ONE, m_bBlend ? D3DBLEND_INVDESTCOLOR : D3DBLEND_ONE,
             m_bBlend != 0, m_dwAlphaRef, Grey());
}

void CTexQuad::DrawAlphaBlend(int x, int y)
{
    if (!CanDraw())
        return;
    // Both states stay set after the draw; DrawWith restores only the blend factors.
    m_pDisplay->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, FALSE);
    m_pDisplay->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
    Place(static_cast<float>(x), static_cast<float>(y));
    DrawWith(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true, 8, Grey());
}

void CTexQuad::DrawDestColorBlend(int x, int y)
{
    if (!CanDraw())
        return;
    Place(static_cast<float>(x), static_cast<float>(y));
    // Gives background x (source + background): over a background of 0.5, a source of 0.8
    // brightens to 0.65 and one of 0.2 darkens to 0.35.
    DrawWith(D3DBLEND_DESTCOLOR, D3DBLEND_DESTCOLOR, false, 0, Grey());
}

void CTexQuad::DrawModulate(int x, int y)
{
    if (!CanDraw())
        return;
    m_pDisplay->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
    Place(static_cast<float>(x), static_cast<float>(y));
    // Multiplies the background by the source: 0.8 under a source of 0.5 becomes 0.4, and a source
    // of 1 leaves it unchanged.
    DrawWith(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, true, 8, Grey());
}
