/*
 * Brings up a 16-bit Direct3D display and passes drawing, surface, texture, light, material and
 * text requests on to its render framework. Create picks the driver, device and mode, then
 * CreateFramework starts the framework and builds the surface and texture tables that later calls
 * rely on. Callers hold surfaces, textures and lights as integer handles, where 0 means failure.
 * The forwarding calls test for the framework and the object they need, and do nothing or return a
 * failure value without them. The functions at the end turn error codes into message boxes and
 * trace lines.
 */
#include "client/gfx/Display.h"

#include "platform/Afx.h"
#include "platform/Gdi.h"
#include "platform/Text.h"
#include "client/res/FileSource.h"
#include "client/gfx/Math3D.h"
#include "client/res/MemReader.h"
#include "client/gfx/RenderFramework.h"
#include "client/gfx/Texture.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

CDisplay* g_pDisplay = nullptr;

namespace {

// The enumeration codes, for a display whose driver, device or mode was not found.
constexpr HRESULT kNoCompatibleDevices = (HRESULT)0x81000002;

}  // namespace

// ---- Surfaces -----------------------------------------------------------------------------

CSurface::CSurface(IDirectDraw4* directDraw, int width, int height, WORD fillColor, int placement)
    : m_nWidth(width), m_nHeight(height), m_bPlacement(static_cast<BYTE>(placement)), m_pDD(directDraw)
{
    // A constructor has no result to return, so the caller tests GetSurface() afterwards, as
    // CDisplay::CreateSurface does.
    if (!directDraw)
        return;
    DDSURFACEDESC2 desc;
    // Placement 1 leaves the choice of memory to DirectDraw; any other value forces system memory.
    PrepareSurfaceDesc(&desc, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH,
                       placement == 1 ? DDSCAPS_OFFSCREENPLAIN : DDSCAPS_SYSTEMMEMORY);
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    if (FAILED(directDraw->CreateSurface(&desc, &m_pSurface, nullptr))) {
        // Null marks the failure for GetSurface() and keeps the destructor from releasing
        // anything.
        m_pSurface = nullptr;
        return;
    }
    DDBLTFX fx{};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = fillColor;
    // A new surface holds undefined pixels, so the whole of it is filled; null rectangles mean the
    // full surface. The fill colour is a raw pixel value, already packed for the surface's format.
    m_pSurface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    // DirectDraw checks dwSize before it writes, so it must be set first. The record then
    // describes the surface as it was really created, not as it was requested.
    m_desc.dwSize = kDdSurfaceDescSize;
    m_pSurface->GetSurfaceDesc(&m_desc);
}

CSurface::~CSurface()
{
    if (m_pSurface)
        m_pSurface->Release();
}

// ---- Display -------------------------------------------------------------------------------

CDisplay::CDisplay() : m_pDevices(&g_DeviceEnum) { g_DeviceEnum.EnumerateDevices(AcceptAnyDevice); }

CDisplay::~CDisplay()
{
    // Textures, surfaces and the material were made from the framework's DirectDraw and Direct3D
    // objects, so they go before the framework does.
    m_pTextures.reset();
    m_pSurfaces.reset();
    if (m_pMaterial) {
        m_pMaterial->Release();
        m_pMaterial = nullptr;
    }
    m_pFramework.reset();
    if (m_hFont)
        DeleteObject(m_hFont);
    // The global is cleared only if it names this display, so destroying another instance leaves
    // it alone.
    if (g_pDisplay == this)
        g_pDisplay = nullptr;
}

// Records why creation stopped and tells the user. The flags are set before the modal box opens,
// because window messages still arrive while it is up and handlers such as OnMove must find the
// display not ready.
void CDisplay::StopCreate(const char* text, HRESULT code)
{
    m_bReady = false;
    m_bActive = false;
    m_hrStart = code;
    MessageBox(m_hWnd, text, "Error", MB_OK);
}

