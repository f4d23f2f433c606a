// A small target for the rasterizer's tests, the two triangles of a quad, and
// the vector levels the processor has.
#pragma once

#include "platform/Raster.h"

#include <cstdint>
#include <vector>

namespace raster_test {

template <int W, int H>
struct Frame {
    std::vector<uint16_t> color = std::vector<uint16_t>(size_t(W) * H, 0x1234);
    std::vector<uint16_t> depth = std::vector<uint16_t>(size_t(W) * H, 0xFFFF);
    platform::raster::Target Make(bool z = false)
    {
        platform::raster::Target t;
        t.color = color.data();
        t.colorPitch = W * 2;
        t.depth = z ? depth.data() : nullptr;
        t.depthPitch = W * 2;
        t.width = W;
        t.height = H;
        t.clipRight = W;
        t.clipBottom = H;
        return t;
    }
    uint16_t At(int x, int y) const { return color[size_t(y) * W + x]; }
};

// Two triangles of the rectangle x0..x1, y0..y1 mapped u0..u1, v0..v1, at depth z.
inline std::vector<platform::raster::Vertex> Quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                                                  float v1, uint32_t diffuse = 0xFFFFFFFFu, float z = 0)
{
    const platform::raster::Vertex tl{x0, y0, z, 1, diffuse, 0, u0, v0}, tr{x1, y0, z, 1, diffuse, 0, u1, v0};
    const platform::raster::Vertex bl{x0, y1, z, 1, diffuse, 0, u0, v1}, br{x1, y1, z, 1, diffuse, 0, u1, v1};
    return {tl, tr, bl, tr, br, bl};
}

// The vector levels to try: SSE2 up to the best the processor has (none: empty).
inline std::vector<int> Levels()
{
    std::vector<int> levels;
    const int best = platform::raster::SetVectorLevel(2);
    for (int level = 0; level <= best; ++level)
        levels.push_back(level);
    return levels;
}

}  // namespace raster_test
