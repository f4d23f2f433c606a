/*
 * Builds DirectDraw texture surfaces from 16-bit pixels in memory or from picture files and hands
 * them out by handle. The manager first asks the device for its texture limits and for one 16-bit
 * format with alpha and one without; the textures made later choose from those two tables. Each
 * texture then goes through the same steps: describe the surface, create it, convert the pixels to
 * the bit masks of the chosen format, and copy the rows into the locked surface. A failed step
 * ends the chain but keeps the object and its handle, so the surface and texture pointers tell how
 * far it came.
 */
#include "client/gfx/Texture.h"

#include "client/gfx/Bitmap.h"
#include "client/gfx/Math3D.h"
#include "client/res/FileSource.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Largest image side a texture is made for.
constexpr int kMaxTextureSide = 2048;
// Tries of a lock that answers "still drawing" before the upload gives up.
constexpr int kUploadLockTries = 64;

// The set bits of a channel mask give the channel's width: 0xF800 gives 5, 0x07E0 gives 6.
int Bits(DWORD mask) { return __builtin_popcount(mask); }

// The whole file through the source; empty when it is missing or unreadable.
std::vector<BYTE> ReadWholeFile(CFileSource* source, const char* name)
{
    std::vector<BYTE> data;
    if (!source || !name || !*name)
        return data;
    size_t size = source->GetSize(name);
    if (!size)
        return data;
    data.resize(size);
    // A short read counts as no file at all, so that a partly filled buffer is never taken for a
    // picture.
    if (source->Read(name, data.data(), size) != size)
        data.clear();
    return data;
}

// Carries the wanted kind into the format enumeration and the first match back out; found means
// something only when any is true.
struct FormatSearch {
    bool alpha;
    DDPIXELFORMAT found{};
    bool any = false;
};

// D3DENUMRET_OK asks for the next format and D3DENUMRET_CANCEL ends the enumeration, so the first
// match in the device's own order wins.
HRESULT FormatCallback(DDPIXELFORMAT* f, void* context)
{
    auto* s = static_cast<FormatSearch*>(context);
    // Luminance and bump formats can be 16 bits wide too, but they have no red, green and blue
    // masks for the converter to work with.
    if (f->dwFlags & (DDPF_LUMINANCE | DDPF_BUMPLUMINANCE | DDPF_BUMPDUDV))
        return D3DENUMRET_OK;
    if (f->dwRGBBitCount != 16 || (f->dwFlags & DDPF_FOURCC))
        return D3DENUMRET_OK;
    if (((f->dwFlags & DDPF_ALPHAPIXELS) != 0) != s->alpha)
        return D3DENUMRET_OK;
    s->found = *f;
    s->any = true;
    return D3DENUMRET_CANCEL;
}

}  // namespace

// ---- Manager --------------------------------------------------------------------------------

CTextureManager::CTextureManager(IDirectDraw4* directDraw, IDirect3DDevice3* device)
    : m_pDD(directDraw), m_pDevice(device), m_pAlphaFormats(std::make_unique<CHandleTableOf<DDPIXELFORMAT>>(10)),
      m_pOpaqueFormats(std::make_unique<CHandleTableOf<DDPIXELFORMAT>>(10)),
      m_pTextures(std::make_unique<CHandleTableOf<CTexture>>(10))
{
    if (m_pDevice) {
        D3DDEVICEDESC hw, hel;
        InitDeviceDesc(&hw);
        InitDeviceDesc(&hel);
        // Flags of 0 in the hardware description mean that the device has no hardware behind it;
        // the limits then come from the software description.
        if (SUCCEEDED(m_pDevice->GetCaps(&hw, &hel)))
            m_dwTextureCaps = hw.dwFlags ? hw.dpcTriCaps.dwTextureCaps : hel.dpcTriCaps.dwTextureCaps;
    }
    FindFormat(true);
    FindFormat(false);
}

CTextureManager::~CTextureManager()
{
    // Textures first: they point at the format tables.
    m_pTextures.reset();
}

