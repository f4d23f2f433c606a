// The ".val" mesh writer of the sample data: parts of indexed triangle lists of
// 32-byte vertices (position, normal, uv), one or more variants.
#pragma once

#include <cstdint>
#include <vector>

namespace writers {

using Bytes = std::vector<uint8_t>;

struct ValVertex {
    float x = 0, y = 0, z = 0;
    float nx = 0, ny = 0, nz = 1;
    float u = 0, v = 0;
};

struct ValPart {
    int32_t texture = -1;  // index into the loader's texture list; -1: the colour
    float red = 1, green = 1, blue = 1;
    // Per variant: vertices and indices (every variant of a part the same counts).
    std::vector<std::vector<ValVertex>> vertices;
    std::vector<std::vector<uint16_t>> indices;
};

// Part count, variant count, then each part: texture, colour, counts, and the
// variants' vertices and indices.
Bytes ValMesh(const std::vector<ValPart>& parts, int variants);

}  // namespace writers
