/*
 * Lists the DirectDraw drivers with their Direct3D devices and display modes, keeps one selection
 * among them, and builds the surfaces, device and viewport that frames are drawn with. Enumeration
 * runs through nested callbacks, driver to device to mode, each filling the record that the level
 * above owns. The framework half takes GUIDs and a mode from its caller, creates its objects in
 * order of dependence, and shows frames by flipping or copying. Lost surfaces are restored on the
 * way, and DestroyObjects takes everything down again, also after a failed start.
 */
#include "client/gfx/RenderFramework.h"

#include "platform/Afx.h"
#include "client/gfx/Math3D.h"

#include <cstdio>
#include <cstring>

// Set by FindPixelLayout from the green mask of the render target: 555 or 565, and 0 until a
// layout has been read.
int g_nPixelFormat = 0;
CDeviceEnum g_DeviceEnum;
// Modes at the desktop's depth, summed over the devices that can render in a window;
// EnumerateDevices starts it from 0 again.
int g_nDesktopModeCount = 0;

namespace {

// Handed from EnumerateDevices to DeviceCallback, whose context pointer is already taken by the
// driver. Null accepts every device, and a negative result turns one away.
DeviceFilter g_filter = nullptr;

// Cuts the name to 39 characters plus the terminator and turns null into an empty string.
// SelectByName compares with these shortened copies, so a longer name passed there cannot match.
void CopyName(char (&out)[40], const char* in)
{
    std::snprintf(out, sizeof(out), "%.39s", in ? in : "");
}

// Runs once for each display mode and adds it to the device given as context. It returns
// DDENUMRET_OK for skipped modes too, because any other result would end the enumeration.
HRESULT ModeCallback(DDSURFACEDESC2* desc, void* context)
{
    auto* device = static_cast<D3DDeviceInfo*>(context);
    int depth = static_cast<int>(desc->ddpfPixelFormat.dwRGBBitCount);
    DWORD depths = device->desc.dwDeviceRenderBitDepth;
    // A mode is dropped when the device cannot render at its depth. Only 16, 24 and 32 bits are
    // checked; other depths pass through.
    if ((depth == 32 && !(depths & DDBD_32)) || (depth == 24 && !(depths & DDBD_24)) ||
        (depth == 16 && !(depths & DDBD_16)))
        return DDENUMRET_OK;
    auto mode = std::make_unique<D3DModeInfo>();
    mode->width = static_cast<int>(desc->dwWidth);
    mode->height = static_cast<int>(desc->dwHeight);
    mode->depth = depth;
    mode->desc = *desc;
    // "메롱" in CP949.
    std::snprintf(mode->text, sizeof(mode->text), "%d x %d x %d \xB8\xDE\xB7\xD5", mode->width, mode->height, depth);
    // The pointer is taken before the move empties `mode`. It stays valid while the vector grows,
    // since the vector moves the owning pointers and not the records.
    D3DModeInfo* added = mode.get();
    device->modes.push_back(std::move(mode));
    // The first mode serves as the current one until 800 x 600 x 16 turns up, which replaces it
    // wherever it stands in the list.
    if (added->width == 800 && added->height == 600 && added->depth == 16)
        device->pCurrentMode = added;
    else if (!device->pCurrentMode)
        device->pCurrentMode = added;
    return DDENUMRET_OK;
}

// What DeviceCallback needs from DriverCallback: the record being filled and the interface to ask
// for modes. It lives on the stack for the length of EnumDevices.
struct DriverContext {
    D3DDriverInfo* driver;
    IDirectDraw4* dd;
};

// Decides whether a device is worth keeping, fills its record with modes and window support, and
// gives it to the driver. Rejected devices return D3DENUMRET_OK so that the next one is still
// looked at.
HRESULT DeviceCallback(GUID* guid, LPSTR description, LPSTR name, D3DDEVICEDESC* hardware, D3DDEVICEDESC* emulation,
                       void* context)
{
    auto* ctx = static_cast<DriverContext*>(context);
    D3DDriverInfo* driver = ctx->driver;
    if (!guid || *guid == IID_IDirect3DNullDevice)
        return D3DENUMRET_OK;
    g_DeviceEnum.m_bAnyDevice = true;
    // A colour model of 0 in the hardware description means that the device has no acceleration,
    // so the emulation description is used instead.
    bool isHardware = hardware && hardware->dcmColorModel != 0;
    D3DDEVICEDESC* desc = isHardware ? hardware : emulation;
    if (!desc)
        return D3DENUMRET_OK;
    // Secondary drivers take part with their accelerators only.
    if (driver->pGuid && !isHardware)
        return D3DENUMRET_OK;
    if (g_filter && g_filter(&driver->hwCaps, desc) < 0)
        return D3DENUMRET_OK;

    auto device = std::make_unique<D3DDeviceInfo>();
    device->guid = *guid;
    // Points at the record's own copy, because the callback's GUID need not outlive the call. The
    // record sits on the heap and keeps its address when its owner moves.
    device->pGuid = &device->guid;
    CopyName(device->name, name);
    (void)description;
    device->desc = *desc;
    device->bHardware = isHardware ? 1 : 0;
    // A hardware device takes the default place even from an earlier one, so the last accepted
    // wins. An emulated device gets it only while the place is empty, and only with the RGB colour
    // model.
    if (isHardware || (!driver->pDefaultDevice && emulation && (emulation->dcmColorModel & D3DCOLOR_RGB)))
        driver->pDefaultDevice = device.get();

    // ModeCallback fills the device's list during this call, so the desktop comparison and the
    // empty check below have to come after it.
    ctx->dd->EnumDisplayModes(0, nullptr, device.get(), ModeCallback);

    DDSURFACEDESC2 current{};
    current.dwSize = kDdSurfaceDescSize;
    // Rendering in a window cannot change the display depth, so the device needs a mode at the
    // depth the desktop has now. Only the primary driver, the one without a GUID, starts out
    // windowed.
    if ((driver->hwCaps.dwCaps2 & DDCAPS2_CANRENDERWINDOWED) && SUCCEEDED(ctx->dd->GetDisplayMode(&current))) {
        for (auto& mode : device->modes) {
            if (static_cast<DWORD>(mode->depth) == current.ddpfPixelFormat.dwRGBBitCount) {
                ++g_nDesktopModeCount;
                device->bDesktopCompatible = 1;
                if (!driver->pGuid)
                    device->bWindowed = 1;
            }
        }
    }
    if (device->modes.empty()) {
        // The record is destroyed on return, so a default that points at it has to be cleared
        // first.
        if (driver->pDefaultDevice == device.get())
            driver->pDefaultDevice = nullptr;
        return D3DENUMRET_OK;
    }
    if (*guid == IID_IDirect3DRefDevice)
        g_DeviceEnum.m_bRefRast = true;
    driver->devices.push_back(std::move(device));
    return D3DENUMRET_OK;
}

// Opens a driver just long enough to read its capabilities and list its devices. A driver that
// cannot be opened or lacks the needed interfaces is skipped, and the enumeration goes on.
BOOL DriverCallback(GUID* guid, LPSTR description, LPSTR name, void*, HMONITOR monitor)
{
    IDirectDraw* first = nullptr;
    if (FAILED(DirectDrawCreate(guid, &first, nullptr)))
        return DDENUMRET_OK;
    IDirectDraw4* dd = nullptr;
    IDirect3D3* d3d = nullptr;
    bool ok = SUCCEEDED(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd))) &&
              SUCCEEDED(first->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&d3d)));
    // The interfaces queried above hold references of their own, so the first one can go whether
    // or not they were obtained.
    first->Release();
    if (!ok) {
        // The queries run in order and stop at the first failure, so on this path only `dd` can be
        // held.
        if (dd)
            dd->Release();
        return DDENUMRET_OK;
    }
    auto driver = std::make_unique<D3DDriverInfo>();
    if (guid) {
        driver->guid = *guid;
        driver->pGuid = &driver->guid;
    }
    CopyName(driver->description, description);
    CopyName(driver->name, name);
    driver->monitor = monitor;
    // GetCaps reads dwSize to learn which layout the caller uses, so both sizes are set before the
    // call.
    driver->hwCaps.dwSize = kDdCapsSize;
    driver->helCaps.dwSize = kDdCapsSize;
    dd->GetCaps(&driver->hwCaps, &driver->helCaps);
    DriverContext ctx{driver.get(), dd};
    d3d->EnumDevices(DeviceCallback, &ctx);
    // A driver without a usable device is dropped here with its record. The primary driver, which
    // has no GUID, becomes the selection; `added` is needed because `driver` is empty after the
    // move.
    if (!driver->devices.empty()) {
        D3DDriverInfo* added = driver.get();
        g_DeviceEnum.m_drivers.push_back(std::move(driver));
        if (!added->pGuid)
            g_DeviceEnum.m_pSelected = added;
    }
    d3d->Release();
    dd->Release();
    return DDENUMRET_OK;
}

