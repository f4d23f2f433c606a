/*
 * Loads a BMP member as one packed block, answers questions about its layout, builds a palette
 * from its colour table, writes it back as a file and draws it through GDI. No parsed header is
 * kept: ReadHeader reads it afresh for each question, and ColorCount, PaletteSize and RowBytes
 * derive the layout from the result. ReadBmpFile hands out a block only after IsValidDib has
 * passed it, and CDib builds its palette and source rectangle from that block.
 */
#include "client/res/Dib.h"

#include "client/res/ResFile.h"
#include "platform/Gdi.h"

#include <cstring>

namespace {

constexpr size_t kFileHeaderSize = 14;
constexpr DWORD kWindowsHeaderSize = 40;
constexpr DWORD kCoreHeaderSize = 12;
// A picture larger than this is refused before anything is allocated.
constexpr long kMaxBmpBytes = 64L << 20;

// The top byte is made unsigned before the shift, since 128 or more shifted by 24 would reach the
// sign bit of an int.
uint32_t Le32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32_t)p[3] << 24); }
uint16_t Le16(const BYTE* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
void Put32(std::vector<BYTE>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back((BYTE)(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& out, uint16_t v) {
    out.push_back((BYTE)v);
    out.push_back((BYTE)(v >> 8));
}

// The header fields every accessor needs, read within the block's bounds.
struct DibHeader {
    DWORD size = 0;
    bool windows = false;  // the 40-byte form (or a later form that starts with it)
    // 64 bits hold both the unsigned 16-bit sizes of the 12-byte header and the signed 32-bit
    // sizes of the longer forms.
    int64_t width = 0;
    int64_t height = 0;
    WORD planes = 0;
    WORD bitCount = 0;
    DWORD compression = 0;
    DWORD sizeImage = 0;
    DWORD clrUsed = 0;
};

// The first four bytes give the header's own size, which picks the layout. The 12-byte form leaves
// compression, sizeImage and clrUsed untouched, so the caller must pass a freshly constructed h
// for them to be 0.
bool ReadHeader(const DibBlock& dib, DibHeader& h) {
    const auto& b = dib.bytes;
    if (b.size() < 4) return false;
    h.size = Le32(b.data());
    if (h.size == kCoreHeaderSize) {
        if (b.size() < kCoreHeaderSize) return false;
        h.windows = false;
        h.width = Le16(&b[4]);
        h.height = Le16(&b[6]);
        h.planes = Le16(&b[8]);
        h.bitCount = Le16(&b[10]);
        return true;
    }
    // The last field read below ends at byte 36, so a header of at least 40 bytes lying inside the
    // block covers them all.
    if (h.size < kWindowsHeaderSize || h.size > 124 || b.size() < h.size) return false;
    h.windows = true;
    h.width = (int32_t)Le32(&b[4]);
    h.height = (int32_t)Le32(&b[8]);
    h.planes = Le16(&b[12]);
    h.bitCount = Le16(&b[14]);
    h.compression = Le32(&b[16]);
    h.sizeImage = Le32(&b[20]);
    h.clrUsed = Le32(&b[32]);
    return true;
}

// A nonzero clrUsed overrides the count that the depth implies. Depths above 8 bits have no table
// unless clrUsed asks for one.
WORD ColorCount(const DibHeader& h) {
    if (h.windows && h.clrUsed != 0) return (WORD)h.clrUsed;
    switch (h.bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// 256 colours take 1024 bytes after a long header and 768 after the 12-byte one.
DWORD PaletteSize(const DibHeader& h) { return (DWORD)ColorCount(h) * (h.windows ? 4 : 3); }

// Rows are padded to whole 32-bit units: 3 pixels of 24 bits make 72 bits, (72 + 31) / 32 gives 3
// units, so the row takes 12 bytes.
uint64_t RowBytes(const DibHeader& h) { return ((uint64_t)h.bitCount * (uint64_t)h.width + 31) / 32 * 4; }

}  // namespace

bool IsValidDib(const DibBlock& dib) {
    DibHeader h;
    if (!ReadHeader(dib, h)) return false;
    // A negative height, which marks a top-down picture, is refused, so a block that passes has
    // its rows stored bottom-up, as DrawDib assumes.
    if (h.width <= 0 || h.height <= 0 || h.planes != 1) return false;
    switch (h.bitCount) {
    case 1: case 4: case 8: case 24: break;
    case 16: case 32:
        if (!h.windows) return false;
        break;
    default: return false;
    }
    if (h.windows) {
        // This limit has to come before PaletteSize, because ColorCount narrows clrUsed to 16
        // bits: 65537 would count as 1 colour.
        if (h.clrUsed > 256 || (h.bitCount <= 8 && h.clrUsed > (1u << h.bitCount))) return false;
        bool rle = (h.compression == 1 && h.bitCount == 8) || (h.compression == 2 && h.bitCount == 4);
        if (h.compression != 0 && !rle) return false;
        uint64_t bitsAt = (uint64_t)h.size + PaletteSize(h);
        if (bitsAt > dib.bytes.size()) return false;
        // Run-length rows have no fixed length, so the size stated in the header is used. For
        // plain rows the product stays below 2^64 even with the largest 32-bit width and height at
        // 32 bits a pixel.
        uint64_t image = rle ? h.sizeImage : RowBytes(h) * (uint64_t)h.height;
        // The subtraction cannot wrap, because bitsAt was just found to be no larger than the
        // block.
        return image <= dib.bytes.size() - bitsAt;
    }
    uint64_t bitsAt = (uint64_t)h.size + PaletteSize(h);
    if (bitsAt > dib.bytes.size()) return false;
    return RowBytes(h) * (uint64_t)h.height <= dib.bytes.size() - bitsAt;
}

std::unique_ptr<DibBlock> ReadBmpFile(CResFile& file) {
    long size = file.GetLength();
    BYTE fileHeader[kFileHeaderSize];
    if (size < (long)kFileHeaderSize || size > kMaxBmpBytes) return nullptr;
    // The letters B and M read as the little-endian value 0x4D42. This read also moves the member
    // past its file header, so the next one starts at the bitmap header.
    if (file.Read(fileHeader, kFileHeaderSize) != kFileHeaderSize || Le16(fileHeader) != 0x4D42) return nullptr;
    auto dib = std::make_unique<DibBlock>();
    dib->bytes.assign((size_t)size - kFileHeaderSize, 0);
    if (file.Read(dib->bytes.data(), (UINT)dib->bytes.size()) != dib->bytes.size()) return nullptr;
    // The header is believed only when the picture it describes fits the member.
    if (!IsValidDib(*dib)) return nullptr;
    return dib;
}

const BYTE* FindDibBits(const DibBlock& dib) {
    DibHeader h;
    if (!ReadHeader(dib, h)) return nullptr;
    size_t at = (size_t)h.size + PaletteSize(h);
    // An offset equal to the block's size is accepted, so the pointer can be one past the end;
    // callers that read pixels need IsValidDib first.
    return at <= dib.bytes.size() ? dib.bytes.data() + at : nullptr;
}

int GetDibWidth(const DibBlock& dib) {
    DibHeader h;
    return ReadHeader(dib, h) ? (int)h.width : 0;
}

int GetDibHeight(const DibBlock& dib) {
    DibHeader h;
    return ReadHeader(dib, h) ? (int)h.height : 0;
}

DWORD GetDibPaletteSize(const DibBlock& dib) {
    DibHeader h;
    return ReadHeader(dib, h) ? PaletteSize(h) : 0;
}

WORD GetDibColorCount(const DibBlock& dib) {
    DibHeader h;
    return ReadHeader(dib, h) ? ColorCount(h) : 0;
}

BOOL MakeDibPalette(const DibBlock* dib, DibPalette& palette) {
    // Cleared before any test, so a failure leaves an empty palette and not the previous one.
    palette = DibPalette();
    DibHeader h;
    if (!dib || !ReadHeader(*dib, h)) return FALSE;
    WORD count = ColorCount(h);
    size_t entry = h.windows ? 4 : 3;
    if (count == 0 || (size_t)h.size + count * entry > dib->bytes.size()) return FALSE;
    palette.palVersion = 0x300;
    const BYTE* table = dib->bytes.data() + h.size;
    for (WORD i = 0; i < count; ++i) {
        const BYTE* c = table + i * entry;
        // The table stores blue, green, red. The fourth byte of the long form is dropped and the
        // flags are set to 0.
        palette.entries.push_back({c[2], c[1], c[0], 0});
    }
    return TRUE;
}

std::unique_ptr<DibBlock> CopyDibHandle(const DibBlock* dib) {
    if (!dib) return nullptr;
    auto copy = std::make_unique<DibBlock>();
    copy->bytes.assign(dib->bytes.size(), 0);
    return copy;
}

// Writes only pictures with the 40-byte header. The output is cleared after the tests, so a
// refusal leaves the caller's bytes as they were.
BOOL WriteBmpFile(const DibBlock& dib, std::vector<BYTE>& out) {
    DibHeader h;
    if (!ReadHeader(dib, h) || h.size != kWindowsHeaderSize) return FALSE;
    uint64_t image = (h.compression == 1 || h.compression == 2) ? h.sizeImage : RowBytes(h) * (uint64_t)h.height;
    uint64_t packed = (uint64_t)h.size + PaletteSize(h) + image;
    if (packed > dib.bytes.size() || packed + kFileHeaderSize > 0xFFFFFFFFu) return FALSE;
    out.clear();
    Put16(out, 0x4D42);
    Put32(out, (uint32_t)(kFileHeaderSize + packed));
    Put16(out, 0);
    Put16(out, 0);
    // Offset of the pixels from the start of the file: with 256 colours it is 14 + 40 + 1024 =
    // 1078.
    Put32(out, (uint32_t)(kFileHeaderSize + h.size + PaletteSize(h)));
    size_t start = out.size();
    out.insert(out.end(), dib.bytes.begin(), dib.bytes.begin() + (size_t)packed);
    // The header's image size field carries the size written.
    for (int i = 0; i < 4; ++i) out[start + 20 + i] = (BYTE)(image >> (8 * i));
    return TRUE;
}

// The target is 16-bit: a palette selected into it would change nothing, so the
// colour table is read straight from the picture.
int DrawDib(HDC dc, const RECT* dest, const DibBlock* dib, const RECT* source, const DibPalette* palette) {
    (void)palette;
    if (!dib || !dc || !dest || !source || !IsValidDib(*dib)) return 0;
    const BYTE* bits = FindDibBits(*dib);
    const BYTE* header = dib->bytes.data();
    // COLORONCOLOR drops surplus rows and columns when shrinking, where other modes would combine
    // their colours.
    SetStretchBltMode(dc, COLORONCOLOR);
    const int destWidth = dest->right - dest->left, destHeight = dest->bottom - dest->top;
    const int srcWidth = source->right - source->left, srcHeight = source->bottom - source->top;
    int result;
    if (destWidth == srcWidth && destHeight == srcHeight) {
        // The rows are stored bottom-up: the source's y counts from the last row.
        const int height = GetDibHeight(*dib);
        // With a height of 100 and a source from 10 to 30, the source's lower edge lies 100 - 30 =
        // 70 rows above the bottom of the picture.
        result = SetDIBitsToDevice(dc, dest->left, dest->top, (DWORD)destWidth, (DWORD)destHeight, source->left,
                                   height - source->bottom, 0, (UINT)height, bits, header, DIB_RGB_COLORS);
        TRACE("setdib Bit Success = %d\n", result);
    } else {
        result = StretchDIBits(dc, dest->left, dest->top, destWidth, destHeight, source->left, source->top, srcWidth,
                               srcHeight, bits, header, DIB_RGB_COLORS, SRCCOPY);
    }
    return result;
}

// The message box holds the caller until it is dismissed. PostQuitMessage then only queues the
// quit, so control returns to the caller and the message loop ends later.
void ShowErrorAndQuit(const char* text) {
    MessageBox(nullptr, text, "Error Msg", MB_OK);
    PostQuitMessage(0);
}

// A member that cannot be opened or read leaves m_pDib null, the palette empty and the source
// rectangle all zero; nothing is thrown or shown for it here, so the caller has to check GetDib.
CDib::CDib(const char* memberName) : m_strFileName(memberName ? memberName : "") {
    CResFile file;
    if (memberName && file.Open(memberName, RES_MODE_READ)) m_pDib = ReadBmpFile(file);
    MakeDibPalette(m_pDib.get(), m_Palette);
    if (m_pDib) m_rcSource = RECT{0, 0, GetDibWidth(*m_pDib), GetDibHeight(*m_pDib)};
    file.Close();
}

CDib::~CDib() = default;

// The result tells whether a picture is held, not whether GDI managed to draw it.
const BYTE* CDib::Draw(HDC dc, const RECT* dest) {
    if (!m_pDib) return nullptr;
    DrawDib(dc, dest, m_pDib.get(), &m_rcSource, &m_Palette);
    return m_pDib->bytes.data();
}
