// DirectDraw 6 as the client drives it: drivers, devices and modes to choose
// from, 16-bit 5-6-5 surfaces in memory (primary with a back buffer, off-screen
// work surfaces, Z-buffers, textures) with Lock, GetDC, colour fills, BltFast and
// Flip. Flipping or blitting to the primary shows the picture through the game
// window.
#pragma once

#include "platform/Windows.h"
#include "platform/Com.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- Results -------------------------------------------------------------------------
#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001L)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000EL)
#endif
#ifndef E_INVALIDARG
#define E_INVALIDARG ((HRESULT)0x80070057L)
#endif
#define DD_OK ((HRESULT)0)
#define MAKE_DDHRESULT(code) ((HRESULT)(0x88760000L | (code)))
#define DDERR_GENERIC E_FAIL
#define DDERR_INVALIDPARAMS E_INVALIDARG
#define DDERR_OUTOFMEMORY E_OUTOFMEMORY
#define DDERR_UNSUPPORTED E_NOTIMPL
#define DDERR_INVALIDOBJECT MAKE_DDHRESULT(130)
#define DDERR_NOFLIPHW MAKE_DDHRESULT(180)
#define DDERR_OUTOFVIDEOMEMORY MAKE_DDHRESULT(380)
#define DDERR_SURFACEBUSY MAKE_DDHRESULT(430)
#define DDERR_SURFACELOST MAKE_DDHRESULT(450)
#define DDERR_WASSTILLDRAWING MAKE_DDHRESULT(540)
#define DDERR_NOTLOCKED MAKE_DDHRESULT(584)
#define DDERR_NOTFLIPPABLE MAKE_DDHRESULT(582)
#define DDERR_CANTCREATEDC MAKE_DDHRESULT(581)
#define DDERR_NODC MAKE_DDHRESULT(586)
#define DDERR_DCALREADYCREATED MAKE_DDHRESULT(620)
#define DDERR_NOTFOUND MAKE_DDHRESULT(255)

// ---- Records ---------------------------------------------------------------------------
struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    union {
        DWORD dwRGBBitCount;
        DWORD dwZBufferBitDepth;
    };
    union {
        DWORD dwRBitMask;
        DWORD dwStencilBitDepth;
    };
    union {
        DWORD dwGBitMask;
        DWORD dwZBitMask;
    };
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS2 {
    DWORD dwCaps;
    DWORD dwCaps2;
    DWORD dwCaps3;
    DWORD dwCaps4;
};

struct DDCOLORKEY {
    DWORD dwColorSpaceLowValue;
    DWORD dwColorSpaceHighValue;
};

struct DDSURFACEDESC2 {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    DWORD dwBackBufferCount;
    DWORD dwRefreshRate;
    DWORD dwAlphaBitDepth;
    DWORD dwReserved;
    void* lpSurface;
    DDCOLORKEY ddckCKDestOverlay;
    DDCOLORKEY ddckCKDestBlt;
    DDCOLORKEY ddckCKSrcOverlay;
    DDCOLORKEY ddckCKSrcBlt;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS2 ddsCaps;
    DWORD dwTextureStage;
};
// The record's size as the programs set it.
constexpr DWORD kDdSurfaceDescSize = 124;
constexpr DWORD kDdPixelFormatSize = 32;

struct DDCAPS {
    DWORD dwSize;
    DWORD dwCaps;
    DWORD dwCaps2;
};
constexpr DWORD kDdCapsSize = 380;

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwFillColor;
};

#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_PITCH 0x00000008
#define DDSD_BACKBUFFERCOUNT 0x00000020
#define DDSD_ZBUFFERBITDEPTH 0x00000040
#define DDSD_LPSURFACE 0x00000800
#define DDSD_PIXELFORMAT 0x00001000
#define DDSD_REFRESHRATE 0x00020000
#define DDSD_TEXTURESTAGE 0x00100000

#define DDSCAPS_BACKBUFFER 0x00000004
#define DDSCAPS_COMPLEX 0x00000008
#define DDSCAPS_FLIP 0x00000010
#define DDSCAPS_FRONTBUFFER 0x00000020
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_TEXTURE 0x00001000
#define DDSCAPS_3DDEVICE 0x00002000
#define DDSCAPS_VIDEOMEMORY 0x00004000
#define DDSCAPS_ZBUFFER 0x00020000
#define DDSCAPS2_TEXTUREMANAGE 0x00000010

#define DDPF_ALPHAPIXELS 0x00000001
#define DDPF_FOURCC 0x00000004
#define DDPF_RGB 0x00000040
#define DDPF_ZBUFFER 0x00000400
#define DDPF_STENCILBUFFER 0x00004000
#define DDPF_LUMINANCE 0x00020000
#define DDPF_BUMPLUMINANCE 0x00040000
#define DDPF_BUMPDUDV 0x00080000

#define DDSCL_FULLSCREEN 0x00000001
#define DDSCL_ALLOWREBOOT 0x00000002
#define DDSCL_NORMAL 0x00000008
#define DDSCL_EXCLUSIVE 0x00000010
#define DDSCL_FPUSETUP 0x00000800

#define DDSDM_STANDARDVGAMODE 0x00000001

#define DDBLT_COLORFILL 0x00000400
#define DDBLT_WAIT 0x01000000
#define DDBLTFAST_NOCOLORKEY 0x00000000
#define DDBLTFAST_WAIT 0x00000010
#define DDFLIP_WAIT 0x00000001
#define DDLOCK_SURFACEMEMORYPTR 0x00000000
#define DDLOCK_WAIT 0x00000001

