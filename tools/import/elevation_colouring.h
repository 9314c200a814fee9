#pragma once

#include "tools/height_field.h"
#include "tools/image.h"
#include "tools/import/map_layout.h"
#include "tools/import/vertical_scale.h"

struct ThreadTeam;

// Where texel column c and stored row k (row 0 at the bottom) of a texture of `size` texels
// lands on the mesh, as the viewer stretches it (u = x / extent, v = 1 - z / extent, v = 0 the
// first stored row): x = extentX (c + 0.5) / size, z = extentZ (1 - (k + 0.5) / size).
float TexelX(const MapLayout& layout, int column, int size);
float TexelZ(const MapLayout& layout, int row, int size);

// The colouring of an elevation model without a photo, `size` x `size` texels over the mesh: a
// hypsometric tint (lowland green through tan and brown to grey) times a hillshade lit from
// four directions, rock on steep slopes, snow high up on gentle ones and, when `seaLevel` is
// known (heights in metres) and the data reach it, water at or below 0. Slopes are those the
// viewer shows, at the scale's exaggeration. The rows are coloured on the team's threads.
Image ColourElevation(const HeightField& grid, const MapLayout& layout, const VerticalScale& scale,
                      bool seaLevel, int size, ThreadTeam* team);
