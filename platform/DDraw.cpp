// DirectDraw over memory: the machine's drivers and modes (injectable), 16-bit
// surfaces with locks, device contexts, fills, copies and flips. The primary
// shows what is flipped or blitted onto it through the game window.
#include "platform/DDraw.h"

#include "platform/Backend.h"
#include "platform/DDrawSurface.h"
#include "platform/Raster.h"
#include "platform/Gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>

// QueryInterface compares whole GUIDs, so a single wrong byte here turns a supported interface
// into E_NOINTERFACE.
const GUID IID_IDirectDraw4 = {0x9c59509a, 0x39bd, 0x11d1, {0x8c, 0x4a, 0x00, 0xc0, 0x4f, 0xd9, 0x30, 0xc5}};
const GUID IID_IDirect3D3 = {0xbb223240, 0xe72b, 0x11d0, {0xa9, 0xb4, 0x00, 0xaa, 0x00, 0xc0, 0x99, 0x3e}};
const GUID IID_IDirect3DTexture2 = {0x93281502, 0x8cf8, 0x11d0, {0x89, 0xab, 0x00, 0xa0, 0xc9, 0x05, 0x41, 0x29}};
const GUID IID_IDirect3DRGBDevice = {0xa4665c60, 0x2673, 0x11cf, {0xa3, 0x1a, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};
const GUID IID_IDirect3DHALDevice = {0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
const GUID IID_IDirect3DRefDevice = {0x50936643, 0x13e9, 0x11d1, {0x89, 0xaa, 0x00, 0xa0, 0xc9, 0x05, 0x41, 0x29}};
const GUID IID_IDirect3DNullDevice = {0x8767df22, 0xbacc, 0x11d1, {0x89, 0x69, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};

namespace platform::ddraw {
namespace {

// Largest surface side the stand-in makes.
constexpr int kMaxSide = 4096;
// What a new texture holds before anything is written: opaque magenta in 1-5-5-5.
constexpr uint16_t kStaleTexel = 0xFC1F;

// One instance serves the whole process: every DirectDraw object and surface shares the machine,
// the injected lock failures and the counters.
struct State {
    Machine machine = DefaultMachine();
    int widePitch = -1;  // -1: not yet read from the environment
    int failLocks = 0;
    HRESULT failError = DD_OK;
    int presents = 0;
    std::function<void(const char*)> recorder;
    // Not owned. The Surface constructor adds each object and its destructor removes it, so the
    // list includes back buffers as well as surfaces handed to the client.
    std::vector<Surface*> surfaces;
};

// The state is built on the first call, so it is ready even when that call comes from another
// static initializer.
State& S()
{
    static State state;
    return state;
}

// Gives the forced row size in bytes, or 0 for none. The environment is read at the first call and
// remembered; SetWidePitch overrides it, and ResetMachine puts back -1 so that the variable is
// read again. Text that is not a number counts as 0.
int WidePitch()
{
    State& s = S();
    if (s.widePitch < 0) {
        const char* env = std::getenv("BRAMWOLD_SURFACE_PITCH");
        s.widePitch = env ? std::max(0, std::atoi(env)) : 0;
    }
    return s.widePitch;
}

// Chooses the bytes per row of a new surface. The natural pitch is two bytes per pixel rounded up
// to a multiple of 8: width 5 needs 10 bytes and gets 16. A wide pitch applies only to surfaces
// 800 pixels across and only if it covers the row, so clients that assume pitch == width * 2 can
// be caught; 1601 becomes 1602 because pixels are two bytes.
int PitchFor(int width)
{
    int natural = ((width * 2) + 7) & ~7;
    int wide = WidePitch();
    if (width == 800 && wide >= natural)
        return (wide + 1) & ~1;
    return natural;
}

DDPIXELFORMAT RgbFormat(DWORD flags, DWORD bits, DWORD r, DWORD g, DWORD b, DWORD a)
{
    DDPIXELFORMAT f{};
    f.dwSize = kDdPixelFormatSize;
    f.dwFlags = flags;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    f.dwRGBAlphaBitMask = a;
    return f;
}

// Describes a display mode, not a surface: 24-bit and 32-bit modes are reported this way although
// CreateSurface makes 16-bit surfaces only. Depths other than 16, 24 and 32 are reported as
// palette modes, which have no channel masks.
DDPIXELFORMAT ModeFormat(int bpp)
{
    switch (bpp) {
    case 32:
        return RgbFormat(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF, 0);
    case 24:
        return RgbFormat(DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    case 16:
        return Format565();
    default:
        return RgbFormat(DDPF_RGB | 0x20 /* palette indexed */, static_cast<DWORD>(bpp), 0, 0, 0, 0);
    }
}

// Extracts the channel selected by mask and widens it to 0..255. An absent channel, with a zero
// mask, gives 0, and that test must come first because __builtin_ctz is undefined for 0.
inline int Channel8(uint16_t v, DWORD mask)
{
    if (!mask)
        return 0;
    int shift = __builtin_ctz(mask);
    int bits = __builtin_popcount(mask);
    int value = static_cast<int>((v & mask) >> shift);
    if (bits >= 8)
        return value >> (bits - 8);
    // Replicate the top bits so full intensity stays 255.
    int out = value << (8 - bits);
    // Each pass adds another copy of the bits further right until all eight are filled. Five-bit
    // 16 gives 128 | 4 = 132, five-bit 31 gives 248 | 7 = 255, and a one-bit alpha of 1 fills up
    // to 255 in seven passes.
    for (int filled = bits; filled < 8; filled += bits)
        out |= value << (8 - bits) >> filled;
    return out & 0xFF;
}

}  // namespace

// ---- The machine -------------------------------------------------------------------------

DDPIXELFORMAT Format565() { return RgbFormat(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F, 0); }
DDPIXELFORMAT Format1555() { return RgbFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x7C00, 0x03E0, 0x001F, 0x8000); }
DDPIXELFORMAT Format4444() { return RgbFormat(DDPF_RGB | DDPF_ALPHAPIXELS, 16, 0x0F00, 0x00F0, 0x000F, 0xF000); }
DDPIXELFORMAT FormatZ16()
{
    DDPIXELFORMAT f{};
    f.dwSize = kDdPixelFormatSize;
    f.dwFlags = DDPF_ZBUFFER;
    f.dwZBufferBitDepth = 16;
    f.dwZBitMask = 0xFFFF;
    return f;
}

// Builds the machine in force until SetMachine replaces it: one display driver with two 3-D
// devices, six modes, three texture formats and one depth format.
Machine DefaultMachine()
{
    Machine m;
    MachineDriver primary;
    // A driver without a GUID is the one DirectDrawCreate picks for a null GUID, and the
    // enumerations report it with a null GUID pointer.
    primary.hasGuid = false;
    primary.guid = {};
    primary.description = "Primary Display Driver";
    primary.name = "display";
    primary.caps2 = DDCAPS2_CANRENDERWINDOWED;
    primary.hasDirect3D = true;
    primary.modes = {{640, 480, 16}, {800, 600, 16}, {1024, 768, 16}, {640, 480, 32}, {800, 600, 32},
                     {1024, 768, 32}};
    MachineDevice software{IID_IDirect3DRGBDevice, "RGB Emulation", "Software renderer", 0, D3DCOLOR_RGB,
                        DDBD_16 | DDBD_24 | DDBD_32, D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 |
                                                         D3DPTEXTURECAPS_ALPHA,
                        D3DPRASTERCAPS_ZTEST};
    // The two devices fill the neighbouring colour-model entries in opposite ways: RGB then 0
    // here, 0 then RGB for the software device.
    MachineDevice hardware{IID_IDirect3DHALDevice, "Direct3D HAL", "Memory rasterizer", D3DCOLOR_RGB, 0,
                        DDBD_16 | DDBD_32, D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA,
                        D3DPRASTERCAPS_ZTEST};
    primary.devices = {software, hardware};
    m.drivers.push_back(primary);
    // Used by CurrentMode as the depth of the desktop until a client sets a display mode.
    m.desktopDepth = 32;
    m.textureFormats = {Format1555(), Format565(), Format4444()};
    m.zFormats = {FormatZ16()};
    return m;
}

// Existing DirectDraw objects keep only a driver index, so from here on they look themselves up in
// the new list; an index past its end makes Driver() return null.
void SetMachine(const Machine& machine) { S().machine = machine; }
// Restores the machine, the pitch and the lock failures. The recorder, the present count and the
// list of live surfaces stay as they are.
void ResetMachine()
{
    State& s = S();
    s.machine = DefaultMachine();
    s.widePitch = -1;
    s.failLocks = 0;
    s.failError = DD_OK;
}
const Machine& CurrentMachine() { return S().machine; }
// Affects surfaces created afterwards, since the constructor works out the pitch. A value of 0 or
// below turns the override off without consulting the environment again.
void SetWidePitch(int pitchBytes) { S().widePitch = std::max(0, pitchBytes); }
// The count is shared by all surfaces and goes down by one for each Lock that reaches the check; a
// negative count arms nothing.
void FailNextLocks(int count, HRESULT error)
{
    S().failLocks = std::max(0, count);
    S().failError = error;
}
// Reaches every live surface, whichever DirectDraw object made it. Locks, copies and flips then
// return DDERR_SURFACELOST until Restore is called.
void LoseAllSurfaces()
{
    for (Surface* surface : S().surfaces)
        surface->MarkLost();
}
int PresentCount() { return S().presents; }
void SetCallRecorder(std::function<void(const char*)> recorder) { S().recorder = std::move(recorder); }
// Surface methods report their name before they check arguments or state, so a recorder sees
// failed calls too.
void Record(const char* call)
{
    if (S().recorder)
        S().recorder(call);
}
int LiveSurfaceCount() { return static_cast<int>(S().surfaces.size()); }

// Direct access to a surface's memory without a Lock. Queued triangles are flushed first so that
// the pixels are up to date. The three size pointers may be null. The address belongs to the
// buffer rather than to the surface: after a Flip it is the other surface's memory.
uint16_t* SurfacePixels(IDirectDrawSurface4* surface, int* pitchBytes, int* width, int* height)
{
    raster::Flush();
    Surface* s = AsSurface(surface);
    if (!s)
        return nullptr;
    if (pitchBytes)
        *pitchBytes = s->Pitch();
    if (width)
        *width = s->Width();
    if (height)
        *height = s->Height();
    return s->Pixels();
}

// ---- Texture interface of a surface ---------------------------------------------------------

class Texture2 final : public IDirect3DTexture2 {
public:
    explicit Texture2(Surface* surface) : m_pSurface(surface) {}
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    DWORD AddRef() override
    {
        // Each texture reference also holds the surface, so the surface lives as long as anyone
        // uses its texture, even after the client has released the surface itself.
        m_pSurface->AddRef();
        return ++m_nRefs;
    }
    DWORD Release() override
    {
        // The count is saved before the surface is released: that release may be the last one, and
        // the Surface destructor then deletes this object, so no member may be touched afterwards.
        DWORD left = --m_nRefs;
        m_pSurface->Release();
        return left;
    }
    Surface* m_pSurface;
    // At zero the object is not deleted. It stays with its surface, and the next QueryInterface
    // hands out the same one.
    unsigned m_nRefs = 0;
};

// Valid only for textures made by Surface::QueryInterface, since the cast is unchecked. No
// reference is added for the caller.
Surface* TextureSurface(IDirect3DTexture2* texture)
{
    return texture ? static_cast<Texture2*>(texture)->m_pSurface : nullptr;
}

Surface* AsSurface(IDirectDrawSurface4* surface) { return static_cast<Surface*>(surface); }

// ---- Surfaces --------------------------------------------------------------------------------

Surface::Surface(int width, int height, DWORD caps, const DDPIXELFORMAT& format)
    : m_nWidth(width), m_nHeight(height), m_nPitch(PitchFor(width)), m_dwCaps(caps), m_format(format),
      m_pixels(static_cast<size_t>(m_nPitch / 2) * static_cast<size_t>(height), 0)
{
    // Texture memory comes back from the driver as it was left: not cleared.
    if (caps & DDSCAPS_TEXTURE)
        std::fill(m_pixels.begin(), m_pixels.end(), kStaleTexel);
    // From here on the surface can be reached by LoseAllSurfaces and RestoreAllSurfaces.
    S().surfaces.push_back(this);
}

Surface::~Surface()
{
    // Queued triangles may still read from or draw to this memory, so they are finished before
    // anything is freed. Settle follows because the display side may have been given this same
    // buffer.
    raster::Flush();
    Settle();
    auto& list = S().surfaces;
    // Must happen here, or LoseAllSurfaces and RestoreAllSurfaces would call into a destroyed
    // object.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    if (m_hOwnDC)
        platform::DeleteSurfaceDC(m_hOwnDC);
    if (m_pBack)
        m_pBack->Release();
    if (m_pZ)
        m_pZ->Release();
    if (m_pClipper)
        m_pClipper->Release();
    // Deleted directly, not released: every outstanding texture reference also counts on the
    // surface, so none is left when the surface goes.
    delete m_pTexture;
}

DWORD Surface::Release()
{
    DWORD left = --m_nRefs;
    if (left == 0)
        delete this;
    return left;
}

// Only surfaces created with DDSCAPS_TEXTURE offer the texture interface; other requests leave
// null in out. The Texture2 is made at the first request and reused later.
HRESULT Surface::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (iid == IID_IDirect3DTexture2 && (m_dwCaps & DDSCAPS_TEXTURE)) {
        if (!m_pTexture)
            m_pTexture = new Texture2(this);
        m_pTexture->AddRef();
        *out = static_cast<IDirect3DTexture2*>(m_pTexture);
        return DD_OK;
    }
    return E_NOINTERFACE;
}

// Accepts a single depth buffer and keeps a reference to it. A surface of another kind and a
// second depth buffer both give DDERR_UNSUPPORTED; the old one has to be detached first.
HRESULT Surface::AddAttachedSurface(IDirectDrawSurface4* surface)
{
    Surface* other = AsSurface(surface);
    if (!other || other == this)
        return DDERR_INVALIDPARAMS;
    if (!(other->m_dwCaps & DDSCAPS_ZBUFFER) || m_pZ)
        return DDERR_UNSUPPORTED;
    other->AddRef();
    m_pZ = other;
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface4* surface)
{
    Surface* other = AsSurface(surface);
    if (other && other == m_pZ) {
        // Cleared before the release, so m_pZ does not point at the depth buffer while its
        // destructor may be running.
        m_pZ = nullptr;
        other->Release();
        return DD_OK;
    }
    return DDERR_NOTFOUND;
}

// The back buffer is looked for before the depth buffer, so a request naming both returns the back
// buffer if there is one. The caller receives its own reference and must release it.
HRESULT Surface::GetAttachedSurface(DDSCAPS2* caps, IDirectDrawSurface4** out)
{
    if (!caps || !out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    Surface* found = nullptr;
    if ((caps->dwCaps & DDSCAPS_BACKBUFFER) && m_pBack)
        found = m_pBack;
    else if ((caps->dwCaps & DDSCAPS_ZBUFFER) && m_pZ)
        found = m_pZ;
    if (!found)
        return DDERR_NOTFOUND;
    found->AddRef();
    *out = found;
    return DD_OK;
}

HRESULT Surface::Blt(RECT* dest, IDirectDrawSurface4* source, RECT* sourceRect, DWORD flags, DDBLTFX* fx)
{
    // The 3-D device's queued triangles land first.
    raster::Flush();
    Record("Blt");
    if (m_bLost)
        return DDERR_SURFACELOST;
    if (Busy())
        return DDERR_SURFACEBUSY;
    // Called before the first write, as this buffer may be the one last handed to the window.
    Settle();
    // A null rectangle means the whole surface.
    RECT d = dest ? *dest : RECT{0, 0, m_nWidth, m_nHeight};
    RECT whole{0, 0, m_nWidth, m_nHeight};
    if (flags & DDBLT_COLORFILL) {
        if (!fx)
            return DDERR_INVALIDPARAMS;
        RECT c;
        // The fill is clipped to the surface; a rectangle entirely outside is a success that
        // changes nothing.
        if (!IntersectRect(&c, &d, &whole))
            return DD_OK;
        // Only the low 16 bits of the fill colour are used, already in the surface's own pixel
        // format.
        auto value = static_cast<uint16_t>(fx->dwFillColor);
        for (int yy = c.top; yy < c.bottom; ++yy)
            std::fill_n(m_pixels.data() + static_cast<size_t>(yy) * (m_nPitch / 2) + c.left, c.right - c.left, value);
        m_bArgbDirty = true;
        return DD_OK;
    }
    Surface* src = AsSurface(source);
    if (!src)
        return DDERR_INVALIDPARAMS;
    if (src->m_bLost)
        return DDERR_SURFACELOST;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, src->m_nWidth, src->m_nHeight};
    int dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return DDERR_INVALIDPARAMS;
    // Nearest scaling; pixels outside either surface are skipped.
    for (int yy = 0; yy < dh; ++yy) {
        // Maps each target row back to a source row, rounding down. Doubling 100 rows to 200 sends
        // rows 0 and 1 to source row 0 and row 199 to source row 99. The product is formed in 64
        // bits so that large rectangles cannot overflow it.
        int ty = d.top + yy, sy = s.top + static_cast<int>(static_cast<long long>(yy) * sh / dh);
        if (ty < 0 || ty >= m_nHeight || sy < 0 || sy >= src->m_nHeight)
            continue;
        uint16_t* out = m_pixels.data() + static_cast<size_t>(ty) * (m_nPitch / 2);
        const uint16_t* in = src->m_pixels.data() + static_cast<size_t>(sy) * (src->m_nPitch / 2);
        for (int xx = 0; xx < dw; ++xx) {
            int tx = d.left + xx, sx = s.left + static_cast<int>(static_cast<long long>(xx) * sw / dw);
            if (tx >= 0 && tx < m_nWidth && sx >= 0 && sx < src->m_nWidth)
                out[tx] = in[sx];
        }
    }
    // The decoded copy no longer matches the pixels; Argb rebuilds it when next asked.
    m_bArgbDirty = true;
    if (IsPrimary())
        Present();
    return DD_OK;
}

// Copies rows one to one, without scaling or a destination rectangle. Both surfaces must be
// neither lost nor busy.
HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, RECT* sourceRect, DWORD)
{
    raster::Flush();
    Record("BltFast");
    Surface* src = AsSurface(source);
    if (!src)
        return DDERR_INVALIDPARAMS;
    if (m_bLost || src->m_bLost)
        return DDERR_SURFACELOST;
    if (Busy() || src->Busy())
        return DDERR_SURFACEBUSY;
    RECT s = sourceRect ? *sourceRect : RECT{0, 0, src->m_nWidth, src->m_nHeight};
    RECT srcWhole{0, 0, src->m_nWidth, src->m_nHeight};
    if (!IntersectRect(&s, &s, &srcWhole))
        return DD_OK;
    int dx = static_cast<int>(x), dy = static_cast<int>(y);
    // Cut to what fits to the right of and below the target point: 32 columns placed at x = 790 on
    // an 800-wide surface become 10. With nothing left to copy the call still succeeds.
    int w = std::min<int>(s.right - s.left, m_nWidth - dx);
    int h = std::min<int>(s.bottom - s.top, m_nHeight - dy);
    if (dx < 0 || dy < 0 || w <= 0 || h <= 0)
        return DD_OK;
    Settle();
    for (int row = 0; row < h; ++row) {
        // Both pitches are halved because m_pixels is indexed in 16-bit units, while memcpy wants
        // its length in bytes. The two pitches can differ, hence a copy per row.
        std::memcpy(m_pixels.data() + static_cast<size_t>(dy + row) * (m_nPitch / 2) + dx,
                    src->m_pixels.data() + static_cast<size_t>(s.top + row) * (src->m_nPitch / 2) + s.left,
                    static_cast<size_t>(w) * 2);
    }
    m_bArgbDirty = true;
    if (IsPrimary())
        Present();
    return DD_OK;
}

// Works only on a primary with a back buffer. Both must be idle, since swapping the vectors moves
// their storage, and a pointer from a Lock or a device context would end up in the other surface.
HRESULT Surface::Flip(IDirectDrawSurface4*, DWORD)
{
    raster::Flush();
    Record("Flip");
    if (!IsPrimary() || !m_pBack)
        return DDERR_NOTFLIPPABLE;
    if (m_bLost || m_pBack->m_bLost)
        return DDERR_SURFACELOST;
    if (Busy() || m_pBack->Busy())
        return DDERR_SURFACEBUSY;
    // The buffers trade places, as the hardware's flip does.
    std::swap(m_pixels, m_pBack->m_pixels);
    // Comes after the swap, so m_pixels is now the picture that was drawn in the back buffer.
    Present();
    return DD_OK;
}

// Shows this surface in the game window, cut to at most 800 by 600.
void Surface::Present()
{
    ++S().presents;
    raster::Rest();
    int w = std::min(m_nWidth, 800), h = std::min(m_nHeight, 600);
    // Kept between calls so that its memory is reused for each frame.
    static std::vector<uint16_t> composed;
    // When window pictures were composed over the frame, the composed copy is shown, with tightly
    // packed rows of w * 2 bytes. Otherwise the surface's own memory is handed over with its own
    // pitch.
    if (platform::ComposeWindowPictures(m_pixels.data(), m_nPitch, w, h, &composed))
        platform::Present565(composed.data(), w * 2, w, h);
    else
        platform::PresentKept565(m_pixels.data(), m_nPitch, w, h);
}

// The counterpart of PresentKept565, given the same buffer address. Blt, BltFast, GetDC, Lock and
// the destructor call it before the pixels are written or freed; a new method that writes pixels
// must do so as well.
void Surface::Settle() { platform::SettlePresented(m_pixels.data()); }

// One context may be out at a time, and not while the surface is locked. Drawing goes straight
// into m_pixels.
HRESULT Surface::GetDC(HDC* dc)
{
    raster::Flush();
    Record("GetDC");
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (m_bLost)
        return DDERR_SURFACELOST;
    if (m_hDC)
        return DDERR_DCALREADYCREATED;
    if (m_bLocked)
        return DDERR_SURFACEBUSY;
    // The context is created once and kept until the surface dies. m_hOwnDC owns it, while m_hDC
    // is set only between GetDC and ReleaseDC.
    if (!m_hOwnDC)
        m_hOwnDC = platform::CreateSurfaceDC();
    if (!m_hOwnDC)
        return DDERR_CANTCREATEDC;
    Settle();
    platform::BeginSurfaceDC(m_hOwnDC, m_pixels.data(), m_nWidth, m_nHeight, m_nPitch);
    m_hDC = m_hOwnDC;
    *dc = m_hDC;
    return DD_OK;
}

// Takes back only the context that GetDC handed out; a null, foreign or already returned one gives
// DDERR_NODC.
HRESULT Surface::ReleaseDC(HDC dc)
{
    Record("ReleaseDC");
    if (!m_hDC || dc != m_hDC)
        return DDERR_NODC;
    platform::EndSurfaceDC(m_hDC);
    m_hDC = nullptr;
    m_bArgbDirty = true;
    return DD_OK;
}

// Clears the whole record before filling it, so the caller need not prepare it. Lock relies on
// this and then adds the pixel address.
HRESULT Surface::GetSurfaceDesc(DDSURFACEDESC2* desc)
{
    if (!desc)
        return DDERR_INVALIDPARAMS;
    std::memset(desc, 0, sizeof(*desc));
    desc->dwSize = kDdSurfaceDescSize;
    desc->dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(m_nWidth);
    desc->dwHeight = static_cast<DWORD>(m_nHeight);
    desc->lPitch = m_nPitch;
    desc->ddpfPixelFormat = m_format;
    desc->ddsCaps.dwCaps = m_dwCaps;
    if (m_pBack) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = 1;
    }
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(DDPIXELFORMAT* format)
{
    if (!format)
        return DDERR_INVALIDPARAMS;
    *format = m_format;
    return DD_OK;
}

// Clears the lost mark and nothing else: the pixels are kept as they were.
HRESULT Surface::Restore()
{
    raster::Flush();
    m_bLost = false;
    return DD_OK;
}

HRESULT Surface::Lock(RECT* rect, DDSURFACEDESC2* desc, DWORD, void*)
{
    raster::Flush();
    Record("Lock");
    if (!desc)
        return DDERR_INVALIDPARAMS;
    State& s = S();
    // Injected failures come before the lost and busy checks, so each one is used up even by a
    // lock that would have failed anyway.
    if (s.failLocks > 0) {
        --s.failLocks;
        // A simulated loss also marks the surface, so later calls go on failing until Restore, not
        // just this one.
        if (s.failError == DDERR_SURFACELOST)
            m_bLost = true;
        return s.failError;
    }
    if (m_bLost)
        return DDERR_SURFACELOST;
    if (Busy())
        return DDERR_SURFACEBUSY;
    Settle();
    GetSurfaceDesc(desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    int x0 = 0, y0 = 0;
    if (rect) {
        x0 = std::clamp<int>(rect->left, 0, m_nWidth);
        y0 = std::clamp<int>(rect->top, 0, m_nHeight);
    }
    // Only the rectangle's top left corner matters. With left 10, top 2 and a pitch of 1600 the
    // address lies 2 * 1600 + 10 * 2 = 3220 bytes in. lPitch still gives the full row size.
    desc->lpSurface = reinterpret_cast<BYTE*>(m_pixels.data()) + static_cast<size_t>(y0) * m_nPitch + x0 * 2;
    m_bLocked = true;
    return DD_OK;
}

HRESULT Surface::Unlock(RECT*)
{
    Record("Unlock");
    if (!m_bLocked)
        return DDERR_NOTLOCKED;
    m_bLocked = false;
    // The client may have written anything through the pointer, so the decoded copy is dropped
    // after every lock, even one used just for reading.
    m_bArgbDirty = true;
    return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper)
{
    // The new clipper is referenced before the old one is released; setting the same one again
    // would otherwise risk destroying it. Null detaches the current clipper.
    if (clipper)
        clipper->AddRef();
    if (m_pClipper)
        m_pClipper->Release();
    m_pClipper = clipper;
    return DD_OK;
}

// Returns the picture as 0xAARRGGBB words, decoding it only when the pixels have changed since the
// last call. Rows are exactly m_nWidth long, without the padding of m_pixels. The pointer holds
// until the next decode.
const uint32_t* Surface::Argb()
{
    if (m_bArgbDirty || m_argb.size() != static_cast<size_t>(m_nWidth) * m_nHeight) {
        raster::Flush();  // queued triangles may read the texels about to change
        m_argb.resize(static_cast<size_t>(m_nWidth) * m_nHeight);
        const DDPIXELFORMAT& f = m_format;
        // A 16-bit pixel has at most 65536 values: decode each once per pixel format, not per
        // conversion (small textures would otherwise pay for the whole table every time).
        static thread_local std::vector<uint32_t> lut;
        static thread_local uint32_t lutMasks[4] = {};
        const uint32_t masks[4] = {f.dwRGBAlphaBitMask, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask};
        // The table is kept per thread for the format used last. The size test covers the first
        // call, when lutMasks is still all zeros and proves nothing.
        const bool cached = lut.size() == 65536 && std::equal(masks, masks + 4, lutMasks);
        if (!cached) {
            lut.resize(65536);
            std::copy(masks, masks + 4, lutMasks);
        }
        // With a matching table the loop starts at its end and does not run.
        for (uint32_t v = cached ? 65536u : 0u; v < 65536; ++v) {
            auto p = static_cast<uint16_t>(v);
            // Formats without an alpha mask decode as opaque. In 1-5-5-5, 0xFC1F has alpha, red
            // and blue full and green empty, giving 0xFFFF00FF.
            uint32_t a = f.dwRGBAlphaBitMask ? static_cast<uint32_t>(Channel8(p, f.dwRGBAlphaBitMask)) : 255u;
            lut[v] = (a << 24) | (static_cast<uint32_t>(Channel8(p, f.dwRBitMask)) << 16) |
                     (static_cast<uint32_t>(Channel8(p, f.dwGBitMask)) << 8) |
                     static_cast<uint32_t>(Channel8(p, f.dwBBitMask));
        }
        for (int yy = 0; yy < m_nHeight; ++yy) {
            const uint16_t* in = m_pixels.data() + static_cast<size_t>(yy) * (m_nPitch / 2);
            uint32_t* out = m_argb.data() + static_cast<size_t>(yy) * m_nWidth;
            for (int xx = 0; xx < m_nWidth; ++xx)
                out[xx] = lut[in[xx]];
        }
        m_bArgbDirty = false;
        // The modulated copy was derived from the old texels, so it goes too.
        m_bModulatedValid = false;
    }
    return m_argb.data();
}

// Returns the texels multiplied by one vertex colour. Just the latest colour is kept, so
// alternating between two colours rebuilds the copy each time. Alpha comes from the texture; the
// alpha of diffuse is not applied.
const uint32_t* Surface::ArgbModulated(uint32_t diffuse)
{
    // Must run before the cache test, since a fresh decode clears m_bModulatedValid.
    const uint32_t* plain = Argb();
    if (m_bModulatedValid && m_modulatedColor == diffuse)
        return m_modulated.data();
    // Queued triangles may still read the copy that is about to be overwritten.
    raster::Flush();
    uint8_t table[3][256];
    const int channel[3] = {static_cast<int>((diffuse >> 16) & 0xFF), static_cast<int>((diffuse >> 8) & 0xFF),
                            static_cast<int>(diffuse & 0xFF)};
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 256; ++c) {
            // Rounded division by 255 without dividing: 255 * 128 + 128 = 32768, plus 128 is
            // 32896, and shifted right by 8 gives 128. Full intensity keeps a texel unchanged, as
            // 255 * 255 yields 255.
            int x = c * channel[k] + 128;
            table[k][c] = static_cast<uint8_t>((x + (x >> 8)) >> 8);
        }
    m_modulated.resize(m_argb.size());
    for (size_t i = 0; i < m_argb.size(); ++i) {
        uint32_t c = plain[i];
        m_modulated[i] = (c & 0xFF000000u) | (static_cast<uint32_t>(table[0][(c >> 16) & 0xFF]) << 16) |
                         (static_cast<uint32_t>(table[1][(c >> 8) & 0xFF]) << 8) | table[2][c & 0xFF];
    }
    m_modulatedColor = diffuse;
    m_bModulatedValid = true;
    return m_modulated.data();
}

// ---- Clipper --------------------------------------------------------------------------------

namespace {

class Clipper final : public RefCounted<IDirectDrawClipper> {
public:
    HRESULT SetHWnd(DWORD, HWND window) override
    {
        m_hWnd = window;
        return DD_OK;
    }

private:
    HWND m_hWnd = nullptr;
};

// ---- DirectDraw object ------------------------------------------------------------------------

class DirectDraw final : public RefCounted<IDirectDraw4> {
public:
    explicit DirectDraw(int driver) : m_nDriver(driver) {}

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (iid == IID_IDirectDraw4) {
            AddRef();
            *out = static_cast<IDirectDraw4*>(this);
            return DD_OK;
        }
        if (iid == IID_IDirect3D3) {
            // The result goes to the caller as it comes from CreateDirect3D, with no further
            // AddRef here.
            IDirect3D3* d3d = CreateDirect3D(this, m_nDriver);
            if (!d3d)
                return E_NOINTERFACE;
            *out = d3d;
            return DD_OK;
        }
        return E_NOINTERFACE;
    }

    HRESULT CreateSurface(DDSURFACEDESC2* desc, IDirectDrawSurface4** out, IUnknown*) override
    {
        Record("CreateSurface");
        if (!desc || !out)
            return DDERR_INVALIDPARAMS;
        *out = nullptr;
        DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
        int width, height, bpp;
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            // Only the size is used; the primary is 5-6-5 even when the mode has 32 bits.
            CurrentMode(this, &width, &height, &bpp);
            // The game window shows the picture: a desktop-sized primary is the window's size.
            if (!m_bModeSet) {
                width = 800;
                height = 600;
            }
        } else {
            if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT))
                return DDERR_INVALIDPARAMS;
            // A size too large for int turns negative in the cast and is refused by the range
            // check below.
            width = static_cast<int>(desc->dwWidth);
            height = static_cast<int>(desc->dwHeight);
        }
        if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
            return DDERR_INVALIDPARAMS;
        DDPIXELFORMAT format = Format565();
        if (caps & DDSCAPS_ZBUFFER)
            format = FormatZ16();
        if ((desc->dwFlags & DDSD_PIXELFORMAT) && !(caps & DDSCAPS_PRIMARYSURFACE))
            format = desc->ddpfPixelFormat;
        // Whatever format the client asked for, pixels are stored in 16 bits each, and all the
        // copying code depends on that.
        DWORD bits = format.dwRGBBitCount;
        if (bits != 16)
            return DDERR_UNSUPPORTED;
        auto surface = std::make_unique<Surface>(width, height, caps, format);
        if ((caps & DDSCAPS_PRIMARYSURFACE) && (caps & DDSCAPS_FLIP) && (desc->dwFlags & DDSD_BACKBUFFERCOUNT) &&
            desc->dwBackBufferCount >= 1) {
            // One back buffer is made however many were requested. It is owned by the primary, and
            // the unique_ptr frees the primary if this allocation throws.
            surface->AttachBackBuffer(new Surface(width, height, DDSCAPS_BACKBUFFER | DDSCAPS_3DDEVICE, format));
        }
        *out = surface.release();
        return DD_OK;
    }

    HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, IUnknown*) override
    {
        if (!out)
            return DDERR_INVALIDPARAMS;
        *out = new Clipper;
        return DD_OK;
    }

    HRESULT EnumDisplayModes(DWORD, DDSURFACEDESC2*, void* context, LPDDENUMMODESCALLBACK2 callback) override
    {
        const MachineDriver* d = Driver();
        if (!d || !callback)
            return DDERR_INVALIDPARAMS;
        for (const MachineMode& mode : d->modes) {
            DDSURFACEDESC2 desc{};
            desc.dwSize = kDdSurfaceDescSize;
            desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
            desc.dwWidth = static_cast<DWORD>(mode.width);
            desc.dwHeight = static_cast<DWORD>(mode.height);
            // Bytes per pixel are rounded up from the bit depth: 1024 columns at 32 bits give 4096
            // bytes.
            desc.lPitch = mode.width * ((mode.bpp + 7) / 8);
            desc.dwRefreshRate = 60;
            desc.ddpfPixelFormat = ModeFormat(mode.bpp);
            if (callback(&desc, context) == DDENUMRET_CANCEL)
                break;
        }
        return DD_OK;
    }

    HRESULT GetCaps(DDCAPS* driverCaps, DDCAPS* emulationCaps) override
    {
        const MachineDriver* d = Driver();
        if (!d)
            return DDERR_GENERIC;
        if (driverCaps) {
            *driverCaps = {};
            driverCaps->dwSize = kDdCapsSize;
            driverCaps->dwCaps2 = d->caps2;
        }
        // The emulation layer reports no capabilities: everything but the size is zero.
        if (emulationCaps) {
            *emulationCaps = {};
            emulationCaps->dwSize = kDdCapsSize;
        }
        return DD_OK;
    }

    HRESULT GetDisplayMode(DDSURFACEDESC2* desc) override
    {
        if (!desc)
            return DDERR_INVALIDPARAMS;
        int width, height, bpp;
        CurrentMode(this, &width, &height, &bpp);
        std::memset(desc, 0, sizeof(*desc));
        desc->dwSize = kDdSurfaceDescSize;
        desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
        desc->dwWidth = static_cast<DWORD>(width);
        desc->dwHeight = static_cast<DWORD>(height);
        desc->lPitch = width * ((bpp + 7) / 8);
        desc->ddpfPixelFormat = ModeFormat(bpp);
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        if ((flags & DDSCL_EXCLUSIVE) && !window)
            return DDERR_INVALIDPARAMS;
        m_dwCoop = flags;
        return DD_OK;
    }

    // Needs an exact match of width, height and depth with a mode of the driver; the refresh rate
    // is not considered. On failure the earlier mode stays in force. Existing surfaces keep their
    // size.
    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD, DWORD) override
    {
        const MachineDriver* d = Driver();
        if (!d)
            return DDERR_GENERIC;
        for (const MachineMode& mode : d->modes) {
            if (mode.width == static_cast<int>(width) && mode.height == static_cast<int>(height) &&
                mode.bpp == static_cast<int>(bpp)) {
                m_nWidth = mode.width;
                m_nHeight = mode.height;
                m_nBpp = mode.bpp;
                m_bModeSet = true;
                return DD_OK;
            }
        }
        return DDERR_UNSUPPORTED;
    }

    // Walks the shared list, so surfaces made by other DirectDraw objects are restored too.
    HRESULT RestoreAllSurfaces() override
    {
        for (Surface* s : S().surfaces)
            s->Restore();
        return DD_OK;
    }

    // Looked up anew on each call because SetMachine can replace the list; the pointer must not be
    // kept beyond that.
    const MachineDriver* Driver() const
    {
        const auto& drivers = S().machine.drivers;
        return m_nDriver >= 0 && m_nDriver < static_cast<int>(drivers.size()) ? &drivers[m_nDriver] : nullptr;
    }

    int m_nDriver;
    DWORD m_dwCoop = 0;
    bool m_bModeSet = false;
    int m_nWidth = 0, m_nHeight = 0, m_nBpp = 0;
};

}  // namespace

