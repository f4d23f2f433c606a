/*
 * Builds an 8-bit PCX picture in memory and writes it as header, run-length coded rows, a marker
 * byte and the palette. The header is what holds the size: InitPcxHeader stores width and height
 * there, and WritePcx reads them back to check the buffers and to walk the rows.
 */
#include "client/gfx/Pcx.h"

#include "platform/Text.h"

#include <cstring>

std::unique_ptr<CPcxImage> MakePcxImage(int width, int height)
{
    auto image = std::make_unique<CPcxImage>();
    InitPcxHeader(image->abyHeader, width, height);
    return image;
}

// Low byte first, whatever the host's byte order: 800 (0x320) becomes 0x20, 0x03.
static void Put16(BYTE* p, int v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

void InitPcxHeader(BYTE* h, int width, int height)
{
    // Every byte is set, the palette area's tail included.
    std::memset(h, 0, 128);
    h[0] = 10;
    h[1] = 5;
    h[2] = 1;
    h[3] = 8;
    // The window's last column and row are inclusive, hence the - 1.
    Put16(h + 8, width - 1);
    Put16(h + 10, height - 1);
    Put16(h + 12, width);
    Put16(h + 14, height);
    h[16] = 0x5F;
    h[17] = 0x47;
    h[18] = 0x3B;
    std::memset(h + 19, 0xFF, 30);
    h[65] = 1;
    Put16(h + 66, width);
}

void EncodePcxRow(const BYTE* row, int count, std::vector<BYTE>& out)
{
    int i = 0;
    while (i < count) {
        const BYTE v = row[i];
        int run = 1;
        while (i + run < count && run < 63 && row[i + run] == v) ++run;
        // The two top bits mark a count byte, leaving six bits, at most 63, for the run. Three
        // bytes of 5 become C3 05; a lone C8 must go out as C1 C8 or it would be read as a count.
        if (run > 1 || v >= 0xC0) {
            out.push_back(BYTE(0xC0 | run));
            out.push_back(v);
        } else {
            out.push_back(v);
        }
        i += run;
    }
}

bool WritePcxRow(const BYTE* row, int count, FILE* file)
{
    std::vector<BYTE> out;
    EncodePcxRow(row, count, out);
    return out.empty() || std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

int WritePcx(const CPcxImage& image)
{
    const BYTE* h = image.abyHeader;
    const int width = h[12] | h[13] << 8, height = h[14] | h[15] << 8;
    if (image.fileName.empty() || image.palette.size() < 768 || image.pixels.size() < size_t(width) * size_t(height))
        return -1;
    const std::string path = platform::ToHostPath(image.fileName);
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (f == nullptr) return -1;
    bool ok = std::fwrite(h, 1, 128, f) == 128;
    for (int y = 0; ok && y < height; ++y) ok = WritePcxRow(image.pixels.data() + size_t(y) * width, width, f);
    const BYTE marker = 12;
    ok = ok && std::fwrite(&marker, 1, 1, f) == 1 && std::fwrite(image.palette.data(), 1, 768, f) == 768;
    // The file is closed even after a failed write, and a failed close counts as well, because
    // buffered bytes may reach the disk only then.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return -1;
    }
    return 0;
}

void FreePcxImage(CPcxImage& image)
{
    image.palette.clear();
    image.pixels.clear();
}
