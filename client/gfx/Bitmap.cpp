/*
 * Turns BMP file images into rows held top first, and repacks pixels into 16-bit words laid out by
 * channel masks. CBitmapData checks the file, lets Parse fill in the header fields and palette,
 * then copies the rows. CPixelConverter allocates its buffer and derives shifts from the masks on
 * construction; its conversion methods then pass colours through Pack and write them row by row.
 * The masks must be set before converting, because changing them does not repack words already
 * written.
 */
#include "client/gfx/Bitmap.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Built byte by byte, so the address needs no alignment and the host's byte order does not matter.
uint16_t Le16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// The bytes are widened to unsigned first, as shifting a high top byte by 24 in an int would reach
// the sign bit.
int32_t Le32(const BYTE* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                                (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24));
}

// File header (14 bytes), info header up to the bit count, palette of 256 entries.
constexpr size_t kHeaderBytes = 30;
// The 14-byte file header plus a 40-byte info header.
constexpr size_t kPaletteOffset = 54;

// The count of trailing zeros is undefined for 0, hence the test. A mask of 0xF800 gives 11.
int MaskShift(DWORD mask) { return mask ? __builtin_ctz(mask) : 0; }
int MaskBits(DWORD mask) { return __builtin_popcount(mask); }

}  // namespace

CBitmapData::CBitmapData(const BYTE* fileImage, size_t size)
{
    // The file is outside input: its sizes and offset are checked before they
    // size or address anything, and a file that fails gets no rows at all.
    constexpr size_t kInfoEnd = 54;
    constexpr int kMaxSide = 4096;
    if (!fileImage || size < kInfoEnd || Le16(fileImage) != 0x4D42)
        return;
    const int32_t width = Le32(fileImage + 18), height = Le32(fileImage + 22);
    const int bits = Le16(fileImage + 28);
    const uint32_t compression = static_cast<uint32_t>(Le32(fileImage + 30));
    // Kept unsigned, so an offset with its top bit set becomes huge and fails the comparison with
    // size instead of pointing before the image.
    const uint32_t offset = static_cast<uint32_t>(Le32(fileImage + 10));
    if (compression != 0 || (bits != 8 && bits != 24) || width < 1 || width > kMaxSide || height < 1 ||
        height > kMaxSide)
        return;
    // BMP rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16. With the
    // side limit already applied, pitch times height stays at or below 12288 * 4096, so the
    // product cannot overflow.
    const size_t pitch = (static_cast<size_t>(width) * (bits / 8) + 3) & ~size_t(3);
    // The offset is compared first so that size - offset cannot wrap round.
    if (offset > size || pitch * static_cast<size_t>(height) > size - offset)
        return;
    Parse(fileImage, size);
    // Parse works out the pitch on its own. The copy below uses the local pitch while readers step
    // by GetPitch, so the two must agree.
    if (m_nWidth != width || m_nHeight != height || static_cast<size_t>(m_nPitch) != pitch) {
        m_nWidth = m_nHeight = m_nBytesPerPixel = m_nPitch = 0;
        return;
    }
    m_pData = std::make_unique<BYTE[]>(pitch * static_cast<size_t>(height));
    // The file stores the bottom row first; the copy holds the top row first.
    for (int row = 0; row < height; ++row)
        std::memcpy(m_pData.get() + static_cast<size_t>(row) * pitch,
                    fileImage + offset + static_cast<size_t>(height - 1 - row) * pitch, pitch);
}

// Reads header fields and palette only and copies no pixels. The stored file pointers refer to the
// caller's memory and are usable only as long as it lives.
void CBitmapData::Parse(const BYTE* fileImage, size_t size)
{
    if (!fileImage || size < kHeaderBytes)
        return;
    m_pFile = fileImage;
    m_pInfoHeader = fileImage + 14;
    if (Le16(fileImage) != 0x4D42)
        return;
    m_nWidth = Le32(fileImage + 18);
    m_nHeight = Le32(fileImage + 22);
    int bits = Le16(fileImage + 28);
    switch (bits) {
    case 8:
        m_nBytesPerPixel = 1;
        // The palette is taken only when all 256 entries fit, that is from 1078 bytes up;
        // otherwise m_aPalette keeps its former contents.
        if (size >= kPaletteOffset + 256 * 4) {
            for (int i = 0; i < 256; ++i) {
                const BYTE* e = fileImage + kPaletteOffset + i * 4;
                // The file stores each entry as blue, green, red, reserved, so red and blue change
                // places.
                m_aPalette[i] = {e[2], e[1], e[0], e[3]};
            }
        }
        break;
    case 16:
        m_nBytesPerPixel = 2;
        break;
    case 24:
        m_nBytesPerPixel = 3;
        break;
    default:
        m_nBytesPerPixel = 0;
        break;
    }
    // The width is outside input: a row whose length an int cannot hold is no picture.
    int64_t pitch = (int64_t(m_nWidth) * m_nBytesPerPixel + 3) & ~int64_t(3);
    // For example, a width of 800000000 at 3 bytes needs 2400000000 bytes, above INT_MAX. The
    // width itself stays as read.
    if (pitch < 0 || pitch > INT_MAX) {
        m_nBytesPerPixel = 0;
        pitch = 0;
    }
    m_nPitch = int(pitch);
}