// Asks the primary display through a temporary DirectDraw object for its current bits per pixel; 0
// when any step fails.
int DesktopDepth()
{
    IDirectDraw* first = nullptr;
    if (FAILED(DirectDrawCreate(nullptr, &first, nullptr)))
        return 0;
    IDirectDraw4* dd = nullptr;
    int depth = 0;
    if (SUCCEEDED(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&dd)))) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDdSurfaceDescSize;
        if (SUCCEEDED(dd->GetDisplayMode(&desc)))
            depth = static_cast<int>(desc.ddpfPixelFormat.dwRGBBitCount);
        dd->Release();
    }
    first->Release();
    return depth;
}

// Looks for an exact match of all three values; null for a null device or when no mode fits. The
// device keeps ownership of the result.
D3DModeInfo* FindMode(D3DDeviceInfo* device, int width, int height, int depth)
{
    if (!device)
        return nullptr;
    for (auto& mode : device->modes)
        if (mode->width == width && mode->height == height && mode->depth == depth)
            return mode.get();
    return nullptr;
}

// Releases an interface the framework holds and forgets it: the count left,
// 0 when none was held.
template <class T>
DWORD ReleaseHeld(T*& held)
{
    DWORD left = held ? held->Release() : 0;
    held = nullptr;
    return left;
}

}  // namespace