// Reads the whole file, takes three strings from it, each stored as a 32-bit length and that many
// bytes, and selects the driver and device by the second and third. False on any read failure or
// when SelectByName finds no match.
bool CDisplay::SelectFromConfig(const char* configName)
{
    ZFile file(m_hWnd);
    size_t size = file.GetSize(configName);
    if (!size)
        return false;
    std::vector<BYTE> data(size);
    // A short read is refused, so the parser never works on a partly filled buffer.
    if (file.Read(configName, data.data(), size) != size)
        return false;
    CMemReader reader(data.data(), size);
    char strings[3][256];
    for (auto& text : strings) {
        int32_t length = 0;
        // The limit of 255 leaves room for the terminator in 256 bytes: a length of 5 reads five
        // bytes and puts the zero at text[5].
        if (reader.ReadInt(&length) < 0 || length < 0 || length > 255 ||
            reader.ReadBytes(text, static_cast<size_t>(length)) < 0)
            return false;
        text[length] = 0;
    }
    // The first string is read only to reach the two after it.
    return m_pDevices->SelectByName(strings[1], strings[2]);
}

// Each early return goes through StopCreate, so a failed selection leaves the display not ready,
// with a code in m_hrStart. A failure inside CreateFramework shows no box here; the caller learns
// of it from the state.
void CDisplay::Create(HWND window, int width, int height, bool windowed, const char* configName)
{
    m_nModeWidth = width;
    m_nModeHeight = height;
    m_nModeDepth = 16;
    // The view starts as the whole mode area; SetViewport can change it later.
    m_nViewX = 0;
    m_nViewY = 0;
    m_nViewWidth = width;
    m_nViewHeight = height;
    m_hWnd = window;
    m_hrStart = 0;
    m_pFramework = std::make_unique<CRenderFramework>(window);
    if (CWnd* wnd = window && windowed ? CWnd::FromHandle(window) : nullptr)
        wnd->MoveWindow(0, 0, width, height, TRUE);

    // A failed selection stops the creation: going on would start the
    // framework on a driver or device that is not there.
    if (configName && *configName) {
        // A config that cannot be read or matched is tolerated as long as the enumeration already
        // holds a selection; creation stops only when there is neither.
        if (!SelectFromConfig(configName) && !m_pDevices->GetSelection(nullptr, nullptr)) {
            StopCreate("Not Found Default Device", kNoCompatibleDevices);
            return;
        }
    } else {
        if (!m_pDevices->SelectDefaultDriver(true, true) || !m_pDevices->GetSelectedDriver()) {
            StopCreate("Not Found Default Driver", kNoCompatibleDevices);
            return;
        }
        if (!m_pDevices->SelectDefaultDevice(true, true)) {
            StopCreate("Not Found Default Device", kNoCompatibleDevices);
            return;
        }
    }
    // Both ways of choosing a device meet here. The depth is fixed at 16 bits, which is also what
    // MakeColor16 packs for.
    if (!m_pDevices->SelectMode(width, height, 16, true)) {
        StopCreate("Not Found Default Mode", kNoCompatibleDevices);
        return;
    }
    m_bReady = CreateFramework(windowed);
    // CreateFramework can fail without setting a code, for instance when the device has no current
    // mode. The framework's own error is used then, or else the generic 0x82000000, which
    // ShowDisplayError has a text for.
    if (!m_bReady && !m_hrStart)
        m_hrStart = m_pFramework && m_pFramework->GetLastError() ? m_pFramework->GetLastError() : (HRESULT)0x82000000;
    // Made even if the framework failed, since the font needs only the window's device context.
    SetFont(12);
}

