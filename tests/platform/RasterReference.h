// The scalar rasterizer kept as the reference of the faster one (same types).
#pragma once

#include "platform/Raster.h"

namespace raster_reference {

long DrawTriangle(const platform::raster::Target& target, const platform::raster::State& state,
                  const platform::raster::Texture* texture, const platform::raster::Vertex& a,
                  const platform::raster::Vertex& b, const platform::raster::Vertex& c);
bool DrawQuad(const platform::raster::Target& target, const platform::raster::State& state,
              const platform::raster::Texture* texture, const platform::raster::Vertex* six, long* written);

}  // namespace raster_reference