// DeviceCallback rejects on negative results only, and S_OK is 0, so this filter turns nothing
// away.
HRESULT AcceptAnyDevice(DDCAPS*, D3DDEVICEDESC*) { return S_OK; }

// ---- Device enumeration ---------------------------------------------------------------------

void CDeviceEnum::Clear()
{
    // m_pSelected points into this list, so the two are always reset together.
    m_drivers.clear();
    m_pSelected = nullptr;
    m_bRefRast = false;
    m_bAnyDevice = false;
}

// Rebuilds the whole list, which ends the life of driver, device and mode pointers taken earlier.
// True means that the enumeration was run, not that a device was found.
bool CDeviceEnum::EnumerateDevices(DeviceFilter filter)
{
    g_filter = filter;
    m_bRefRast = false;
    // This finds the library only if the process has already loaded it; otherwise the old list
    // stays as it was.
    HINSTANCE module = GetModuleHandleA("DDRAW.DLL");
    if (!module)
        return false;
    // A display made again lists the drivers afresh rather than twice.
    Clear();
    g_nDesktopModeCount = 0;
    // The extended function is looked up at run time and also reports secondary displays with
    // their monitors. Without it the older one is used, and the lambda supplies a null monitor.
    auto enumerateEx = reinterpret_cast<HRESULT (*)(LPDDENUMCALLBACKEXA, void*, DWORD)>(
        GetProcAddress(module, "DirectDrawEnumerateExA"));
    if (enumerateEx) {
        enumerateEx(DriverCallback, nullptr,
                    DDENUM_ATTACHEDSECONDARYDEVICES | DDENUM_DETACHEDSECONDARYDEVICES | DDENUM_NONDISPLAYDEVICES);
    } else {
        DirectDrawEnumerateA(
            [](GUID* guid, LPSTR description, LPSTR name, void* context) {
                return DriverCallback(guid, description, name, context, nullptr);
            },
            nullptr);
    }
    return true;
}

// Marks again which devices have a mode at the desktop's present depth. The user can change that
// depth while the program runs, so the selecting methods call this before they rely on the flag.
void CDeviceEnum::RefreshDesktopModes()
{
    int depth = DesktopDepth();
    for (auto& driver : m_drivers)
        for (auto& device : driver->devices) {
            device->bDesktopCompatible = 0;
            for (auto& mode : device->modes)
                if (mode->depth == depth)
                    device->bDesktopCompatible = 1;
        }
}

// Looks for a driver with a device of the wanted kind that has no mode at the desktop's depth. The
// loops do not stop at a hit, so the last one wins; without a hit the selection stays, and the
// result is true in both cases.
bool CDeviceEnum::SelectDefaultDriver(bool hardware, bool)
{
    RefreshDesktopModes();
    for (auto& driver : m_drivers)
        for (auto& device : driver->devices)
            if ((device->bHardware != 0) == hardware && !device->bDesktopCompatible)
                m_pSelected = driver.get();
    return true;
}

// Makes the first device of the wanted kind the selected driver's default. With `select` false it
// only tells whether there is such a device and changes nothing.
bool CDeviceEnum::SelectDefaultDevice(bool hardware, bool select)
{
    RefreshDesktopModes();
    if (!m_pSelected)
        return false;
    for (auto& device : m_pSelected->devices) {
        if ((device->bHardware != 0) != hardware)
            continue;
        if (!select)
            return true;
        D3DModeInfo* current = device->pCurrentMode;
        D3DDeviceInfo* previous = m_pSelected->pDefaultDevice;
        // The switch goes ahead only if the present default device also has the new device's
        // current mode, matched by width, height and depth.
        if (!current || !previous || !FindMode(previous, current->width, current->height, current->depth))
            return false;
        // This has to come before SelectMode, which searches the modes of whichever device is the
        // default.
        m_pSelected->pDefaultDevice = device.get();
        SelectMode(current->width, current->height, current->depth, true);
        return true;
    }
    return false;
}

