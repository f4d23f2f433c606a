// The whole-program runs' pictures read back: a "shot" PNG as the 5-6-5 pixels
// the client presented, and the lines of a log in order.
#pragma once

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace shotfile {

struct Shot {
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;  // 5-6-5, as the game drew them
    uint16_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Reads a PNG back as 8-bit RGB rows. False for a missing file or one that is not 8-bit RGB.
inline bool ReadRgb(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    *w = static_cast<int>(png_get_image_width(png, info));
    *h = static_cast<int>(png_get_image_height(png, info));
    bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB && png_get_bit_depth(png, info) == 8;
    rgb->assign(static_cast<size_t>(*w) * *h * 3, 0);
    for (int y = 0; ok && y < *h; ++y)
        png_read_row(png, rgb->data() + static_cast<size_t>(y) * *w * 3, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return ok;
}

// The same picture as the 5-6-5 pixels the client presented.
inline bool ReadShot(const std::string& path, Shot* shot)
{
    std::vector<uint8_t> rgb;
    if (!ReadRgb(path, &shot->width, &shot->height, &rgb))
        return false;
    shot->pixels.assign(static_cast<size_t>(shot->width) * shot->height, 0);
    for (size_t i = 0; i < shot->pixels.size(); ++i) {
        const uint8_t* p = &rgb[i * 3];
        shot->pixels[i] = static_cast<uint16_t>(((p[0] >> 3) << 11) | ((p[1] >> 2) << 5) | (p[2] >> 3));
    }
    return true;
}

inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// True when `wanted` appear in this order (other lines between them).
inline bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& wanted)
{
    size_t at = 0;
    for (const std::string& line : lines)
        if (at < wanted.size() && line == wanted[at])
            ++at;
    return at == wanted.size();
}

}  // namespace shotfile
