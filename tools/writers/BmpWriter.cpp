/*
 * Turns pixels into BMP files: the picture functions pack them into padded rows, and BmpFile puts
 * the two headers and the palette in front. RgbImage is a canvas that draws with clipping and
 * leaves through the 24-bit path. A positive height means bottom-up storage, so row 0 shows at the
 * bottom.
 */
#include "tools/writers/BmpWriter.h"

#include "tools/writers/SampleWriters.h"

#include <algorithm>

namespace writers {

Bytes BmpFile(int width, int height, int bits, int colorsUsed, const Bytes& palette, const Bytes& rows)
{
    // Where the rows begin: 54 bytes of headers, then the palette, so 1078 with 256 colours.
    const uint32_t offset = 14 + 40 + uint32_t(palette.size());
    ByteWriter w;
    w.U8('B').U8('M').U32(offset + uint32_t(rows.size())).U16(0).U16(0).U32(offset);
    w.U32(40).I32(width).I32(height).U16(1).U16(uint32_t(bits)).U32(0 /* BI_RGB */).U32(uint32_t(rows.size()));
    // 2835 pixels per metre is about 72 dpi.
    w.U32(2835).U32(2835).U32(uint32_t(colorsUsed)).U32(0);
    w.Raw(palette).Raw(rows);
    return w.Take();
}

Bytes Bmp24(int width, int height, const std::vector<Rgb>& pixels)
{
    // Rounded up to a multiple of 4: three pixels take 9 bytes and are stored in 12.
    const size_t stride = (size_t(width) * 3 + 3) / 4 * 4;
    Bytes rows(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgb& c = pixels[size_t(y) * width + x];
            uint8_t* p = &rows[size_t(y) * stride + size_t(x) * 3];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
        }
    return BmpFile(width, height, 24, 0, Bytes(), rows);
}

Bytes Bmp8(int width, int height, const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
           int colorsUsed)
{
    Bytes table;
    for (const Rgb& c : palette) {
        table.push_back(c.b);
        table.push_back(c.g);
        table.push_back(c.r);
        table.push_back(0);
    }
    const size_t stride = (size_t(width) + 3) / 4 * 4;
    Bytes rows(stride * size_t(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rows[size_t(y) * stride + x] = indices[size_t(y) * width + x];
    return BmpFile(width, height, 8, colorsUsed, table, rows);
}

RgbImage::RgbImage(int width, int height, Rgb fill)
    : w(width), h(height), px(size_t(width) * size_t(height), fill)
{
}

void RgbImage::Rect(int x0, int y0, int x1, int y1, Rgb c)
{
    // A rectangle that is inverted or wholly outside the picture leaves both loops empty.
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
            At(x, y) = c;
}

void RgbImage::Frame(int thickness, Rgb light, Rgb dark)
{
    Rect(0, 0, w, thickness, light);
    Rect(0, 0, thickness, h, light);
    // Dark is drawn last, so it wins in the top right and bottom left corners.
    Rect(0, h - thickness, w, h, dark);
    Rect(w - thickness, 0, w, h, dark);
}

}  // namespace writers