// Adds at most one format to the table of its kind. PrepareSurface looks it up as handle 1, so a
// table is meant to hold this single entry.
void CTextureManager::FindFormat(bool alpha)
{
    // Without a device both tables stay empty, PrepareSurface then finds no format, and no texture
    // gets a surface.
    if (!m_pDevice)
        return;
    FormatSearch search{alpha};
    m_pDevice->EnumTextureFormats(FormatCallback, &search);
    if (!search.any)
        return;
    if (alpha) {
        // The tag of an alpha format is its alpha depth: a 4-4-4-4 format gets 4 and a 1-5-5-5
        // format gets 1. A format without an alpha mask is filed under 8.
        DWORD tag = search.found.dwRGBAlphaBitMask ? static_cast<DWORD>(Bits(search.found.dwRGBAlphaBitMask)) : 8;
        m_pAlphaFormats->Add(std::make_unique<DDPIXELFORMAT>(search.found), tag);
    } else {
        // The tag of an opaque format is the number of green bits lost from 8: 5-6-5 gets 2 and
        // 5-5-5 gets 3.
        m_pOpaqueFormats->Add(std::make_unique<DDPIXELFORMAT>(search.found),
                              static_cast<DWORD>(8 - Bits(search.found.dwGBitMask)));
    }
}

// The constructor does not report whether the image was accepted, so a refused one still takes a
// handle; its GetSurface() is then null. The table owns the texture from here on.
int CTextureManager::CreateTexture(int width, int height, int pitch, const WORD* pixels, int alphaPitch,
                                   const BYTE* alphaBytes, DWORD stage, DWORD flags, bool bottomUp)
{
    auto texture = std::make_unique<CTexture>(m_pDD, m_pDevice, m_dwTextureCaps, width, height, pitch, pixels,
                                              alphaPitch, alphaBytes, stage, flags, m_pAlphaFormats.get(),
                                              m_pOpaqueFormats.get(), bottomUp);
    return m_pTextures->Add(std::move(texture), 0);
}

int CTextureManager::AddTextureFromFile(const char* fileName, CFileSource* source, DWORD stage, DWORD flags,
                                        bool bottomUp)
{
    return AddMaskedTexture(fileName, nullptr, source, stage, flags, bottomUp);
}

int CTextureManager::AddMaskedTexture(const char* fileName, const char* maskName, CFileSource* source, DWORD stage,
                                      DWORD flags, bool bottomUp)
{
    auto texture = std::make_unique<CTexture>(m_pDD, m_pDevice, m_dwTextureCaps, fileName, stage, flags, source,
                                              m_pAlphaFormats.get(), m_pOpaqueFormats.get(), bottomUp, maskName);
    return m_pTextures->Add(std::move(texture), 0);
}

// Selects the texture for stage 0. Handle 0 is a valid request that takes the current texture off
// the stage, while an unknown handle leaves the stage as it was and returns false.
bool CTextureManager::SetTexture(int handle)
{
    if (!m_pDevice)
        return false;
    if (handle == 0)
        return SUCCEEDED(m_pDevice->SetTexture(0, nullptr));
    CTexture* texture = m_pTextures->Get(handle);
    if (!texture)
        return false;
    // A texture whose surface was refused sets no texture.
    return SUCCEEDED(m_pDevice->SetTexture(0, texture->GetTexture()));
}

// ---- Texture -----------------------------------------------------------------------------------

CTexture::CTexture(IDirectDraw4* directDraw, IDirect3DDevice3* device, DWORD textureCaps, int width, int height,
                   int pitch, const WORD* pixels, int alphaPitch, const BYTE* alphaBytes, DWORD stage, DWORD flags,
                   CHandleTableOf<DDPIXELFORMAT>* alphaFormats, CHandleTableOf<DDPIXELFORMAT>* opaqueFormats,
                   bool bottomUp)
    : m_dwStage(stage), m_dwFlags(flags), m_pDD(directDraw), m_pDevice(device), m_dwTextureCaps(textureCaps),
      m_pAlphaFormats(alphaFormats), m_pOpaqueFormats(opaqueFormats)
{
    Create(bottomUp, width, height, pitch, pixels, alphaPitch, alphaBytes);
}

