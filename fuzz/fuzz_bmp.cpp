// BMP files: the DIB loader on an archive member (and on the bytes as a packed
// DIB), its palette and accessors, its writer, and the texture side's BMP
// header reader.
#include "client/gfx/Bitmap.h"
#include "client/res/Dib.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzCheck.h"

#include <vector>

namespace {

// What holds for every DIB the loader accepts, down to its last pixel byte.
void CheckValid(const DibBlock& dib)
{
    if (!IsValidDib(dib)) return;
    const BYTE* bits = FindDibBits(dib);
    FUZZ_CHECK(bits != nullptr);
    const size_t at = size_t(bits - dib.bytes.data());
    FUZZ_CHECK(at <= dib.bytes.size());
    unsigned sum = 0;
    for (size_t i = at; i < dib.bytes.size(); ++i) sum += bits[i - at];
    (void)sum;
    FUZZ_CHECK(GetDibWidth(dib) > 0 && GetDibHeight(dib) > 0);
    FUZZ_CHECK(GetDibPaletteSize(dib) <= dib.bytes.size());
    DibPalette palette;
    if (MakeDibPalette(&dib, palette)) FUZZ_CHECK(palette.entries.size() == GetDibColorCount(dib));
    // Written out and read back, the header describes the same picture.
    std::vector<BYTE> file;
    if (WriteBmpFile(dib, file)) {
        FUZZ_CHECK(file.size() >= 14);
        const DibBlock again{std::vector<BYTE>(file.begin() + 14, file.end())};
        FUZZ_CHECK(IsValidDib(again));
        FUZZ_CHECK(GetDibWidth(again) == GetDibWidth(dib) && GetDibHeight(again) == GetDibHeight(dib));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBitmapData bitmap;
    bitmap.Parse(data, size);
    FUZZ_CHECK(bitmap.GetPitch() >= 0 && bitmap.GetPitch() % 4 == 0);

    // The bytes as the block a loader holds, header first.
    const DibBlock raw{std::vector<BYTE>(data, data + size)};
    CheckValid(raw);
    GetDibWidth(raw);
    GetDibHeight(raw);
    GetDibColorCount(raw);
    FindDibBits(raw);
    DibPalette palette;
    MakeDibPalette(&raw, palette);

    if (!fuzz::UseMember("f.bmp", data, size)) return 0;
    CDib dib("f.bmp");
    if (const DibBlock* block = dib.GetDib()) {
        FUZZ_CHECK(IsValidDib(*block));
        CheckValid(*block);
        const RECT& r = dib.GetSourceRect();
        FUZZ_CHECK(r.right == GetDibWidth(*block) && r.bottom == GetDibHeight(*block));
        CopyDibHandle(block);
    }
    return 0;
}