// Starts the framework on the selected driver, device and mode, then builds what depends on it. On
// failure m_hrStart holds the code, except when the selection itself is missing.
bool CDisplay::CreateFramework(bool windowed)
{
    D3DDriverInfo* driver = nullptr;
    D3DDeviceInfo* device = nullptr;
    // The order matters: device is filled in by GetSelection and may be read only after that
    // succeeds.
    if (!m_pDevices->GetSelection(&driver, &device) || !device->pCurrentMode)
        return false;
    m_pDevices->RefreshDesktopModes();
    // A window is granted only if the device can work in the desktop's mode; otherwise a request
    // for a window ends up full screen.
    device->bWindowed = (windowed && device->bDesktopCompatible) ? 1 : 0;
    DWORD flags = 0;
    if (!device->bWindowed)
        flags |= kFwFullScreen;
    if (m_bUseBackBuffer)
        flags |= kFwBackBuffer;
    if (m_bUseZBuffer)
        flags |= kFwZBuffer;
    if (!m_pFramework)
        m_pFramework = std::make_unique<CRenderFramework>(m_hWnd);
    if (!m_pFramework->Initialize(m_hWnd, driver->pGuid, device->pGuid, &device->pCurrentMode->desc, flags, m_nViewX,
                                  m_nViewY, m_nViewWidth, m_nViewHeight)) {
        m_hrStart = m_pFramework->GetLastError();
        return false;
    }
    // The result can be ignored: without a device this returns false, and the test below reports
    // that case.
    SetMaterial();
    if (!m_pFramework->GetDevice()) {
        m_hrStart = kFwNo3DDevice;
        return false;
    }
    // An existing table is kept, so a repeated call does not drop surfaces whose handles are
    // already given out.
    if (!m_pSurfaces)
        m_pSurfaces = std::make_unique<CHandleTableOf<CSurface>>(10);
    if (!m_pTextures)
        m_pTextures = std::make_unique<CTextureManager>(m_pFramework->GetDirectDraw(), m_pFramework->GetDevice());
    m_hrStart = 0;
    return true;
}

// With no framework yet, the display counts as windowed.
bool CDisplay::IsWindowed() const { return !(m_pFramework && m_pFramework->IsFullScreen()); }

IDirectDrawSurface4* CDisplay::GetRenderTarget() const
{
    return m_pFramework ? m_pFramework->GetRenderTarget() : nullptr;
}

// Direct3D expects drawing between a successful BeginScene and its EndScene, so a caller that gets
// false here should not draw or call EndScene.
bool CDisplay::BeginScene()
{
    IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr;
    return device && SUCCEEDED(device->BeginScene());
}

void CDisplay::EndScene()
{
    if (IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr)
        device->EndScene();
}

// Clears the view rectangle in the buffers that flags names; the colour and depth values matter
// only for those buffers.
void CDisplay::Clear(DWORD flags)
{
    IDirect3DViewport3* viewport = m_pFramework ? m_pFramework->GetViewport() : nullptr;
    if (!viewport)
        return;
    // Direct3D wants corners, not a size: a view at (10, 20) of 640 by 480 becomes 10, 20, 650,
    // 500.
    D3DRECT rect{m_nViewX, m_nViewY, m_nViewX + m_nViewWidth, m_nViewY + m_nViewHeight};
    // The colour is 0xAARRGGBB, so this is full blue with zero alpha; 1.0 is the farthest depth.
    viewport->Clear2(1, &rect, flags, 0x000000FF, 1.0f, 0);
}

bool CDisplay::ShowFrame() { return m_pFramework && m_pFramework->ShowFrame(); }