CTexture::CTexture(IDirectDraw4* directDraw, IDirect3DDevice3* device, DWORD textureCaps, const char* fileName,
                   DWORD stage, DWORD flags, CFileSource* source, CHandleTableOf<DDPIXELFORMAT>* alphaFormats,
                   CHandleTableOf<DDPIXELFORMAT>* opaqueFormats, bool bottomUp, const char* maskName)
    : m_dwStage(stage), m_fileName(fileName ? std::string(fileName).substr(0, 255) : std::string()),
      m_maskName(maskName ? std::string(maskName).substr(0, 255) : std::string()), m_pSource(source),
      m_bMask(maskName != nullptr), m_dwFlags(flags), m_pDD(directDraw), m_pDevice(device),
      m_dwTextureCaps(textureCaps), m_pAlphaFormats(alphaFormats), m_pOpaqueFormats(opaqueFormats)
{
    LoadFromFile(bottomUp);
}

CTexture::~CTexture()
{
    // Both pointers are references of their own, and either can be null after a creation that
    // stopped halfway.
    if (m_pTexture)
        m_pTexture->Release();
    if (m_pSurface)
        m_pSurface->Release();
}

// Doubles from 1 until n is reached: 100 gives 128, 128 stays 128, and 0 or a negative size gives
// 1. The stop at 2^30 keeps the shift from overflowing an int.
int CTexture::PowerOfTwo(int n)
{
    int p = 1;
    while (p < n && p < (1 << 30))
        p <<= 1;
    return p;
}

bool CTexture::Create(bool bottomUp, int width, int height, int pitch, const WORD* pixels, int alphaPitch,
                      const BYTE* alphaBytes)
{
    // The size is stored before the checks, so the image getters report what was asked for even
    // when the image is refused.
    m_nWidth = width;
    m_nHeight = height;
    m_nBytesPerPixel = 2;
    // Rows are rounded up to a multiple of 4 bytes: a width of 5 needs 10 bytes and gets a pitch
    // of 12.
    m_nPitch = (width * 2 + 3) & ~3;
    // Each source row must hold the full width, 2 bytes a pixel and 1 byte an alpha value, or the
    // conversion would read past it. Missing alpha rows are allowed.
    if (!m_pDD || !pixels || width <= 0 || height <= 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
        pitch < width * 2 || (alphaBytes && alphaPitch < width))
        return false;

    const DDPIXELFORMAT* format = PrepareSurface(width, height);
    if (!format)
        return false;

    if (!MakeSurface())
        return false;
    // The masks come from the format really chosen, which can be of the other kind when the wanted
    // one is not offered.
    CPixelConverter converter(565, width, height, pitch, pixels, alphaBytes ? alphaPitch : 0, alphaBytes,
                              format->dwRBitMask, format->dwGBitMask, format->dwBBitMask, format->dwRGBAlphaBitMask,
                              (m_dwFlags & kTexAlpha) != 0);
    return UploadTextureRows(reinterpret_cast<const WORD*>(converter.GetData()), converter.GetPitch(), bottomUp);
}

const DDPIXELFORMAT* CTexture::PrepareSurface(int width, int height)
{
    PrepareSurfaceDesc(&m_desc, DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT | DDSD_TEXTURESTAGE,
                       DDSCAPS_TEXTURE);
    // A managed texture lets Direct3D move it between system and video memory by itself.
    m_desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    m_desc.dwTextureStage = m_dwStage;
    // An image of 100 x 60 gets a surface of 128 x 64, or 128 x 128 on a device that takes only
    // square textures.
    int w = PowerOfTwo(width), h = PowerOfTwo(height);
    if (m_dwTextureCaps & D3DPTEXTURECAPS_SQUAREONLY)
        w = h = std::max(w, h);
    m_desc.dwWidth = static_cast<DWORD>(w);
    m_desc.dwHeight = static_cast<DWORD>(h);
    // Without a format of the wanted kind, the other 16-bit format still makes a texture.
    CHandleTableOf<DDPIXELFORMAT>* wanted = (m_dwFlags & kTexAlpha) ? m_pAlphaFormats : m_pOpaqueFormats;
    CHandleTableOf<DDPIXELFORMAT>* other = (m_dwFlags & kTexAlpha) ? m_pOpaqueFormats : m_pAlphaFormats;
    const DDPIXELFORMAT* format = wanted ? wanted->Get(1) : nullptr;
    if (!format && other)
        format = other->Get(1);
    if (format)
        m_desc.ddpfPixelFormat = *format;
    return format;
}