#define DDCAPS2_CANRENDERWINDOWED 0x00080000

#define DDENUM_ATTACHEDSECONDARYDEVICES 0x00000001
#define DDENUM_DETACHEDSECONDARYDEVICES 0x00000002
#define DDENUM_NONDISPLAYDEVICES 0x00000004

// Render depths of a device (D3DDEVICEDESC::dwDeviceRenderBitDepth).
#define DDBD_8 0x00000800
#define DDBD_16 0x00000400
#define DDBD_24 0x00000200
#define DDBD_32 0x00000100

extern const GUID IID_IDirectDraw4;
extern const GUID IID_IDirect3D3;
extern const GUID IID_IDirect3DTexture2;

// ---- Interfaces --------------------------------------------------------------------------
class IDirectDrawSurface4;
class IDirectDrawClipper;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;

typedef HRESULT (*LPDDENUMMODESCALLBACK2)(DDSURFACEDESC2* desc, void* context);
typedef BOOL (*LPDDENUMCALLBACKEXA)(GUID* guid, LPSTR description, LPSTR name, void* context, HMONITOR monitor);
typedef BOOL (*LPDDENUMCALLBACKA)(GUID* guid, LPSTR description, LPSTR name, void* context);
#define DDENUMRET_CANCEL 0
#define DDENUMRET_OK 1

class IDirectDraw : public IUnknown {};

class IDirectDraw4 : public IDirectDraw {
public:
    virtual HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** out, IUnknown* outer) = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** out, IUnknown* outer) = 0;
    virtual HRESULT EnumDisplayModes(DWORD flags, DDSURFACEDESC2* filter, void* context,
                                     LPDDENUMMODESCALLBACK2 callback) = 0;
    virtual HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) = 0;
    virtual HRESULT GetDisplayMode(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refreshRate, DWORD flags) = 0;
    virtual HRESULT RestoreAllSurfaces() = 0;
};

class IDirectDrawClipper : public IUnknown {
public:
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;
};

class IDirectDrawSurface4 : public IUnknown {
public:
    virtual HRESULT AddAttachedSurface(IDirectDrawSurface4* surface) = 0;
    virtual HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* surface) = 0;
    virtual HRESULT GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** out) = 0;
    virtual HRESULT Blt(RECT* dest, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx) = 0;
    virtual HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, RECT* sourceRect, DWORD trans) = 0;
    virtual HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC2* desc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD flags, void* event) = 0;
    virtual HRESULT Unlock(RECT* rect) = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;
};

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown* outer);
HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD flags);
HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context);

// What a module handle lookup finds: "DDRAW.DLL" is always loaded, and its
// DirectDrawEnumerateExA entry is found by name.
HINSTANCE GetModuleHandleA(LPCSTR name);
void* GetProcAddress(HINSTANCE module, LPCSTR name);

// ---- The machine the stand-in shows, for tests --------------------------------------------
namespace platform::ddraw {

struct MachineMode {
    int width, height, bpp;
};
struct MachineDevice {
    GUID guid;
    std::string name;
    std::string description;
    DWORD hardwareColorModel;   // 0: no hardware rendering
    DWORD emulationColorModel;  // D3DCOLOR_RGB (2) for a software renderer
    DWORD renderDepths;         // DDBD_ flags
    DWORD textureCaps;          // D3DPTEXTURECAPS_ flags
    DWORD rasterCaps;           // D3DPRASTERCAPS_ flags
};
struct MachineDriver {
    bool hasGuid;  // false: the primary display driver
    GUID guid;
    std::string description;
    std::string name;
    DWORD caps2;  // DDCAPS2_ flags
    bool hasDirect3D;
    std::vector<MachineMode> modes;
    std::vector<MachineDevice> devices;
};
struct Machine {
    std::vector<MachineDriver> drivers;
    int desktopDepth;
    // 16-bit texture formats offered by every device, in order.
    std::vector<DDPIXELFORMAT> textureFormats;
    std::vector<DDPIXELFORMAT> zFormats;
};
// The default machine: the primary display driver with a software device and
// a hardware device (16- and 32-bit modes incl. 800x600), A1R5G5B5 and R5G6B5
// textures, a 16-bit Z-buffer, a 32-bit desktop.
Machine DefaultMachine();
void SetMachine(const Machine& machine);
void ResetMachine();
const Machine& CurrentMachine();

// Surface row pitch in bytes for a width (by default width x 2 rounded to 8
// bytes; BRAMWOLD_SURFACE_PITCH=<bytes> or this hook widen it for 800-pixel-wide
// surfaces so code that assumes 1600 is caught).
void SetWidePitch(int pitchBytes);
// The next n locks of any surface answer this error (e.g. DDERR_SURFACELOST,
// which also marks the surface lost, or DDERR_WASSTILLDRAWING).
void FailNextLocks(int count, HRESULT error);
// Marks every surface lost (as a mode switch would); Restore makes one usable again.
void LoseAllSurfaces();
// The desktop's window-less presentation counter (Flip / primary Blt).
int PresentCount();
// Every call the display and 3D stand-ins receive, as "Lock", "Unlock",
// "BltFast", "BeginScene", "DrawPrimitive", "EndScene", "Flip" ... (off by default).
void SetCallRecorder(std::function<void(const char* call)> recorder);
void Record(const char* call);
// Surfaces alive now (reference leaks show up here).
int LiveSurfaceCount();

// The pixels behind a surface (tests read them without locking).
uint16_t* SurfacePixels(IDirectDrawSurface4* surface, int* pitchBytes, int* width, int* height);

}  // namespace platform::ddraw
