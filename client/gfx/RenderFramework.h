// The DirectDraw/Direct3D objects under the display: the list of drivers,
// devices and modes with the selection the display makes, and the framework
// that owns the primary, back buffer, Z-buffer, device and viewport of one window.
#pragma once

#include "platform/D3D.h"
#include "client/gfx/HandleTable.h"

#include <memory>
#include <vector>

// The 16-bit layout of the render target (565 or 555); 0 until a framework found it.
extern int g_nPixelFormat;

struct D3DModeInfo {
    int width = 0, height = 0, depth = 0;
    DDSURFACEDESC2 desc{};
    char text[64] = {};
};

struct D3DDeviceInfo {
    GUID guid{};
    GUID* pGuid = nullptr;
    char name[40] = {};
    D3DDEVICEDESC desc{};
    BYTE bHardware = 0;
    BYTE bDesktopCompatible = 0;
    BYTE bWindowed = 0;
    D3DModeInfo* pCurrentMode = nullptr;
    std::vector<std::unique_ptr<D3DModeInfo>> modes;
};

struct D3DDriverInfo {
    GUID guid{};
    GUID* pGuid = nullptr;
    char description[40] = {};
    char name[40] = {};
    DDCAPS hwCaps{};
    DDCAPS helCaps{};
    HMONITOR monitor = nullptr;
    D3DDeviceInfo* pDefaultDevice = nullptr;
    std::vector<std::unique_ptr<D3DDeviceInfo>> devices;
};

// Asked for every Direct3D device found; a negative answer skips the device.
using DeviceFilter = HRESULT (*)(DDCAPS* driverCaps, D3DDEVICEDESC* deviceDesc);
HRESULT AcceptAnyDevice(DDCAPS* driverCaps, D3DDEVICEDESC* deviceDesc);

class CDeviceEnum {
public:
    // False only when the DirectDraw library is not loaded.
    bool EnumerateDevices(DeviceFilter filter);
    void RefreshDesktopModes();
    bool SelectDefaultDriver(bool hardware, bool select);
    bool SelectDefaultDevice(bool hardware, bool select);
    bool SelectMode(int width, int height, int depth, bool select);
    bool SelectByName(const char* driverName, const char* deviceName);
    bool GetSelection(D3DDriverInfo** driver, D3DDeviceInfo** device) const;
    void SetWindowed(bool windowed);
    // Forgets every driver (a new enumeration lists them afresh).
    void Clear();

    const std::vector<std::unique_ptr<D3DDriverInfo>>& Drivers() const { return m_drivers; }
    D3DDriverInfo* GetSelectedDriver() const { return m_pSelected; }
    bool HasRefRast() const { return m_bRefRast; }
    bool HasAnyDevice() const { return m_bAnyDevice; }

    // Used by the enumeration callbacks.
    IDirectDraw4* m_pDD = nullptr;
    bool m_bRefRast = false;
    bool m_bAnyDevice = false;
    std::vector<std::unique_ptr<D3DDriverInfo>> m_drivers;
    D3DDriverInfo* m_pSelected = nullptr;
};
extern CDeviceEnum g_DeviceEnum;
// Modes that matched the desktop's bit depth during the enumeration.
extern int g_nDesktopModeCount;

// Result codes of the framework.
constexpr HRESULT kFwNoDirectDraw = (HRESULT)0x82000001;
constexpr HRESULT kFwNoCooperativeLevel = (HRESULT)0x82000002;
constexpr HRESULT kFwNoDirect3D = (HRESULT)0x82000003;
constexpr HRESULT kFwNo3DDevice = (HRESULT)0x82000004;
constexpr HRESULT kFwNoZBuffer = (HRESULT)0x82000005;
constexpr HRESULT kFwNoViewport = (HRESULT)0x82000006;
constexpr HRESULT kFwNoPrimary = (HRESULT)0x82000007;
constexpr HRESULT kFwNoClipper = (HRESULT)0x82000008;
constexpr HRESULT kFwBadDisplayMode = (HRESULT)0x82000009;
constexpr HRESULT kFwNoBackBuffer = (HRESULT)0x8200000A;
constexpr HRESULT kFwLowDisplayDepth = (HRESULT)0x8200000D;