// Works on the default device of the selected driver; false when there is none or it lacks the
// mode. With `select` false it is a plain query.
bool CDeviceEnum::SelectMode(int width, int height, int depth, bool select)
{
    RefreshDesktopModes();
    D3DDeviceInfo* device = m_pSelected ? m_pSelected->pDefaultDevice : nullptr;
    D3DModeInfo* mode = FindMode(device, width, height, depth);
    if (!mode)
        return false;
    if (select)
        device->pCurrentMode = mode;
    return true;
}

// Matches the driver by its description but the device by its name. If the driver is unknown, the
// device is still searched for in the driver selected before and may become its default, yet the
// result is then false.
bool CDeviceEnum::SelectByName(const char* driverName, const char* deviceName)
{
    if (!driverName || !deviceName)
        return false;
    bool driverFound = false;
    for (auto& driver : m_drivers) {
        if (std::strcmp(driver->description, driverName) == 0) {
            m_pSelected = driver.get();
            driverFound = true;
            break;
        }
    }
    if (!m_pSelected)
        return false;
    for (auto& device : m_pSelected->devices) {
        if (std::strcmp(device->name, deviceName) == 0) {
            m_pSelected->pDefaultDevice = device.get();
            return driverFound;
        }
    }
    return false;
}

// Either output may be null. The others are written even when the result is false, so they can
// come back as null pointers.
bool CDeviceEnum::GetSelection(D3DDriverInfo** driver, D3DDeviceInfo** device) const
{
    D3DDriverInfo* d = m_pSelected;
    D3DDeviceInfo* dev = d ? d->pDefaultDevice : nullptr;
    if (driver)
        *driver = d;
    if (device)
        *device = dev;
    return d && dev;
}

// A device without a mode at the desktop's depth is kept full screen whatever was asked for.
void CDeviceEnum::SetWindowed(bool windowed)
{
    RefreshDesktopModes();
    if (m_pSelected && m_pSelected->pDefaultDevice) {
        D3DDeviceInfo* device = m_pSelected->pDefaultDevice;
        device->bWindowed = device->bDesktopCompatible ? windowed : false;
    }
}

// ---- Framework ---------------------------------------------------------------------------------

CRenderFramework::CRenderFramework(HWND window)
    : m_hWnd(window), m_pLights(std::make_unique<CHandleTableOf<CLightHolder>>(10))
{
}

CRenderFramework::~CRenderFramework() { DestroyObjects(); }

// Creates the objects in the order they depend on each other, each step running only if those
// before it succeeded. Without a device GUID only DirectDraw and the surfaces are made. On failure
// m_hrLast keeps the reason and the objects made so far are released.
bool CRenderFramework::Initialize(HWND window, GUID* driverGuid, GUID* deviceGuid, DDSURFACEDESC2* mode, DWORD flags,
                                  int viewX, int viewY, int viewWidth, int viewHeight)
{
    m_hrLast = 0;
    if (!window || ((flags & kFwFullScreen) && !mode)) {
        m_hrLast = E_INVALIDARG;
        return false;
    }
    m_hWnd = window;
    m_bFullScreen = (flags & kFwFullScreen) != 0;
    HRESULT hr = CreateDirectDraw(driverGuid, flags);
    // Goes before the buffers and the Z-buffer, because it finds the memory type and depth format
    // that CreateZBuffer uses.
    if (SUCCEEDED(hr) && deviceGuid)
        hr = CreateDirect3D(deviceGuid);
    if (SUCCEEDED(hr))
        hr = m_bFullScreen ? CreateFullScreenBuffers(mode, flags) : CreateWindowedBuffers(flags);
    if (SUCCEEDED(hr)) {
        m_pRenderTarget = (flags & kFwBackBuffer) && m_pBack ? m_pBack : m_pFront;
        // The render target is a second pointer to the front or back surface, so it takes a
        // reference of its own; DestroyObjects releases both.
        m_pRenderTarget->AddRef();
    }
    if (SUCCEEDED(hr) && deviceGuid) {
        // The Z-buffer is attached to the target before the device is created on it, since the
        // device picks it up from there.
        if (flags & kFwZBuffer)
            hr = CreateZBuffer(deviceGuid);
        if (SUCCEEDED(hr))
            hr = CreateDevice(deviceGuid);
        if (SUCCEEDED(hr))
            hr = CreateViewport(viewX, viewY, viewWidth, viewHeight);
    }
    if (FAILED(hr)) {
        m_hrLast = hr;
        DestroyObjects();
        return false;
    }
    FindPixelLayout();
    return true;
}