void CDisplay::OnMove(LPARAM lParam)
{
    // The casts to short keep the sign: a window left of the primary monitor may report 0xFFF6,
    // which must become -10 and not 65526.
    if (m_bActive && m_bReady && IsWindowed() && m_pFramework)
        m_pFramework->Move(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

// Worked out afresh from each size message, so restoring the window makes the display active
// again. Whether it was created properly is kept apart in m_bReady, which is why the handlers test
// both.
void CDisplay::OnSize(UINT sizeType)
{
    // SIZE_MAXHIDE (4): hidden by another window's maximising.
    m_bActive = !(sizeType == SIZE_MINIMIZED || sizeType == 4);
}

// Hides the cursor while the display is running; false means the cursor was left as it was.
bool CDisplay::OnSetCursor()
{
    if (!m_bActive || !m_bReady)
        return false;
    SetCursor(nullptr);
    return true;
}

// Creates a surface filled with one colour and stores it in the table. The handle is written only
// on success, so after false it still holds its former value.
bool CDisplay::CreateSurface(int* handle, int width, int height, int c1, int c2, int c3, int placement)
{
    if (!handle || !m_pSurfaces || !m_pFramework)
        return false;
    // The unique_ptr frees the surface on the early return below; once moved into the table, the
    // table owns it.
    auto surface = std::make_unique<CSurface>(m_pFramework->GetDirectDraw(), width, height, MakeColor16(c1, c2, c3),
                                              placement);
    if (!surface->GetSurface())
        return false;
    int h = m_pSurfaces->Add(std::move(surface), 0);
    if (!h)
        return false;
    *handle = h;
    return true;
}

IDirectDrawSurface4* CDisplay::GetSurface(int handle) const
{
    if (!m_pSurfaces)
        return nullptr;
    // The pointer is borrowed from the table entry and is good only while that entry exists.
    CSurface* surface = m_pSurfaces->Get(handle);
    return surface ? surface->GetSurface() : nullptr;
}

// A successful lock must be matched by UnlockSurface, as DirectDraw refuses blits and GetDC on a
// locked surface.
bool CDisplay::LockSurface(IDirectDrawSurface4* surface, WORD** pixels, int* pitch)
{
    return m_pFramework && pixels && pitch && m_pFramework->LockSurface(surface, pixels, pitch);
}

bool CDisplay::UnlockSurface(IDirectDrawSurface4* surface)
{
    return m_pFramework && m_pFramework->UnlockSurface(surface);
}

// Packs three 8-bit channels into one pixel, c3 in the top bits (red) and c1 in the lowest (blue).
// For 255, 128, 64 the result is 0x441F in 565 and 0x221F in 555. The masks keep a value above 255
// out of its neighbours, but it wraps: 256 packs as 0. Any other pixel format gives 0.
WORD CDisplay::MakeColor16(int c1, int c2, int c3)
{
    if (g_nPixelFormat == 565)
        return static_cast<WORD>((((c3 >> 3) & 0x1F) << 11) | (((c2 >> 2) & 0x3F) << 5) | ((c1 >> 3) & 0x1F));
    if (g_nPixelFormat == 555)
        return static_cast<WORD>((((c3 >> 3) & 0x1F) << 10) | (((c2 >> 3) & 0x1F) << 5) | ((c1 >> 3) & 0x1F));
    return 0;
}

// The result goes straight into the handle, so a failure in the texture manager leaves 0 there.
bool CDisplay::CreateTexture(int* handle, int width, int height, int pitch, const WORD* pixels, int alphaPitch,
                             const BYTE* alphaBytes, DWORD stage, DWORD flags, bool bottomUp)
{
    if (!handle || !m_pTextures)
        return false;
    *handle = m_pTextures->CreateTexture(width, height, pitch, pixels, alphaPitch, alphaBytes, stage, flags, bottomUp);
    return *handle != 0;
}

bool CDisplay::LoadTexture(int* handle, const char* fileName, DWORD stage, DWORD flags, CFileSource* source,
                           bool bottomUp)
{
    // The null mask name makes LoadMaskedTexture take its plain file path, so both loaders share
    // the same checks.
    return LoadMaskedTexture(handle, fileName, nullptr, stage, flags, source, bottomUp);
}

bool CDisplay::LoadMaskedTexture(int* handle, const char* fileName, const char* maskName, DWORD stage, DWORD flags,
                                 CFileSource* source, bool bottomUp)
{
    // The handle is zeroed before anything else can fail, so a caller never keeps an old handle
    // after false.
    if (!handle)
        return false;
    *handle = 0;
    if (!m_pTextures)
        return false;
    *handle = maskName ? m_pTextures->AddMaskedTexture(fileName, maskName, source, stage, flags, bottomUp)
                       : m_pTextures->AddTextureFromFile(fileName, source, stage, flags, bottomUp);
    return *handle != 0;
}

bool CDisplay::ReleaseTexture(int handle) { return m_pTextures && m_pTextures->ReleaseTexture(handle); }

CTexture* CDisplay::GetTexture(int handle) const { return m_pTextures ? m_pTextures->GetTexture(handle) : nullptr; }

bool CDisplay::SetTexture(int handle) { return m_pTextures && m_pTextures->SetTexture(handle); }

void CDisplay::SetRenderState(D3DRENDERSTATETYPE state, DWORD value)
{
    if (IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr)
        device->SetRenderState(state, value);
}

// Without a device the value is left untouched, so the caller should set a default before asking.
void CDisplay::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value)
{
    if (IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr)
        device->GetRenderState(state, value);
}

// Replaces the material object and sets it to white. Both interfaces are checked before the old
// object is released, so it is not lost when no new one could be made.
bool CDisplay::SetMaterial()
{
    IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr;
    IDirect3D3* d3d = m_pFramework ? m_pFramework->GetDirect3D() : nullptr;
    if (!device || !d3d)
        return false;
    // A fresh material object, white.
    if (m_pMaterial) {
        m_pMaterial->Release();
        m_pMaterial = nullptr;
    }
    return SetMaterial(1.0f, 1.0f, 1.0f);
}

// Creates the material object on first use, then rewrites its colour and makes it the device's
// current lighting material.
bool CDisplay::SetMaterial(float r, float g, float b)
{
    IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr;
    IDirect3D3* d3d = m_pFramework ? m_pFramework->GetDirect3D() : nullptr;
    if (!device || !d3d)
        return false;
    // One material object serves every colour: the device copies the record
    // when the handle is set.
    if (!m_pMaterial && FAILED(d3d->CreateMaterial(&m_pMaterial, nullptr))) {
        m_pMaterial = nullptr;
        return false;
    }
    D3DMATERIAL material;
    InitMaterial(&material, r, g, b);
    m_pMaterial->SetMaterial(&material);
    // Starts at 0, so a failed GetHandle does not pass a random value to the device.
    D3DMATERIALHANDLE handle = 0;
    m_pMaterial->GetHandle(device, &handle);
    // Only this last step decides the result; the two calls before it are not checked.
    return SUCCEEDED(device->SetLightState(D3DLIGHTSTATE_MATERIAL, handle));
}

bool CDisplay::GetLightState(D3DLIGHTSTATETYPE state, DWORD* value)
{
    IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr;
    return device && value && SUCCEEDED(device->GetLightState(state, value));
}

void CDisplay::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value)
{
    if (IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr)
        device->SetTextureStageState(stage, state, value);
}

