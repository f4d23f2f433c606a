// Textures made from 16-bit pixels in memory, in the 16-bit formats the device
// offers, kept by handle in the texture manager.
#pragma once

#include "platform/D3D.h"
#include "client/gfx/HandleTable.h"

#include <memory>
#include <string>

class CFileSource;

// Texture flag: a format with alpha, and the colour key gives the alpha bits.
constexpr DWORD kTexAlpha = 8;

class CTexture {
public:
    CTexture(IDirectDraw4* directDraw, IDirect3DDevice3* device, DWORD textureCaps, int width, int height, int pitch,
             const WORD* pixels, int alphaPitch, const BYTE* alphaBytes, DWORD stage, DWORD flags,
             CHandleTableOf<DDPIXELFORMAT>* alphaFormats, CHandleTableOf<DDPIXELFORMAT>* opaqueFormats,
             bool bottomUp);
    // A texture from a BMP file (and an 8-bit mask file when maskName is given)
    // read through the file source.
    CTexture(IDirectDraw4* directDraw, IDirect3DDevice3* device, DWORD textureCaps, const char* fileName,
             DWORD stage, DWORD flags, CFileSource* source, CHandleTableOf<DDPIXELFORMAT>* alphaFormats,
             CHandleTableOf<DDPIXELFORMAT>* opaqueFormats, bool bottomUp, const char* maskName = nullptr);
    ~CTexture();
    CTexture(const CTexture&) = delete;
    CTexture& operator=(const CTexture&) = delete;

    bool Create(bool bottomUp, int width, int height, int pitch, const WORD* pixels, int alphaPitch,
                const BYTE* alphaBytes);
    // Reads the file (and the mask) and makes the surface: false when the
    // surface or its texture interface cannot be made.
    bool LoadFromFile(bool bottomUp);
    const char* GetFileName() const { return m_fileName.c_str(); }
    // The surface's size (powers of two), 0 before one was made.
    int GetSurfaceWidth() const { return static_cast<int>(m_desc.dwWidth); }
    int GetSurfaceHeight() const { return static_cast<int>(m_desc.dwHeight); }

    IDirectDrawSurface4* GetSurface() const { return m_pSurface; }
    IDirect3DTexture2* GetTexture() const { return m_pTexture; }
    int GetImageWidth() const { return m_nWidth; }
    int GetImageHeight() const { return m_nHeight; }
    int GetImagePitch() const { return m_nPitch; }
    DWORD GetFlags() const { return m_dwFlags; }

    // The smallest power of two at least n (from 1).
    static int PowerOfTwo(int n);

private:
    // Clears the whole texture, then copies the image rows (bottom-up when asked).
    bool UploadTextureRows(const WORD* rows, int rowPitch, bool bottomUp);
    // The surface description of a texture of the size in the wanted format.
    const DDPIXELFORMAT* PrepareSurface(int width, int height);
    // The surface of the prepared description and its texture interface.
    bool MakeSurface();

    DWORD m_dwStage;
    std::string m_fileName;
    std::string m_maskName;
    CFileSource* m_pSource = nullptr;
    bool m_bMask = false;
    char m_szName[1] = {};
    char m_szFile[1] = {};
    DWORD m_dwReserved = 0;
    DWORD m_dwFlags;
    DDSURFACEDESC2 m_desc{};
    IDirectDraw4* m_pDD;
    IDirect3DDevice3* m_pDevice;
    DWORD m_dwTextureCaps;
    BYTE m_bValid = 1;
    int m_nWidth = 0, m_nHeight = 0;
    int m_nBytesPerPixel = 2;
    int m_nPitch = 0;
    CHandleTableOf<DDPIXELFORMAT>* m_pAlphaFormats;
    CHandleTableOf<DDPIXELFORMAT>* m_pOpaqueFormats;
    IDirectDrawSurface4* m_pSurface = nullptr;
    IDirect3DTexture2* m_pTexture = nullptr;
};

class CTextureManager {
public:
    CTextureManager(IDirectDraw4* directDraw, IDirect3DDevice3* device);
    ~CTextureManager();

    int CreateTexture(int width, int height, int pitch, const WORD* pixels, int alphaPitch, const BYTE* alphaBytes,
                      DWORD stage, DWORD flags, bool bottomUp);
    CTexture* GetTexture(int handle) const { return m_pTextures->Get(handle); }
    bool ReleaseTexture(int handle) { return m_pTextures->Remove(handle); }
    // Textures from BMP files; the handle is added whether or not the picture
    // loaded (0 when the table refuses it).
    int AddTextureFromFile(const char* fileName, CFileSource* source, DWORD stage, DWORD flags, bool bottomUp);
    int AddMaskedTexture(const char* fileName, const char* maskName, CFileSource* source, DWORD stage, DWORD flags,
                         bool bottomUp);
    bool SetTexture(int handle);

    CHandleTableOf<DDPIXELFORMAT>* GetAlphaFormats() const { return m_pAlphaFormats.get(); }
    CHandleTableOf<DDPIXELFORMAT>* GetOpaqueFormats() const { return m_pOpaqueFormats.get(); }
    DWORD GetTextureCaps() const { return m_dwTextureCaps; }

private:
    void FindFormat(bool alpha);

    IDirectDraw4* m_pDD;
    IDirect3DDevice3* m_pDevice;
    DWORD m_dwTextureCaps = 0;
    std::unique_ptr<CHandleTableOf<DDPIXELFORMAT>> m_pAlphaFormats;
    std::unique_ptr<CHandleTableOf<DDPIXELFORMAT>> m_pOpaqueFormats;
    std::unique_ptr<CHandleTableOf<CTexture>> m_pTextures;
};