// Gets the IDirectDraw4 interface and claims the window. m_bFullScreen must already be set, as it
// decides between exclusive and normal cooperation.
HRESULT CRenderFramework::CreateDirectDraw(GUID* driverGuid, DWORD flags)
{
    IDirectDraw* first = nullptr;
    if (FAILED(DirectDrawCreate(driverGuid, &first, nullptr)))
        return kFwNoDirectDraw;
    HRESULT hr = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&m_pDD));
    first->Release();
    if (FAILED(hr))
        return kFwNoDirectDraw;
    DWORD level = m_bFullScreen ? (DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_EXCLUSIVE) : DDSCL_NORMAL;
    // With this flag DirectDraw keeps the floating-point unit set up for Direct3D, in single
    // precision, instead of switching it around calls.
    if (!(flags & kFwNoFpuSetup))
        level |= DDSCL_FPUSETUP;
    if (FAILED(m_pDD->SetCooperativeLevel(m_hWnd, level)))
        return kFwNoCooperativeLevel;
    return S_OK;
}

// Finds the requested device, notes its description and chooses a depth format. A device that
// offers no suitable format fails here, even if kFwZBuffer was not given.
HRESULT CRenderFramework::CreateDirect3D(GUID* deviceGuid)
{
    if (FAILED(m_pDD->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&m_pD3D))))
        return kFwNoDirect3D;
    D3DFINDDEVICESEARCH search{};
    search.dwSize = sizeof(search);
    search.dwFlags = D3DFDS_GUID;
    search.guid = *deviceGuid;
    D3DFINDDEVICERESULT result{};
    result.dwSize = sizeof(result);
    if (FAILED(m_pD3D->FindDevice(&search, &result)))
        return kFwNoDirect3D;
    // A colour model other than 0 marks a hardware device, whose Z-buffer belongs in video memory;
    // a software device needs it in system memory.
    if (result.ddHwDesc.dcmColorModel) {
        m_dwDeviceMemType = DDSCAPS_VIDEOMEMORY;
        m_deviceDesc = result.ddHwDesc;
    } else {
        m_dwDeviceMemType = DDSCAPS_SYSTEMMEMORY;
        m_deviceDesc = result.ddSwDesc;
    }
    struct ZSearch {
        DDPIXELFORMAT found{};
        bool any = false;
        bool stencil = false;
    } z;
    // Stencil formats count only when a stencil buffer was asked for, which the display never does.
    m_pD3D->EnumZBufferFormats(
        *deviceGuid,
        [](DDPIXELFORMAT* f, void* context) -> HRESULT {
            auto* s = static_cast<ZSearch*>(context);
            // Each accepted format overwrites the one before, and 16 bits ends the search. Offers
            // of 24, 16, 32 give 16, while 24, 32 give 32.
            if (f->dwFlags == DDPF_ZBUFFER || (s->stencil && f->dwFlags == (DDPF_ZBUFFER | DDPF_STENCILBUFFER))) {
                s->found = *f;
                s->any = true;
                if (f->dwZBufferBitDepth == 16)
                    return D3DENUMRET_CANCEL;
            }
            return D3DENUMRET_OK;
        },
        &z);
    if (!z.any)
        return kFwNoZBuffer;
    m_zFormat = z.found;
    return S_OK;
}

// Switches the display mode, then creates the primary surface, with one back buffer in a flip
// chain if asked for. `mode` must not be null, which Initialize checks.
HRESULT CRenderFramework::CreateFullScreenBuffers(DDSURFACEDESC2* mode, DWORD flags)
{
    m_nRenderWidth = static_cast<int>(mode->dwWidth);
    m_nRenderHeight = static_cast<int>(mode->dwHeight);
    m_rcScreen = {0, 0, m_nRenderWidth, m_nRenderHeight};
    m_rcViewport = m_rcScreen;
    DWORD bpp = mode->ddpfPixelFormat.dwRGBBitCount;
    // The size 320 x 200 at 8 bits exists in two forms, and this flag asks for the standard VGA
    // one.
    DWORD vgaFlag = (m_nRenderWidth == 320 && m_nRenderHeight == 200 && bpp == 8) ? DDSDM_STANDARDVGAMODE : 0;
    // Comes before the surface is created, because a primary surface takes its size and format
    // from the current display mode.
    if (FAILED(m_pDD->SetDisplayMode(mode->dwWidth, mode->dwHeight, bpp, mode->dwRefreshRate, vgaFlag)))
        return kFwBadDisplayMode;
    DDSURFACEDESC2 desc;
    PrepareSurfaceDesc(&desc, DDSD_CAPS, DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE);
    if (flags & kFwBackBuffer) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.dwBackBufferCount = 1;
    }
    HRESULT hr = m_pDD->CreateSurface(&desc, &m_pFront, nullptr);
    // Running out of video memory is passed on as it is, so that a caller can tell it from the
    // general failure.
    if (FAILED(hr))
        return hr == DDERR_OUTOFVIDEOMEMORY ? hr : kFwNoPrimary;
    if (flags & kFwBackBuffer) {
        DDSCAPS2 caps{DDSCAPS_BACKBUFFER, 0, 0, 0};
        // The back buffer was created along with the primary surface, so it is fetched rather than
        // made. The call adds a reference, which m_pBack owns.
        if (FAILED(m_pFront->GetAttachedSurface(&caps, &m_pBack)))
            return kFwNoBackBuffer;
    }
    return S_OK;
}

