// Shots read back: what WritePng565 wrote comes back pixel for pixel (5-6-5
// survives the 8-bit channels), and a file that is no such picture keeps nothing.
#include "platform/Headless.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string TempPath(const char* name)
{
    char tmpl[] = "/tmp/bramwold-shot-XXXXXX";
    EXPECT_NE(mkdtemp(tmpl), nullptr);
    return std::string(tmpl) + "/" + name;
}

TEST(ShotFile, ReadsBackWhatWasWrittenPixelForPixel)
{
    // Every red and blue value and every green value, once each, in a pitch wider than the row.
    const int width = 64, height = 33, pitch = width * 2 + 6;
    std::vector<uint8_t> rows(static_cast<size_t>(pitch) * height);
    std::vector<uint16_t> expected;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint16_t p = static_cast<uint16_t>(((x & 31) << 11) | (x << 5) | (y & 31));
            std::memcpy(&rows[static_cast<size_t>(y) * pitch + x * 2], &p, 2);
            expected.push_back(p);
        }
    const std::string path = TempPath("shot.png");
    ASSERT_TRUE(platform::WritePng565(path, reinterpret_cast<const uint16_t*>(rows.data()), width, height, pitch));
    std::vector<uint16_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platform::ReadPng565(path, &pixels, &w, &h));
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, height);
    EXPECT_EQ(pixels, expected);
    std::remove(path.c_str());
}

TEST(ShotFile, KeepsNothingOfAFileThatIsNoPicture)
{
    const std::string path = TempPath("junk.png");
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fputs("\x89PNG\r\n\x1a\n but nothing after it", f);
    std::fclose(f);
    std::vector<uint16_t> pixels = {1, 2, 3};
    int w = 5, h = 5;
    EXPECT_FALSE(platform::ReadPng565(path, &pixels, &w, &h));
    EXPECT_TRUE(pixels.empty());
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_FALSE(platform::ReadPng565(path + ".missing", &pixels, &w, &h));
    std::remove(path.c_str());
}

}  // namespace
