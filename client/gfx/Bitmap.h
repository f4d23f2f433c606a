// Pixels that textures are made from: the interface both sides share, a BMP
// header reader and the converter into a texture format's 16-bit layout.
#pragma once

#include "platform/Windows.h"

#include <cstddef>
#include <memory>

class CBitmapBase {
public:
    virtual const BYTE* GetData() const = 0;
    virtual int GetBytesPerPixel() const = 0;
    virtual int GetPitch() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;

protected:
    ~CBitmapBase() = default;
};

struct BmpPaletteEntry {
    BYTE r, g, b, reserved;
};

class CBitmapData : public CBitmapBase {
public:
    CBitmapData() = default;
    // A BMP file image held in memory, rows copied top row first. Only "BM",
    // uncompressed 8 or 24 bits, 1..4096 pixels a side (negative heights
    // refused) with every row inside the file is a picture; anything else
    // leaves width and height 0. The file image stays the caller's.
    CBitmapData(const BYTE* fileImage, size_t size);

    // Reads the header of a BMP file image of size bytes; a file that is not
    // "BM" or too short to hold the headers leaves the bitmap as it was. A width
    // whose rows an int cannot hold gives 0 bytes per pixel and pitch 0.
    void Parse(const BYTE* fileImage, size_t size);

    const BYTE* GetData() const override { return m_pData.get(); }
    int GetBytesPerPixel() const override { return m_nBytesPerPixel; }
    int GetPitch() const override { return m_nPitch; }
    int GetWidth() const override { return m_nWidth; }
    int GetHeight() const override { return m_nHeight; }
    const BmpPaletteEntry* GetPalette() const { return m_aPalette; }

    int m_nWidth = 0, m_nHeight = 0;
    int m_nBytesPerPixel = 0;
    int m_nPitch = 0;
    std::unique_ptr<BYTE[]> m_pData;
    const BYTE* m_pFile = nullptr;
    const BYTE* m_pInfoHeader = nullptr;
    BmpPaletteEntry m_aPalette[256] = {};
};

// The same header read for a record that also keeps where the file's palette
// lies (offset 54), for callers that read the palette entries themselves.
class CBitmapFileData : public CBitmapData {
public:
    void Parse(const BYTE* fileImage, size_t size);
    const BYTE* GetFilePalette() const { return m_pFilePalette; }

private:
    const BYTE* m_pFilePalette = nullptr;
};

// Fills a 3-byte-per-pixel bitmap (its width, height and pitch set; its pixel
// buffer made when it has none) from 16-bit rows sourcePitch bytes apart, taken
// bottom-up. Each pixel becomes blue, green, red for the 565 layout of
// g_nPixelFormat, red, green, blue for 555, each channel widened to 8 bits.
void FillBitmapFrom16(CBitmapData& target, const WORD* rows, int sourcePitch);
// Copies 8-bit rows sourcePitch bytes apart into a 1-byte-per-pixel bitmap, bottom-up.
void FillBitmapFrom8(CBitmapData& target, const BYTE* rows, int sourcePitch);
// Turns an 8-bit paletted bitmap into a mask: each index becomes 1 when its palette
// entry is not black (red + green + blue above 0), else 0; rows flipped on request.
void MakeBitmapMask(CBitmapData& bitmap, bool flip);

class CPixelConverter : public CBitmapBase {
public:
    CPixelConverter(int sourceLayout, int width, int height, int sourcePitch, const WORD* source16, int alphaPitch,
                    const BYTE* alphaBytes, DWORD redMask, DWORD greenMask, DWORD blueMask, DWORD alphaMask,
                    bool colourKey);
    // An empty buffer of the size, for SetPixel and Fill.
    CPixelConverter(int width, int height, DWORD redMask, DWORD greenMask, DWORD blueMask, DWORD alphaMask,
                    bool colourKey);

    void SetChannelMasks(DWORD redMask, DWORD greenMask, DWORD blueMask, DWORD alphaMask);
    void Convert16(int sourceLayout, int sourcePitch, const WORD* source16, int alphaPitch, const BYTE* alphaBytes);
    void ConvertRgb24(const CBitmapBase& bitmap, bool bottomUp);
    void ConvertRgb24Masked(const CBitmapBase& bitmap, bool bottomUp, const CBitmapData& mask);
    WORD SetPixel(int x, int y, int r, int g, int b, bool topDown);
    void Fill(int r, int g, int b);
    WORD Pack(int r, int g, int b) const;

    const BYTE* GetData() const override { return reinterpret_cast<const BYTE*>(m_pPixels.get()); }
    int GetBytesPerPixel() const override { return 2; }
    int GetPitch() const override { return m_nPitch; }
    int GetWidth() const override { return m_nWidth; }
    int GetHeight() const override { return m_nHeight; }
    WORD PixelAt(int x, int y) const { return m_pPixels[static_cast<size_t>(y) * (m_nPitch / 2) + x]; }

private:
    WORD* Row(int y) { return m_pPixels.get() + static_cast<size_t>(y) * (m_nPitch / 2); }

    int m_nWidth, m_nHeight;
    int m_nPitch;
    std::unique_ptr<WORD[]> m_pPixels;
    // Blue, green, red.
    int m_anDropped[3] = {};
    int m_anShift[3] = {};
    WORD m_wAlphaBits = 0;
    bool m_bColourKey;
};