// Negative values are refused before anything is stored, so the fields keep matching the
// framework's viewport. A zero width or height is accepted.
void CDisplay::SetViewport(int x, int y, int width, int height)
{
    if (x < 0 || y < 0 || width < 0 || height < 0 || !m_pFramework)
        return;
    m_nViewX = x;
    m_nViewY = y;
    m_nViewWidth = width;
    m_nViewHeight = height;
    m_pFramework->SetViewportRect(x, y, width, height);
    // Depth left in the new area by earlier drawing could hide what is drawn next. Clear builds
    // its rectangle from the fields, so they must be stored first; the colour stays as it was.
    Clear(D3DCLEAR_ZBUFFER);
}

bool CDisplay::SetLightState(D3DLIGHTSTATETYPE state, DWORD value)
{
    IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr;
    return device && SUCCEEDED(device->SetLightState(state, value));
}

// Creates a light, attaches it to the viewport and returns its handle, or 0 on failure. The light
// has no properties of its own until SetLight is called with that handle.
int CDisplay::AddLight()
{
    IDirect3D3* d3d = m_pFramework ? m_pFramework->GetDirect3D() : nullptr;
    IDirect3DViewport3* viewport = m_pFramework ? m_pFramework->GetViewport() : nullptr;
    CHandleTableOf<CLightHolder>* lights = m_pFramework ? m_pFramework->GetLightTable() : nullptr;
    // Everything is checked before the light is created, so no light is left without a viewport or
    // a table to hold it.
    if (!d3d || !viewport || !lights)
        return 0;
    auto holder = std::make_unique<CLightHolder>();
    if (FAILED(d3d->CreateLight(&holder->pLight, nullptr)))
        return 0;
    viewport->AddLight(holder->pLight);
    return lights->Add(std::move(holder), 0);
}