// Takes over the caller's reference without adding one, which is why CreateSurface can pass a new
// surface directly. The destructor releases it.
void Surface::AttachBackBuffer(Surface* back)
{
    if (m_pBack)
        m_pBack->Release();
    m_pBack = back;
}

int DriverIndexOf(IDirectDraw4* directDraw)
{
    return directDraw ? static_cast<DirectDraw*>(directDraw)->m_nDriver : -1;
}

// Reports the mode set on this object, or the desktop's 1920 by 1080 if none was set or the object
// is null.
void CurrentMode(IDirectDraw4* directDraw, int* width, int* height, int* bpp)
{
    auto* dd = static_cast<DirectDraw*>(directDraw);
    if (dd && dd->m_bModeSet) {
        *width = dd->m_nWidth;
        *height = dd->m_nHeight;
        *bpp = dd->m_nBpp;
        return;
    }
    *width = 1920;
    *height = 1080;
    *bpp = S().machine.desktopDepth;
}

}  // namespace platform::ddraw

using namespace platform::ddraw;

HRESULT DirectDrawCreate(GUID* guid, IDirectDraw** out, IUnknown*)
{
    if (!out)
        return DDERR_INVALIDPARAMS;
    *out = nullptr;
    const auto& drivers = CurrentMachine().drivers;
    for (size_t i = 0; i < drivers.size(); ++i) {
        // A null GUID selects the first driver that has none, while a given GUID never matches
        // such a driver.
        bool match = guid ? (drivers[i].hasGuid && drivers[i].guid == *guid) : !drivers[i].hasGuid;
        if (match) {
            *out = new DirectDraw(static_cast<int>(i));
            return DD_OK;
        }
    }
    return DDERR_INVALIDPARAMS;
}

