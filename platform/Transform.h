// The transform-and-light stage in front of the rasterizer: mesh vertices
// (D3DFVF_VERTEX) through world x view x projection, lit by the DirectX 6
// vertex lighting, clipped, and mapped into the viewport as screen triangles.
#pragma once

#include "platform/D3D.h"
#include "platform/Raster.h"

#include <cstdint>
#include <vector>

namespace platform::tnl {

struct Setup {
    D3DMATRIX world{}, view{}, projection{};
    // The pixel rectangle and the clip volume that maps onto it.
    D3DVIEWPORT2 viewport{};
    D3DMATERIAL material{};
    // Light state 2: 0x00RRGGBB.
    DWORD ambient = 0;
    // The viewport's lights; inactive ones are skipped.
    std::vector<D3DLIGHT2> lights;
};

// Clip-space coordinates x and y beyond this many times w would put a point
// outside the rasterizer's range; triangles reaching that far are cut there.
constexpr float kGuardBand = 1000.0f;

// Appends the visible screen triangles (three vertices each, winding kept) of
// an indexed triangle list. False, with nothing appended, when an index is at
// or past vertexCount.
bool Process(const Setup& setup, const D3DVERTEX* vertices, DWORD vertexCount, const WORD* indices,
             DWORD indexCount, std::vector<raster::Vertex>* out);

// True only when Process would succeed and append nothing because the mesh
// lies wholly beyond a side of the view (as its box shows the vector stage;
// the plain one never answers true). Cheaper than gathering a Setup: most of a
// frame's meshes are off the screen.
bool OffView(const D3DMATRIX& world, const D3DMATRIX& view, const D3DMATRIX& projection, const D3DVIEWPORT2& viewport,
             const D3DVERTEX* vertices, DWORD vertexCount, const WORD* indices, DWORD indexCount);

// The stage's vector code: -1 the plain one (the tests' reference), 0 SSE2,
// at most what the processor has (the best by default). The results are the
// same bit for bit. Returns the level in use.
int SetVectorLevel(int level);

// The lit colour (0xAARRGGBB) of a vertex at a world position with a world
// normal (unit length), for a draw whose world transform has the origin given.
uint32_t LightVertex(const Setup& setup, const D3DVECTOR& position, const D3DVECTOR& normal,
                     const D3DVECTOR& worldOrigin);

}  // namespace platform::tnl