// Uses the desktop's own primary surface, limited to the window by a clipper, and an ordinary
// off-screen surface as back buffer. ShowFrame copies from one to the other, as there is no flip
// chain here.
HRESULT CRenderFramework::CreateWindowedBuffers(DWORD flags)
{
    RECT client{0, 0, 800, 600};
    if (CWnd* wnd = CWnd::FromHandle(m_hWnd)) {
        RECT r{};
        wnd->GetClientRect(&r);
        // An empty client area, as in a minimised window, would give surfaces of size 0, so 800 x
        // 600 stays in force.
        if (r.right > r.left && r.bottom > r.top)
            client = r;
    }
    m_rcViewport = client;
    // These are client coordinates starting at 0, 0; Move puts in the window's place on the
    // screen.
    m_rcScreen = client;
    m_nRenderWidth = client.right - client.left;
    m_nRenderHeight = client.bottom - client.top;
    DDSURFACEDESC2 desc;
    PrepareSurfaceDesc(&desc, DDSD_CAPS,
                       (flags & kFwBackBuffer) ? DDSCAPS_PRIMARYSURFACE : DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE);
    HRESULT hr = m_pDD->CreateSurface(&desc, &m_pFront, nullptr);
    if (FAILED(hr))
        return hr == DDERR_OUTOFVIDEOMEMORY ? hr : kFwNoPrimary;
    IDirectDrawClipper* clipper = nullptr;
    if (FAILED(m_pDD->CreateClipper(0, &clipper, nullptr)))
        return kFwNoClipper;
    clipper->SetHWnd(0, m_hWnd);
    hr = m_pFront->SetClipper(clipper);
    // The surface holds its own reference to the clipper once it is set, so ours is given up
    // whether or not that worked.
    clipper->Release();
    if (FAILED(hr))
        return kFwNoClipper;
    if (flags & kFwBackBuffer) {
        PrepareSurfaceDesc(&desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
        desc.dwWidth = static_cast<DWORD>(m_nRenderWidth);
        desc.dwHeight = static_cast<DWORD>(m_nRenderHeight);
        hr = m_pDD->CreateSurface(&desc, &m_pBack, nullptr);
        if (FAILED(hr))
            return hr == DDERR_OUTOFVIDEOMEMORY ? hr : kFwNoBackBuffer;
    }
    return S_OK;
}

// Creates a depth surface of the render size and attaches it to m_pRenderTarget, so both the size
// and the target must be set beforehand. The GUID is not used, which lets ChangeRenderTarget pass
// null.
HRESULT CRenderFramework::CreateZBuffer(GUID*)
{
    // Such hardware removes hidden surfaces without a Z-buffer; m_pZBuffer then stays null
    // although the step succeeds.
    if (m_deviceDesc.dpcTriCaps.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR)
        return S_OK;
    DDSURFACEDESC2 desc;
    PrepareSurfaceDesc(&desc, DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT,
                       m_dwDeviceMemType | DDSCAPS_ZBUFFER);
    desc.dwWidth = static_cast<DWORD>(m_nRenderWidth);
    desc.dwHeight = static_cast<DWORD>(m_nRenderHeight);
    desc.ddpfPixelFormat = m_zFormat;
    HRESULT hr = m_pDD->CreateSurface(&desc, &m_pZBuffer, nullptr);
    if (FAILED(hr))
        return hr == DDERR_OUTOFVIDEOMEMORY ? hr : kFwNoZBuffer;
    if (FAILED(m_pRenderTarget->AddAttachedSurface(m_pZBuffer)))
        return kFwNoZBuffer;
    return S_OK;
}

HRESULT CRenderFramework::CreateDevice(GUID* deviceGuid)
{
    DDSURFACEDESC2 mode{};
    mode.dwSize = kDdSurfaceDescSize;
    // Palette modes of 8 bits or fewer are refused before Direct3D is asked for a device.
    if (FAILED(m_pDD->GetDisplayMode(&mode)) || mode.ddpfPixelFormat.dwRGBBitCount <= 8)
        return kFwLowDisplayDepth;
    if (FAILED(m_pD3D->CreateDevice(*deviceGuid, m_pRenderTarget, &m_pDevice, nullptr)))
        return kFwNo3DDevice;
    return S_OK;
}

// The viewport has to be added to the device before its rectangle can be set and before it can be
// made current.
HRESULT CRenderFramework::CreateViewport(int x, int y, int width, int height)
{
    if (FAILED(m_pD3D->CreateViewport(&m_pViewport, nullptr)) || FAILED(m_pDevice->AddViewport(m_pViewport)))
        return kFwNoViewport;
    return SetViewportRect(x, y, width, height) == 0 && SUCCEEDED(m_pDevice->SetCurrentViewport(m_pViewport))
               ? S_OK
               : kFwNoViewport;
}

HRESULT CRenderFramework::SetViewportRect(int x, int y, int width, int height)
{
    if (!m_pViewport)
        return kFwNoViewport;
    D3DVIEWPORT2 vp;
    InitViewport(&vp, static_cast<DWORD>(x), static_cast<DWORD>(y), static_cast<DWORD>(width),
                 static_cast<DWORD>(height));
    return FAILED(m_pViewport->SetViewport2(&vp)) ? kFwNoViewport : 0;
}

// Works out how 8-bit colour parts fit into a pixel, in the order blue, green, red. The shift is
// the number of zero bits below a mask, and the dropped count is how many low bits of the part are
// lost.
void CRenderFramework::FindPixelLayout()
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDescSize;
    if (!m_pRenderTarget || FAILED(m_pRenderTarget->GetSurfaceDesc(&desc)))
        return;
    const DWORD masks[3] = {desc.ddpfPixelFormat.dwBBitMask, desc.ddpfPixelFormat.dwGBitMask,
                            desc.ddpfPixelFormat.dwRBitMask};
    for (int i = 0; i < 3; ++i) {
        DWORD m = masks[i];
        int shift = 0;
        while (m && !(m & 1)) {
            m >>= 1;
            ++shift;
        }
        m_anShift[i] = shift;
        // A green mask of 0x07E0 gives shift 5 and 0x3F, so 2 bits are dropped and the format is
        // 565; 0x03E0 gives shift 5 and 0x1F, so 3 are dropped and it is 555.
        m_anDropped[i] = m == 0x1F ? 3 : 2;
    }
    if (m_anDropped[1] == 3)
        g_nPixelFormat = 555;
    else if (m_anDropped[1] == 2)
        g_nPixelFormat = 565;
    m_bLayoutFound = true;
}

