/*
 * Serialises a mesh into one little-endian byte stream: a file header, then for each part its own
 * header followed by the vertices and indices of each variant in turn.
 */
#include "tools/writers/ValWriter.h"

#include "tools/writers/SampleWriters.h"

#include <cstring>

namespace writers {
namespace {

void F32(ByteWriter& w, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, 4);
    w.U32(bits);
}

}  // namespace

Bytes ValMesh(const std::vector<ValPart>& parts, int variants)
{
    ByteWriter w;
    w.I32(int32_t(parts.size())).I32(variants);
    for (const ValPart& part : parts) {
        // Variant 0 sets the counts written for the whole part, so every other variant needs at
        // least as many entries.
        const size_t n = part.vertices.empty() ? 0 : part.vertices[0].size();
        const size_t m = part.indices.empty() ? 0 : part.indices[0].size();
        w.I32(part.texture);
        F32(w, part.red);
        F32(w, part.green);
        F32(w, part.blue);
        w.I32(int32_t(n)).I32(int32_t(m));
        for (int k = 0; k < variants; ++k) {
            // A part with fewer variants than the file repeats its variant 0; with 1 stored and 3
            // asked for, the same vertices go out three times.
            const size_t kv = size_t(k) < part.vertices.size() ? size_t(k) : 0;
            for (size_t i = 0; i < n; ++i) {
                const ValVertex& v = part.vertices[kv][i];
                for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
                    F32(w, f);
            }
            const size_t ki = size_t(k) < part.indices.size() ? size_t(k) : 0;
            for (size_t i = 0; i < m; ++i)
                w.U16(part.indices[ki][i]);
        }
    }
    return w.Take();
}

}  // namespace writers
