// Run-length images straight from the input: validated, then drawn clipped.
#include "client/gfx/Blit.h"

#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6) return 0;
    // The first six bytes place the image and the clip rectangle.
    const int x = int(int8_t(data[0])) * 7, y = int(int8_t(data[1])) * 5;
    SetBlitClipRect(data[2], data[3], 800 - data[4], 600 - data[5]);
    std::vector<BYTE> img(data + 6, data + size);
    if (!ValidateRleImage(img.data(), img.size())) return 0;
    static std::vector<WORD> pixels(832 * 600);
    BltRle(x, y, img.data(), pixels.data(), 1664);
    BltRleTranslucent(x + 400, y + 300, img.data(), pixels.data(), 1664);
    BltRleTinted(x - 100, y + 100, img.data(), pixels.data(), 1664);
    BltRleAnimated(x, y + 200, img.data(), pixels.data(), 1664);
    return 0;
}