// Brings the back buffer to the screen: by a flip in full screen, by a copy in a window. False
// means that this call showed nothing, including the case of restored surfaces, whose contents are
// lost and must be drawn again.
bool CRenderFramework::ShowFrame()
{
    if (!m_pFront)
        return false;
    // Without a back buffer the drawing goes straight to the front surface, so there is nothing to
    // show and only a loss to repair.
    if (!m_pBack) {
        if (m_pFront->IsLost() == DDERR_SURFACELOST)
            RestoreSurfaces();
        return false;
    }
    if (m_bFullScreen) {
        HRESULT hr = m_pFront->Flip(nullptr, DDFLIP_WAIT);
        if (hr == DDERR_SURFACELOST) {
            RestoreSurfaces();
            return false;
        }
        // The listed errors count as not shown; any other result, success included, counts as
        // shown.
        switch (hr) {
        case DDERR_UNSUPPORTED:
        case DDERR_GENERIC:
        case DDERR_INVALIDPARAMS:
        case DDERR_INVALIDOBJECT:
        case DDERR_NOFLIPHW:
        case DDERR_SURFACEBUSY:
        case DDERR_WASSTILLDRAWING:
        case DDERR_NOTFLIPPABLE:
            return false;
        default:
            return true;
        }
    }
    // A null source rectangle means the whole back buffer, which is stretched if m_rcScreen has
    // another size.
    HRESULT hr = m_pFront->Blt(&m_rcScreen, m_pBack, nullptr, DDBLT_WAIT, nullptr);
    if (SUCCEEDED(hr))
        return true;
    if (hr == DDERR_SURFACELOST)
        RestoreSurfaces();
    return false;
}

