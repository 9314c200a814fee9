#pragma once

#include "tools/height_field.h"
#include "tools/image.h"

#include <cstdint>

// Paints the terrain texture for a heightmap: a 24-bit picture of textureSize x textureSize
// texels stretched over the samples 0 to meshExtent that the viewer's mesh covers: each texel
// shows the mesh point under its centre (TexelCentreX and TexelCentreZ, terrain/patch_grid.h),
// where the viewer's texture coordinates put it. Each texel takes its colour
// from the height there (water, sand, grass, rock, snow), rock where the ground is steep, and
// shading from a fixed sun so that the relief reads without lighting. `seed` varies the grass
// and the snow line.
Image ColourTerrain(const HeightField& heights, int meshExtent, int textureSize,
                    std::uint32_t seed);