bool CDisplay::SetLight(int handle, D3DLIGHT* light)
{
    CHandleTableOf<CLightHolder>* lights = m_pFramework ? m_pFramework->GetLightTable() : nullptr;
    CLightHolder* holder = lights ? lights->Get(handle) : nullptr;
    return holder && holder->pLight && SUCCEEDED(holder->pLight->SetLight(light));
}

bool CDisplay::RemoveLight(int handle)
{
    CHandleTableOf<CLightHolder>* lights = m_pFramework ? m_pFramework->GetLightTable() : nullptr;
    CLightHolder* holder = lights ? lights->Get(handle) : nullptr;
    if (!holder)
        return false;
    // The light is taken off the viewport before its table entry goes. The framework needs no test
    // here, as the holder was found through it.
    if (IDirect3DViewport3* viewport = m_pFramework->GetViewport())
        viewport->DeleteLight(holder->pLight);
    return lights->Remove(handle);
}

bool CDisplay::SetTransform(D3DTRANSFORMSTATETYPE kind, D3DMATRIX* matrix)
{
    IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr;
    return device && SUCCEEDED(device->SetTransform(kind, matrix));
}

// The vertex format must describe the layout behind the pointer exactly, as Direct3D derives the
// stride from it. The count is in vertices, not primitives: two triangles in a list take 6.
void CDisplay::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count, DWORD flags)
{
    if (IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr)
        device->DrawPrimitive(type, vertexFormat, vertices, count, flags);
}

// Indices let primitives share vertices: a rectangle as a two-triangle list needs 4 vertices and 6
// indices. Each index must be below vertexCount.
void CDisplay::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD vertexCount,
                                    WORD* indices, DWORD indexCount, DWORD flags)
{
    if (IDirect3DDevice3* device = m_pFramework ? m_pFramework->GetDevice() : nullptr)
        device->DrawIndexedPrimitive(type, vertexFormat, vertices, vertexCount, indices, indexCount, flags);
}

// Replaces the font that PrintText uses. The old one can be deleted here because PrintText never
// leaves it selected in a device context.
void CDisplay::SetFont(int pointSize)
{
    if (m_hFont)
        DeleteObject(m_hFont);
    HDC dc = ::GetDC(m_hWnd);
    // Without a device context, 96 dots per inch is assumed.
    int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc)
        ::ReleaseDC(m_hWnd, dc);
    // A point is 1/72 inch, so 12 points at 96 dots per inch give 16 pixels. The minus sign asks
    // for that character height rather than the height of the whole cell.
    m_hFont = CreateFont(-MulDiv(pointSize, dpi, 72), 0, 0, 0, FW_DONTCARE, 0, 0, 0, HANGUL_CHARSET,
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                         K("굴림체"));
}

void CDisplay::PrintText(int x, int y, const char* text, int r, int g, int b)
{
    IDirectDrawSurface4* target = GetRenderTarget();
    HDC dc = nullptr;
    // GetDC locks the surface until ReleaseDC, so the target must not be locked already when text
    // is printed.
    if (!target || !text || FAILED(target->GetDC(&dc)) || !dc)
        return;
    HGDIOBJ old = m_hFont ? SelectObject(dc, m_hFont) : nullptr;
    // Only the strokes are drawn; the picture behind the letters stays.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(r, g, b));
    TextOut(dc, x, y, text, static_cast<int>(std::strlen(text)));
    // GDI wants the former font back before the context is released, and a font still selected
    // could not be deleted by SetFont.
    if (old)
        SelectObject(dc, old);
    target->ReleaseDC(dc);
}

