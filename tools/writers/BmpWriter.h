// The BMP writer of the sample data: uncompressed 8-bit paletted and 24-bit
// files with a BITMAPINFOHEADER. Rows are given in the order they are stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
};

// The file: header, info header, palette (4 bytes an entry: blue, green, red,
// 0) and the rows as given, each already padded to a multiple of 4 bytes.
Bytes BmpFile(int width, int height, int bits, int colorsUsed, const Bytes& palette, const Bytes& rows);

// A 24-bit picture of width x height pixels, pixels[row * width + x]; row 0 is
// stored first.
Bytes Bmp24(int width, int height, const std::vector<Rgb>& pixels);
// An 8-bit picture of palette indices with up to 256 colours (colorsUsed =
// palette size, or 0 when all 256 are given); row 0 is stored first.
Bytes Bmp8(int width, int height, const std::vector<uint8_t>& indices, const std::vector<Rgb>& palette,
           int colorsUsed);

// A 24-bit picture being drawn, px[y * w + x]; row 0 is stored first.
struct RgbImage {
    int w, h;
    std::vector<Rgb> px;
    RgbImage(int width, int height, Rgb fill = {});
    Rgb& At(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    // Fills x0 <= x < x1 by y0 <= y < y1, clipped to the picture.
    void Rect(int x0, int y0, int x1, int y1, Rgb c);
    // A border `thickness` pixels wide: light along the top and left, dark along the bottom and right.
    void Frame(int thickness, Rgb light, Rgb dark);
    Bytes Bmp() const { return Bmp24(w, h, px); }
};

}  // namespace writers
