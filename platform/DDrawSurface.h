// Inside the DirectDraw and Direct3D stand-ins: the surface and DirectDraw
// objects the 3D device draws on. Game code never includes this file.
#pragma once

#include "platform/D3D.h"

#include <cstdint>
#include <vector>

namespace platform::ddraw {

class Texture2;

class Surface final : public IDirectDrawSurface4 {
public:
    Surface(int width, int height, DWORD caps, const DDPIXELFORMAT& format);
    ~Surface() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    DWORD AddRef() override { return ++m_nRefs; }
    DWORD Release() override;

    HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) override;
    HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** out) override;
    HRESULT Blt(RECT* dest, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, RECT* sourceRect, DWORD trans) override;
    HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) override;
    HRESULT GetPixelFormat(DDPIXELFORMAT* format) override;
    HRESULT IsLost() override { return m_bLost ? DDERR_SURFACELOST : DD_OK; }
    HRESULT Restore() override;
    HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) override;
    HRESULT Unlock(RECT* rect) override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;

    // For writing: a present that kept this memory has its picture copied first.
    uint16_t* Pixels()
    {
        Settle();
        return m_pixels.data();
    }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }
    int Pitch() const { return m_nPitch; }  // bytes
    DWORD Caps() const { return m_dwCaps; }
    const DDPIXELFORMAT& Format() const { return m_format; }
    Surface* ZBuffer() const { return m_pZ; }
    bool IsPrimary() const { return (m_dwCaps & DDSCAPS_PRIMARYSURFACE) != 0; }
    void MarkLost() { m_bLost = true; }
    // The flip chain's back buffer (the primary keeps the one reference given).
    void AttachBackBuffer(Surface* back);
    // Pixels were written behind the surface's back (the 3D device's drawing).
    void Touch() { m_bArgbDirty = true; }
    // The pixels decoded to 0xAARRGGBB, rebuilt after every change (textures).
    const uint32_t* Argb();
    // The same, each colour channel multiplied by the one of a diffuse colour
    // (0xAARRGGBB, alpha untouched); kept for the last colour asked.
    const uint32_t* ArgbModulated(uint32_t diffuse);

private:
    void Present();
    // Before the pixels are written or freed (see PresentKept565).
    void Settle();
    bool Busy() const { return m_bLocked || m_hDC; }

    unsigned m_nRefs = 1;
    int m_nWidth, m_nHeight, m_nPitch;
    DWORD m_dwCaps;
    DDPIXELFORMAT m_format;
    std::vector<uint16_t> m_pixels;
    bool m_bLocked = false;
    bool m_bLost = false;
    HDC m_hDC = nullptr;      // the context handed out, while held
    HDC m_hOwnDC = nullptr;   // made once, reused by every GetDC
    Surface* m_pBack = nullptr;  // the flip chain's back buffer (primary only)
    Surface* m_pZ = nullptr;     // an attached Z-buffer
    IDirectDrawClipper* m_pClipper = nullptr;
    Texture2* m_pTexture = nullptr;
    std::vector<uint32_t> m_argb;
    bool m_bArgbDirty = true;
    std::vector<uint32_t> m_modulated;
    uint32_t m_modulatedColor = 0;
    bool m_bModulatedValid = false;
};

// The 16-bit formats the stand-in knows.
DDPIXELFORMAT Format565();
DDPIXELFORMAT Format1555();
DDPIXELFORMAT Format4444();
DDPIXELFORMAT FormatZ16();

// The surface behind an interface pointer handed out by this stand-in.
Surface* AsSurface(IDirectDrawSurface4* surface);
// The surface behind a texture interface.
Surface* TextureSurface(IDirect3DTexture2* texture);

// The Direct3D object of a DirectDraw object's driver (D3D.cpp).
IDirect3D3* CreateDirect3D(IDirectDraw4* directDraw, int driverIndex);

// The driver a DirectDraw object was made for; -1 when there is none.
int DriverIndexOf(IDirectDraw4* directDraw);
// The display mode of a DirectDraw object (the desktop's until it sets one).
void CurrentMode(IDirectDraw4* directDraw, int* width, int* height, int* bpp);

}  // namespace platform::ddraw