// ---- Diagnostics -----------------------------------------------------------------------------

void ShowDisplayError(HRESULT code, int kind)
{
    const char* text;
    // HRESULT is signed, while these constants exceed its positive range; the cast makes both
    // sides unsigned so that the labels match.
    switch (static_cast<uint32_t>(code)) {
    case 0x81000001:
        text = "Enumeration failed. Your system may be in an\nunstable state and need to be rebooted";
        break;
    case 0x81000002:
        text = "Could not find any compatible devices.\n\nTry enabling the reference rasterizer using\n"
               "EnableRefRast.reg.";
        break;
    case 0x81000003:
        text = "Could not find any compatible Direct3D\ndevices.";
        break;
    // The system's standard out-of-memory code, unlike the 0x81 and 0x82 groups around it.
    case 0x8007000E:
        text = "Not enough memory!";
        break;
    // Also the code Create falls back to when nothing more exact is known.
    case 0x82000000:
        text = "Generic initialization error.\n\nEnable debug output for detailed information.";
        break;
    case 0x82000001:
        text = "No DirectDraw";
        break;
    case 0x82000002:
        text = "Could not set Cooperative Level";
        break;
    case 0x82000003:
        text = "No Direct3D";
        break;
    case 0x82000004:
        text = "No 3D Device";
        break;
    case 0x82000005:
        text = "No ZBuffer";
        break;
    case 0x82000006:
        text = "No Viewport";
        break;
    case 0x82000007:
        text = "No primary";
        break;
    case 0x82000008:
        text = "No Clipper";
        break;
    case 0x82000009:
        text = "Bad display mode";
        break;
    case 0x8200000A:
        text = "No backbuffer";
        break;
    case 0x8200000B:
        text = "Nonzerorefcount";
        break;
    case 0x8200000C:
        text = "No render target";
        break;
    case 0x8200000D:
        text = "This sample requires a 16-bit (or higher) display mode\nto run in a window.\n\nPlease switch your "
               "desktop settings accordingly.";
        break;
    case 0x8876017C:
        text = "There was insufficient video memory to use the\nhardware device.";
        break;
    default:
        text = "Generic application error.\n\nEnable debug output for detailed information.";
        break;
    }
    std::string message = text;
    UINT type = MB_ICONWARNING;
    // The kind changes only the text and the icon; exiting or switching the rasterizer is left to
    // the caller. Any other kind shows the plain message as a warning.
    if (kind == 1) {
        message += "\n\nThis sample will now exit.";
        type = MB_ICONERROR;
    } else if (kind == 2) {
        message += "\n\nSwitching to software rasterizer.";
    }
    // The box has no owner window, so it can be shown even when the display's window does not
    // exist.
    MessageBox(nullptr, message.c_str(), K("이 프로그램의 이름을 뭘로 할까?"), type);
}

// Writes the place, the message and any nonzero code to the trace output, and returns hr unchanged
// so that a caller can trace and return in one statement.
HRESULT DebugTrace(const char* file, long line, HRESULT hr, const char* message)
{
    char buffer[512];
    // A longer text is cut at 511 characters; only a negative result, a formatting error, skips
    // the trace.
    int n = std::snprintf(buffer, sizeof(buffer), "%s(%ld): %s", file ? file : "", line, message ? message : "");
    if (n < 0)
        return hr;
    std::string out = buffer;
    if (hr) {
        // The buffer can be reused, as out already holds a copy. Going through uint32_t keeps a
        // failure code at eight digits where long is 64 bits wide: 0x82000005 prints as 82000005.
        std::snprintf(buffer, sizeof(buffer), "(hr=%08lx)\n", static_cast<unsigned long>(static_cast<uint32_t>(hr)));
        out += buffer;
    }
    out += "\n";
    // Passed as an argument and not as the format, so a percent sign in the message is printed as
    // it stands.
    TRACE("%s", out.c_str());
    return hr;
}