CPixelConverter::CPixelConverter(int sourceLayout, int width, int height, int sourcePitch, const WORD* source16,
                                 int alphaPitch, const BYTE* alphaBytes, DWORD redMask, DWORD greenMask,
                                 DWORD blueMask, DWORD alphaMask, bool colourKey)
    : CPixelConverter(width, height, redMask, greenMask, blueMask, alphaMask, colourKey)
{
    Convert16(sourceLayout, sourcePitch, source16, alphaPitch, alphaBytes);
}

// The initialisers rely on the members' declaration order: the pitch needs the clamped width, the
// buffer needs both. A width of 5 gives 10 bytes, rounded to 12, so rows lie 6 words apart. The
// buffer starts zeroed, and the extra word keeps it non-empty at size 0.
CPixelConverter::CPixelConverter(int width, int height, DWORD redMask, DWORD greenMask, DWORD blueMask,
                                 DWORD alphaMask, bool colourKey)
    : m_nWidth(std::max(width, 0)), m_nHeight(std::max(height, 0)), m_nPitch((m_nWidth * 2 + 3) & ~3),
      m_pPixels(std::make_unique<WORD[]>(static_cast<size_t>(m_nPitch / 2) * m_nHeight + 1)), m_bColourKey(colourKey)
{
    SetChannelMasks(redMask, greenMask, blueMask, alphaMask);
}

void CPixelConverter::SetChannelMasks(DWORD redMask, DWORD greenMask, DWORD blueMask, DWORD alphaMask)
{
    // Pack uses the same indices: 0 blue, 1 green, 2 red.
    const DWORD masks[3] = {blueMask, greenMask, redMask};
    for (int i = 0; i < 3; ++i) {
        m_anShift[i] = MaskShift(masks[i]);
        // Low bits a channel loses from its 8: a green mask of 0x07E0 has 6 bits and drops 2. An
        // empty mask drops all 8.
        m_anDropped[i] = std::clamp(8 - MaskBits(masks[i]), 0, 8);
    }
    m_wAlphaBits = static_cast<WORD>(alphaMask);
}

// With 565 masks, (255, 128, 0) gives 31 << 11 | 32 << 5 = 0xFC00. Only the low 8 bits of each
// value count, and the alpha bits are left to the callers.
WORD CPixelConverter::Pack(int r, int g, int b) const
{
    auto channel = [&](int v, int i) { return m_anDropped[i] >= 8 ? 0 : ((v & 0xFF) >> m_anDropped[i]) << m_anShift[i]; };
    return static_cast<WORD>(channel(r, 2) | channel(g, 1) | channel(b, 0));
}

