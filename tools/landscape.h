#pragma once

#include "tools/height_field.h"

#include <cstdint>

// Where a landscape lifts into mountains and sinks into water, over the part of the map that
// the viewer's mesh covers: s runs along x and t along z, both 0 to 1 across the mesh. Returns
// a bias, about -1 for lake beds, 0 for lowland and 1 for mountains; it may be called beyond
// [0, 1], where the map goes on past the mesh.
using ReliefShape = float (*)(float s, float t);

// Everything that decides one generated heightmap.
struct LandscapeRecipe {
    int size;           // samples per row and rows
    int meshExtent;     // the mesh covers samples 0 to meshExtent on each axis
    std::uint32_t seed; // chooses the noise
    ReliefShape shape;  // the broad layout
    float featureCount; // hills across the mesh, sets the scale of the relief
    float peakHeight;   // the height the mesh's highest point is stretched to
};

// The height, in bytes, at and below which the ground is under water.
constexpr int kWaterLevel = 36;

// Builds the heightmap: noise hills and sharp ridges laid out by the recipe's shape, stretched
// so that the mesh's heights run from near 0 to the recipe's peak height, with the ground below
// the water level flattened into lake beds.
HeightField MakeLandscape(const LandscapeRecipe& recipe);