HRESULT DirectDrawEnumerateExA(LPDDENUMCALLBACKEXA callback, void* context, DWORD)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    // The list may change under a callback that injects a machine: walk a copy.
    std::vector<MachineDriver> drivers = CurrentMachine().drivers;
    for (MachineDriver& d : drivers) {
        // The callback takes writable strings, so it gets copies that live for this one call. A
        // zero return stops the walk.
        std::string description = d.description, name = d.name;
        if (!callback(d.hasGuid ? &d.guid : nullptr, description.data(), name.data(), context, nullptr))
            break;
    }
    return DD_OK;
}

HRESULT DirectDrawEnumerateA(LPDDENUMCALLBACKA callback, void* context)
{
    if (!callback)
        return DDERR_INVALIDPARAMS;
    std::vector<MachineDriver> drivers = CurrentMachine().drivers;
    for (MachineDriver& d : drivers) {
        std::string description = d.description, name = d.name;
        if (!callback(d.hasGuid ? &d.guid : nullptr, description.data(), name.data(), context))
            break;
    }
    return DD_OK;
}

namespace {
// Only its address matters: it serves as the module handle that GetProcAddress recognizes.
int g_ddrawModule;
}

HINSTANCE GetModuleHandleA(LPCSTR name)
{
    // The name is compared without regard to case; any other module, or a null name, gives null.
    if (name && strcasecmp(name, "DDRAW.DLL") == 0)
        return reinterpret_cast<HINSTANCE>(&g_ddrawModule);
    return nullptr;
}

// Knows the two enumeration functions and nothing else. Unlike module names, function names must
// match in case. The caller casts the result back to the matching function type.
void* GetProcAddress(HINSTANCE module, LPCSTR name)
{
    if (module != reinterpret_cast<HINSTANCE>(&g_ddrawModule) || !name)
        return nullptr;
    if (std::strcmp(name, "DirectDrawEnumerateExA") == 0)
        return reinterpret_cast<void*>(&DirectDrawEnumerateExA);
    if (std::strcmp(name, "DirectDrawEnumerateA") == 0)
        return reinterpret_cast<void*>(&DirectDrawEnumerateA);
    return nullptr;
}