// Framework flags.
constexpr DWORD kFwFullScreen = 1;
constexpr DWORD kFwBackBuffer = 2;
constexpr DWORD kFwZBuffer = 4;
constexpr DWORD kFwStencil = 8;
constexpr DWORD kFwNoFpuSetup = 0x10;

// One Direct3D light interface, released with its holder.
struct CLightHolder {
    IDirect3DLight* pLight = nullptr;
    ~CLightHolder()
    {
        if (pLight)
            pLight->Release();
    }
};

class CRenderFramework {
public:
    // Tries before a lock gives up (a lost surface is restored between tries).
    static constexpr int kLockTries = 8;

    explicit CRenderFramework(HWND window);
    ~CRenderFramework();
    CRenderFramework(const CRenderFramework&) = delete;
    CRenderFramework& operator=(const CRenderFramework&) = delete;

    bool Initialize(HWND window, GUID* driverGuid, GUID* deviceGuid, DDSURFACEDESC2* mode, DWORD flags, int viewX,
                    int viewY, int viewWidth, int viewHeight);
    HRESULT SetViewportRect(int x, int y, int width, int height);
    bool ShowFrame();
    void RestoreSurfaces();
    void Move(int x, int y);
    // False after a bounded number of failed tries; the surface stays unlocked.
    bool LockSurface(IDirectDrawSurface4* surface, WORD** pixels, int* pitch);
    bool UnlockSurface(IDirectDrawSurface4* surface);
    bool DestroyObjects();
    bool ChangeRenderTarget(IDirectDrawSurface4* surface);
    bool FlipToGdi(bool redraw);

    IDirectDraw4* GetDirectDraw() const { return m_pDD; }
    IDirect3D3* GetDirect3D() const { return m_pD3D; }
    IDirect3DDevice3* GetDevice() const { return m_pDevice; }
    IDirectDrawSurface4* GetRenderTarget() const { return m_pRenderTarget; }
    IDirectDrawSurface4* GetFrontBuffer() const { return m_pFront; }
    IDirectDrawSurface4* GetBackBuffer() const { return m_pBack; }
    IDirectDrawSurface4* GetZBuffer() const { return m_pZBuffer; }
    IDirect3DViewport3* GetViewport() const { return m_pViewport; }
    const RECT& GetViewportRect() const { return m_rcViewport; }
    const RECT& GetScreenRect() const { return m_rcScreen; }
    bool IsFullScreen() const { return m_bFullScreen; }
    CHandleTableOf<CLightHolder>* GetLightTable() const { return m_pLights.get(); }
    // The code of the step that made Initialize fail (0 after a success).
    HRESULT GetLastError() const { return m_hrLast; }

private:
    HRESULT CreateDirectDraw(GUID* driverGuid, DWORD flags);
    HRESULT CreateDirect3D(GUID* deviceGuid);
    HRESULT CreateFullScreenBuffers(DDSURFACEDESC2* mode, DWORD flags);
    HRESULT CreateWindowedBuffers(DWORD flags);
    HRESULT CreateZBuffer(GUID* deviceGuid);
    HRESULT CreateDevice(GUID* deviceGuid);
    HRESULT CreateViewport(int x, int y, int width, int height);
    void FindPixelLayout();

    // Per channel (blue, green, red): low bits dropped from 8 bits, bit position.
    int m_anDropped[3] = {};
    int m_anShift[3] = {};
    bool m_bLayoutFound = false;
    HWND m_hWnd;
    bool m_bFullScreen = false;
    int m_nRenderWidth = 0, m_nRenderHeight = 0;
    RECT m_rcScreen{};
    RECT m_rcViewport{};
    IDirectDrawSurface4* m_pFront = nullptr;
    IDirectDrawSurface4* m_pBack = nullptr;
    IDirectDrawSurface4* m_pRenderTarget = nullptr;
    IDirectDrawSurface4* m_pZBuffer = nullptr;
    IDirect3DDevice3* m_pDevice = nullptr;
    std::unique_ptr<CHandleTableOf<CLightHolder>> m_pLights;
    IDirect3DViewport3* m_pViewport = nullptr;
    IDirectDraw4* m_pDD = nullptr;
    IDirect3D3* m_pD3D = nullptr;
    D3DDEVICEDESC m_deviceDesc{};
    DWORD m_dwDeviceMemType = 0;
    DDPIXELFORMAT m_zFormat{};
    HRESULT m_hrLast = 0;
};