// Needs m_desc filled by PrepareSurface. When only the texture interface is refused, the surface
// stays and the destructor releases it, so GetSurface() can be set while GetTexture() is null.
bool CTexture::MakeSurface()
{
    if (FAILED(m_pDD->CreateSurface(&m_desc, &m_pSurface, nullptr))) {
        m_pSurface = nullptr;
        return false;
    }
    if (FAILED(m_pSurface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&m_pTexture)))) {
        m_pTexture = nullptr;
        return false;
    }
    return true;
}

bool CTexture::LoadFromFile(bool bottomUp)
{
    std::vector<BYTE> file = ReadWholeFile(m_pSource, m_fileName.c_str());
    // The file bytes are declared ahead of the bitmap made from them, and the mask's likewise, so
    // they stay valid for as long as the bitmaps do.
    CBitmapData bitmap(file.data(), file.size());
    std::vector<BYTE> maskFile;
    std::unique_ptr<CBitmapData> mask;
    if (m_bMask) {
        maskFile = ReadWholeFile(m_pSource, m_maskName.c_str());
        mask = std::make_unique<CBitmapData>(maskFile.data(), maskFile.size());
    }
    // A file that is no picture gives width and height 0: a 1 x 1 surface.
    m_nWidth = bitmap.GetWidth();
    m_nHeight = bitmap.GetHeight();
    m_nBytesPerPixel = bitmap.GetBytesPerPixel();
    m_nPitch = bitmap.GetPitch();
    if (!m_pDD)
        return false;
    const DDPIXELFORMAT* format = PrepareSurface(m_nWidth, m_nHeight);
    if (!format)
        return false;
    if (!MakeSurface())
        return false;
    CPixelConverter converter(m_nWidth, m_nHeight, format->dwRBitMask, format->dwGBitMask, format->dwBBitMask,
                              format->dwRGBAlphaBitMask, (m_dwFlags & kTexAlpha) != 0);
    if (mask)
        converter.ConvertRgb24Masked(bitmap, true, *mask);
    else
        converter.ConvertRgb24(bitmap, true);
    // The rows the converter holds are what the surface gets: 2 bytes a texel.
    m_nBytesPerPixel = 2;
    m_nPitch = converter.GetPitch();
    return UploadTextureRows(reinterpret_cast<const WORD*>(converter.GetData()), converter.GetPitch(), bottomUp);
}

bool CTexture::UploadTextureRows(const WORD* rows, int rowPitch, bool bottomUp)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = kDdSurfaceDescSize;
    // Starting with "still drawing" makes the loop run at least once; any other answer, success or
    // error, ends it.
    HRESULT hr = DDERR_WASSTILLDRAWING;
    for (int attempt = 0; attempt < kUploadLockTries && hr == DDERR_WASSTILLDRAWING; ++attempt)
        hr = m_pSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    if (FAILED(hr))
        return false;
    auto* base = static_cast<BYTE*>(desc.lpSurface);
    // The quad draws the whole power-of-two texture: what lies beyond the image is cleared.
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memset(base + static_cast<size_t>(y) * desc.lPitch, 0, static_cast<size_t>(desc.dwWidth) * 2);
    const auto* src = reinterpret_cast<const BYTE*>(rows);
    for (int y = 0; y < m_nHeight; ++y) {
        // Bottom-up turns the picture over: with a height of 4, surface row 0 takes image row 3
        // and surface row 3 takes row 0. A height of 0 copies nothing and leaves the surface
        // cleared. The surface has its own pitch, so rows are copied one by one.
        int from = bottomUp ? m_nHeight - 1 - y : y;
        std::memcpy(base + static_cast<size_t>(y) * desc.lPitch, src + static_cast<size_t>(from) * rowPitch,
                    static_cast<size_t>(m_nWidth) * 2);
    }
    m_pSurface->Unlock(nullptr);
    return true;
}