// Rows keep their order. The caller must supply m_nHeight rows of m_nWidth pixels, since no source
// size is passed to check against.
void CPixelConverter::Convert16(int sourceLayout, int sourcePitch, const WORD* source16, int alphaPitch,
                                const BYTE* alphaBytes)
{
    if (!source16)
        return;
    const auto* src = reinterpret_cast<const BYTE*>(source16);
    for (int y = 0; y < m_nHeight; ++y) {
        WORD* out = Row(y);
        const BYTE* in = src + static_cast<size_t>(y) * sourcePitch;
        const BYTE* alpha = alphaBytes ? alphaBytes + static_cast<size_t>(y) * alphaPitch : nullptr;
        for (int x = 0; x < m_nWidth; ++x) {
            WORD d = static_cast<WORD>(in[x * 2] | (in[x * 2 + 1] << 8));
            int r, g, b;
            // Any layout other than 565 is read as 555. Widening leaves the low bits 0, so a full
            // 5-bit channel of 31 becomes 248.
            if (sourceLayout == 565) {
                r = (d >> 11) << 3;
                g = ((d >> 5) & 0x3F) << 2;
                b = (d & 0x1F) << 3;
            } else {
                r = ((d >> 10) & 0x1F) << 3;
                g = ((d >> 5) & 0x1F) << 3;
                b = (d & 0x1F) << 3;
            }
            WORD v = Pack(r, g, b);
            if (m_bColourKey) {
                // Alpha bytes, when given, decide alone, so a black pixel can be opaque. Without
                // them a source word of 0 is the transparent one.
                bool opaque = alpha ? alpha[x] != 0 : d != 0;
                v = opaque ? static_cast<WORD>(v | m_wAlphaBits) : 0;
            }
            out[x] = v;
        }
    }
}

void CPixelConverter::ConvertRgb24(const CBitmapBase& bitmap, bool bottomUp)
{
    if (bitmap.GetBytesPerPixel() != 3 || !bitmap.GetData())
        return;
    int rows = std::min(m_nHeight, bitmap.GetHeight()), cols = std::min(m_nWidth, bitmap.GetWidth());
    for (int i = 0; i < rows; ++i) {
        int from = bottomUp ? m_nHeight - 1 - i : i;
        if (from < 0 || from >= bitmap.GetHeight())
            continue;
        const BYTE* in = bitmap.GetData() + static_cast<size_t>(from) * bitmap.GetPitch();
        WORD* out = Row(i);
        for (int x = 0; x < cols; ++x) {
            int b = in[x * 3], g = in[x * 3 + 1], r = in[x * 3 + 2];
            WORD v = Pack(r, g, b);
            // The key tests the 8-bit colour before packing: (1, 1, 1) packs to 0 in 565 but still
            // receives the alpha bits.
            if (m_bColourKey)
                v = (r | g | b) ? static_cast<WORD>(v | m_wAlphaBits) : 0;
            out[x] = v;
        }
    }
}

void CPixelConverter::ConvertRgb24Masked(const CBitmapBase& bitmap, bool bottomUp, const CBitmapData& mask)
{
    if (bitmap.GetBytesPerPixel() != 3 || !bitmap.GetData() || !mask.GetData() || mask.GetBytesPerPixel() != 1)
        return;
    int rows = std::min({m_nHeight, bitmap.GetHeight(), mask.GetHeight()});
    int cols = std::min({m_nWidth, bitmap.GetWidth(), mask.GetWidth()});
    for (int i = 0; i < rows; ++i) {
        int from = bottomUp ? m_nHeight - 1 - i : i;
        if (from < 0 || from >= bitmap.GetHeight() || from >= mask.GetHeight())
            continue;
        const BYTE* in = bitmap.GetData() + static_cast<size_t>(from) * bitmap.GetPitch();
        const BYTE* m = mask.GetData() + static_cast<size_t>(from) * mask.GetPitch();
        WORD* out = Row(i);
        for (int x = 0; x < cols; ++x) {
            const BmpPaletteEntry& e = mask.GetPalette()[m[x]];
            // The mask pixel's palette colour decides, not its index. A black bitmap pixel under a
            // non-black mask entry therefore stays opaque.
            bool keep = m_bColourKey && (e.r | e.g | e.b);
            out[x] = keep ? static_cast<WORD>(Pack(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]) | m_wAlphaBits) : 0;
        }
    }
}

WORD CPixelConverter::SetPixel(int x, int y, int r, int g, int b, bool topDown)
{
    if (x < 0 || x >= m_nWidth || y < 0 || y >= m_nHeight)
        return 0;
    WORD v = Pack(r, g, b);
    if (m_bColourKey && (r | g | b))
        v |= m_wAlphaBits;
    // With topDown false, y counts from the bottom: in a height of 4, y = 0 lands in row 3.
    Row(topDown ? y : m_nHeight - 1 - y)[x] = v;
    return v;
}

void CPixelConverter::Fill(int r, int g, int b)
{
    WORD v = Pack(r, g, b);
    if (m_bColourKey && (r | g | b))
        v |= m_wAlphaBits;
    // Filled row by row, which leaves the padding word of an odd width untouched.
    for (int y = 0; y < m_nHeight; ++y)
        std::fill_n(Row(y), m_nWidth, v);
}
