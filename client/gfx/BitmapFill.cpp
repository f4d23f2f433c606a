// Bitmaps filled from 16- and 8-bit rows, the mask maker and the header reader
// that keeps the file's palette.
#include "client/gfx/Bitmap.h"
#include "client/gfx/RenderFramework.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kFilePaletteOffset = 54;

// The target's rows, made when it has none; null for a bitmap of no size.
BYTE* TargetRows(CBitmapData& target, int bytesPerPixel)
{
    // These checks let the callers write width * bytesPerPixel bytes in each row without testing
    // again.
    if (target.m_nWidth <= 0 || target.m_nHeight <= 0 || target.m_nBytesPerPixel != bytesPerPixel ||
        target.m_nPitch < target.m_nWidth * bytesPerPixel)
        return nullptr;
    // An existing buffer is reused and taken to hold pitch * height bytes, so whoever changes the
    // bitmap's size must replace it.
    if (!target.m_pData)
        target.m_pData = std::make_unique<BYTE[]>(static_cast<size_t>(target.m_nPitch) * target.m_nHeight);
    return target.m_pData.get();
}

}  // namespace

// Hides the base Parse rather than overriding it, so a call through a CBitmapData reference does
// not set the palette pointer. That pointer leads into the caller's file image and must not
// outlive it.
void CBitmapFileData::Parse(const BYTE* fileImage, size_t size)
{
    CBitmapData::Parse(fileImage, size);
    if (fileImage && size >= kFilePaletteOffset && m_pFile == fileImage)
        m_pFilePalette = fileImage + kFilePaletteOffset;
}

void FillBitmapFrom16(CBitmapData& target, const WORD* rows, int sourcePitch)
{
    BYTE* out = TargetRows(target, 3);
    if (!out || !rows || sourcePitch < target.m_nWidth * 2)
        return;
    const bool is565 = g_nPixelFormat == 565;
    const int height = target.m_nHeight;
    for (int i = 0; i < height; ++i) {
        // Output row 0 takes the last source row: with height 3, rows 0, 1, 2 come from 2, 1, 0.
        // The pitch is in bytes, hence the step through a byte pointer.
        const auto* src = reinterpret_cast<const WORD*>(reinterpret_cast<const BYTE*>(rows) +
                                                        static_cast<size_t>(height - 1 - i) * sourcePitch);
        BYTE* dst = out + static_cast<size_t>(i) * target.m_nPitch;
        for (int x = 0; x < target.m_nWidth; ++x, dst += 3) {
            const unsigned d = src[x];
            if (is565) {
                dst[0] = static_cast<BYTE>((d & 0x1F) << 3);
                dst[1] = static_cast<BYTE>(((d >> 5) & 0x3F) << 2);
                dst[2] = static_cast<BYTE>((d >> 11) << 3);
            } else {
                dst[0] = static_cast<BYTE>(((d >> 10) & 0x1F) << 3);
                dst[1] = static_cast<BYTE>(((d >> 5) & 0x1F) << 3);
                dst[2] = static_cast<BYTE>((d & 0x1F) << 3);
            }
        }
    }
}

void FillBitmapFrom8(CBitmapData& target, const BYTE* rows, int sourcePitch)
{
    BYTE* out = TargetRows(target, 1);
    if (!out || !rows || sourcePitch < target.m_nWidth)
        return;
    const int height = target.m_nHeight;
    // Copies the width rather than the pitch, as the two sides may pad their rows differently.
    for (int i = 0; i < height; ++i)
        std::memcpy(out + static_cast<size_t>(i) * target.m_nPitch, rows + static_cast<size_t>(height - 1 - i) * sourcePitch,
                    static_cast<size_t>(target.m_nWidth));
}

// Works in place and replaces the indices, so a second run would look up the 0s and 1s as palette
// indices.
void MakeBitmapMask(CBitmapData& bitmap, bool flip)
{
    BYTE* rows = TargetRows(bitmap, 1);
    if (!rows || !bitmap.GetData())
        return;
    // Deciding once per palette entry reduces the pixel loop to a table lookup.
    BYTE value[256];
    for (int i = 0; i < 256; ++i) {
        const BmpPaletteEntry& e = bitmap.m_aPalette[i];
        value[i] = e.r + e.g + e.b > 0 ? 1 : 0;
    }
    const size_t pitch = static_cast<size_t>(bitmap.m_nPitch);
    for (int y = 0; y < bitmap.m_nHeight; ++y) {
        BYTE* row = rows + y * pitch;
        for (int x = 0; x < bitmap.m_nWidth; ++x)
            row[x] = value[row[x]];
    }
    if (flip) {
        std::unique_ptr<BYTE[]> line = std::make_unique<BYTE[]>(pitch);
        // Swaps whole rows from both ends towards the middle: with height 5, rows 0 and 4, then 1
        // and 3, while row 2 stays.
        for (int top = 0, bottom = bitmap.m_nHeight - 1; top < bottom; ++top, --bottom) {
            std::memcpy(line.get(), rows + top * pitch, pitch);
            std::memcpy(rows + top * pitch, rows + bottom * pitch, pitch);
            std::memcpy(rows + bottom * pitch, line.get(), pitch);
        }
    }
}