// Gives lost surfaces their memory back but not their picture. Null pointers are skipped, so it
// also works with a partly built set.
void CRenderFramework::RestoreSurfaces()
{
    for (IDirectDrawSurface4* s : {m_pFront, m_pBack, m_pZBuffer})
        if (s && s->IsLost() == DDERR_SURFACELOST)
            s->Restore();
}

// Takes the new top-left corner of the picture in screen coordinates. Full screen has no position
// to follow.
void CRenderFramework::Move(int x, int y)
{
    if (m_bFullScreen)
        return;
    m_rcScreen = {x, y, x + m_nRenderWidth, y + m_nRenderHeight};
    // With no back buffer the drawing lands on the screen itself, so the viewport rectangle moves
    // along.
    if (!m_pBack)
        m_rcViewport = m_rcScreen;
}

// Gives direct access to 16-bit pixels until UnlockSurface is called. The pitch is in bytes, not
// pixels, and may be larger than the row. On false the outputs are left unwritten.
bool CRenderFramework::LockSurface(IDirectDrawSurface4* surface, WORD** pixels, int* pitch)
{
    if (!surface)
        return false;
    // A surface that stays lost or busy gives up after a few tries, so the
    // frame is skipped instead of the game hanging here.
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
        DDSURFACEDESC2 desc{};
        desc.dwSize = kDdSurfaceDescSize;
        HRESULT hr = surface->Lock(nullptr, &desc, 0, nullptr);
        if (SUCCEEDED(hr)) {
            *pixels = static_cast<WORD*>(desc.lpSurface);
            *pitch = desc.lPitch;
            return true;
        }
        if (hr == DDERR_SURFACELOST) {
            RestoreSurfaces();
            // The surface may be one that the framework does not hold, which RestoreSurfaces would
            // miss.
            surface->Restore();
        }
    }
    return false;
}

bool CRenderFramework::UnlockSurface(IDirectDrawSurface4* surface)
{
    return surface && SUCCEEDED(surface->Unlock(nullptr));
}

// Releases in reverse order of dependence and nulls each pointer, so a half-built or already
// emptied framework is accepted. True means that neither the device nor DirectDraw had references
// left elsewhere.
bool CRenderFramework::DestroyObjects()
{
    if (m_pViewport) {
        if (m_pDevice)
            m_pDevice->DeleteViewport(m_pViewport);
        m_pViewport->Release();
        m_pViewport = nullptr;
    }
    // The old light table goes while the device still exists, and an empty one takes its place so
    // that m_pLights is never null.
    m_pLights = std::make_unique<CHandleTableOf<CLightHolder>>(10);
    DWORD deviceRefs = ReleaseHeld(m_pDevice);
    ReleaseHeld(m_pBack);
    ReleaseHeld(m_pRenderTarget);
    ReleaseHeld(m_pZBuffer);
    ReleaseHeld(m_pFront);
    ReleaseHeld(m_pD3D);
    // Leaves exclusive mode while the interface is still there to do it.
    if (m_pDD)
        m_pDD->SetCooperativeLevel(m_hWnd, DDSCL_NORMAL);
    DWORD ddRefs = ReleaseHeld(m_pDD);
    return deviceRefs == 0 && ddRefs == 0;
}

// Points the device at another surface and takes over its size. The framework adds its own
// reference, so the caller keeps the one it has.
bool CRenderFramework::ChangeRenderTarget(IDirectDrawSurface4* surface)
{
    if (!surface || !m_pDevice)
        return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDescSize;
    if (FAILED(surface->GetSurfaceDesc(&desc)))
        return false;
    m_nRenderWidth = static_cast<int>(desc.dwWidth);
    m_nRenderHeight = static_cast<int>(desc.dwHeight);
    if (m_pZBuffer) {
        // A Z-buffer must match its target in size, so the old one is detached and a new one is
        // made from the width and height just stored.
        m_pRenderTarget->DeleteAttachedSurface(0, m_pZBuffer);
        m_pZBuffer->Release();
        m_pZBuffer = nullptr;
        m_pRenderTarget->Release();
        surface->AddRef();
        // Set before CreateZBuffer, which attaches the new buffer to m_pRenderTarget.
        m_pRenderTarget = surface;
        if (FAILED(CreateZBuffer(nullptr)))
            return false;
    } else {
        m_pRenderTarget->Release();
        surface->AddRef();
        m_pRenderTarget = surface;
    }
    return SUCCEEDED(m_pDevice->SetRenderTarget(surface, 0));
}

bool CRenderFramework::FlipToGdi(bool)
{
    // The picture stays in the game window; there is no separate GDI surface to flip to.
    return m_bFullScreen;
}
