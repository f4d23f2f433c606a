// The client's DirectDraw/Direct3D display: the render framework, the texture
// manager, a table of off-screen surfaces and a GDI font, for one window.
#pragma once

#include "platform/D3D.h"
#include "platform/Windows.h"
#include "client/gfx/HandleTable.h"

#include <memory>

class CRenderFramework;
class CTextureManager;
class CTexture;
class CDeviceEnum;
class CFileSource;

// One off-screen surface of the display.
class CSurface {
public:
    // placement 1: off-screen plain surface; 0: system memory.
    CSurface(IDirectDraw4* directDraw, int width, int height, WORD fillColor, int placement);
    ~CSurface();
    CSurface(const CSurface&) = delete;
    CSurface& operator=(const CSurface&) = delete;
    IDirectDrawSurface4* GetSurface() const { return m_pSurface; }

    int m_nWidth, m_nHeight;
    BYTE m_bPlacement;
    char m_szName[1] = {};
    DDSURFACEDESC2 m_desc{};
    IDirectDraw4* m_pDD;
    IDirectDrawSurface4* m_pSurface = nullptr;
};

class CDisplay {
public:
    CDisplay();
    virtual ~CDisplay();
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // Callers read success from IsReady.
    void Create(HWND window, int width, int height, bool windowed, const char* configName);
    bool CreateFramework(bool windowed);

    void SetActive(bool active) { m_bActive = active; }
    bool IsActive() const { return m_bActive; }
    bool IsReady() const { return m_bReady; }
    bool IsWindowed() const;
    int GetViewWidth() const { return m_nViewWidth; }
    int GetViewHeight() const { return m_nViewHeight; }
    IDirectDrawSurface4* GetRenderTarget() const;
    CRenderFramework* GetFramework() const { return m_pFramework.get(); }
    CTextureManager* GetTextureManager() const { return m_pTextures.get(); }
    // The framework's failure code when it did not start, or one of the
    // enumeration codes when no driver, device or mode was found; 0 when ready.
    HRESULT GetStartError() const { return m_hrStart; }

    bool BeginScene();
    void EndScene();
    void Clear(DWORD flags);
    bool ShowFrame();
    void OnMove(LPARAM lParam);
    void OnMove(int x, int y) { OnMove(static_cast<LPARAM>(MAKELPARAM(x, y))); }
    void OnSize(UINT sizeType);
    void OnSize(UINT sizeType, int, int) { OnSize(sizeType); }
    bool OnSetCursor();

    bool CreateSurface(int* handle, int width, int height, int c1, int c2, int c3, int placement);
    IDirectDrawSurface4* GetSurface(int handle) const;
    bool LockSurface(IDirectDrawSurface4* surface, WORD** pixels, int* pitch);
    bool UnlockSurface(IDirectDrawSurface4* surface);
    static WORD MakeColor16(int c1, int c2, int c3);

    bool CreateTexture(int* handle, int width, int height, int pitch, const WORD* pixels, int alphaPitch,
                       const BYTE* alphaBytes, DWORD stage, DWORD flags, bool bottomUp);
    // A texture from a BMP file read through the file source; false (handle 0)
    // without a texture manager. The handle is kept even when the picture did
    // not load (it draws as an empty texture).
    bool LoadTexture(int* handle, const char* fileName, DWORD stage, DWORD flags, CFileSource* source,
                     bool bottomUp);
    // The same with an 8-bit mask picture whose black texels are transparent.
    bool LoadMaskedTexture(int* handle, const char* fileName, const char* maskName, DWORD stage, DWORD flags,
                           CFileSource* source, bool bottomUp);
    bool ReleaseTexture(int handle);
    CTexture* GetTexture(int handle) const;
    bool SetTexture(int handle);
    void SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    void GetRenderState(D3DRENDERSTATETYPE state, DWORD* value);

    bool SetMaterial();
    // A material of diffuse and ambient colour (r, g, b), ramp size 16.
    bool SetMaterial(float r, float g, float b);
    bool GetLightState(D3DLIGHTSTATETYPE state, DWORD* value);
    void SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value);
    // Moves the viewport to the rectangle and clears its Z-buffer.
    void SetViewport(int x, int y, int width, int height);
    bool SetLightState(D3DLIGHTSTATETYPE state, DWORD value);
    int AddLight();
    bool SetLight(int handle, D3DLIGHT* light);
    bool RemoveLight(int handle);
    bool SetTransform(D3DTRANSFORMSTATETYPE kind, D3DMATRIX* matrix);
    void DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count, DWORD flags);
    void DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD vertexCount,
                              WORD* indices, DWORD indexCount, DWORD flags);
    void SetFont(int pointSize);
    void PrintText(int x, int y, const char* text, int r, int g, int b);

private:
    bool SelectFromConfig(const char* configName);
    void StopCreate(const char* text, HRESULT code);

    HWND m_hWnd = nullptr;
    BYTE m_bUseZBuffer = 1;
    BYTE m_bUseBackBuffer = 1;
    bool m_bActive = false;
    bool m_bReady = false;
    int m_nModeHeight = 0, m_nModeWidth = 0, m_nModeDepth = 0;
    HFONT m_hFont = nullptr;
    int m_nViewX = 0, m_nViewY = 0, m_nViewWidth = 0, m_nViewHeight = 0;
    CDeviceEnum* m_pDevices;
    std::unique_ptr<CRenderFramework> m_pFramework;
    IDirect3DMaterial3* m_pMaterial = nullptr;
    std::unique_ptr<CTextureManager> m_pTextures;
    std::unique_ptr<CHandleTableOf<CSurface>> m_pSurfaces;
    HRESULT m_hrStart = 0;
};

extern CDisplay* g_pDisplay;

// The message box of a display error code (kind 1: the program ends; 2: the
// software renderer takes over).
void ShowDisplayError(HRESULT code, int kind);
HRESULT DebugTrace(const char* file, long line, HRESULT hr, const char* message);
