#include "tools/mksample/ColonySceneSample.h"

#include "client/colony/KingdomScene.h"
#include "client/colony/Minimap.h"
#include "tools/writers/BmpWriter.h"

#include <algorithm>
#include <cstdint>

namespace sample {
namespace {

using writers::Rgb;

uint8_t Mix(int a, int b, float t) { return static_cast<uint8_t>(std::clamp(int(a + (b - a) * t), 0, 255)); }

// A sky of 800 x 600: a gradient from the top colour to the horizon's, with
// soft cloud bands by day and scattered stars by night. Row 0 is the top.
std::vector<uint8_t> Sky(bool day)
{
    const int w = 800, h = 600;
    const Rgb top = day ? Rgb{70, 120, 200} : Rgb{5, 8, 30};
    const Rgb horizon = day ? Rgb{190, 215, 240} : Rgb{30, 35, 80};
    std::vector<Rgb> px(size_t(w) * h);
    uint32_t r = day ? 12345u : 67890u;
    for (int y = 0; y < h; ++y) {
        const float t = float(y) / (h - 1);
        for (int x = 0; x < w; ++x) {
            Rgb c{Mix(top.r, horizon.r, t), Mix(top.g, horizon.g, t), Mix(top.b, horizon.b, t)};
            if (day) {
                // Bands that repeat every 800 pixels, so the two copies meet without a seam.
                const int band = (x * 3 + y * 7) % 800;
                if (y > 120 && y < 360 && band < 90 && ((y / 24) % 3) == 0)
                    c = {Mix(c.r, 255, 0.5f), Mix(c.g, 255, 0.5f), Mix(c.b, 255, 0.5f)};
            } else {
                r = r * 1103515245u + 12345u;
                if ((r >> 16) % 400 == 0 && y < 450)
                    c = {230, 230, 210};
            }
            px[size_t(y) * w + x] = c;
        }
    }
    return writers::Bmp24(w, h, px);
}

// The frame: 10 pixels left and right, 13 above, 10 below a black (see-through) 128 x 128 hole.
std::vector<uint8_t> MinimapFrame()
{
    const int side = CKingdomMinimap::kSize;
    const int w = side + 20, h = side + 23;
    std::vector<Rgb> px(size_t(w) * h, Rgb{120, 96, 60});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb& c = px[size_t(y) * w + x];
            const bool hole = x >= 10 && x < 10 + side && y >= 13 && y < 13 + side;
            const bool rim = x < 2 || y < 2 || x >= w - 2 || y >= h - 2 || (x >= 8 && x < 12 + side && y >= 11 &&
                                                                          y < 15 + side && !hole);
            if (hole)
                c = {0, 0, 0};
            else if (rim)
                c = {200, 170, 110};
        }
    return writers::Bmp24(w, h, px);
}

}  // namespace

void AddColonySceneFiles(std::map<std::string, std::vector<uint8_t>>& files)
{
    files[colony_files::kSkyDay] = Sky(true);
    files[colony_files::kSkyNight] = Sky(false);
    files[colony_files::kMinimapFrame] = MinimapFrame();
}

}  // namespace sample
