#pragma once

#include <cstddef>
#include <vector>

// Heights in the source's units on the resampled grid, row 0 the north edge, column 0 the west
// edge. A void (nodata) sample is NaN until the voids are filled.
struct HeightGrid {
    int width = 0;
    int height = 0;
    std::vector<float> heights;

    float& At(int x, int z) { return heights[static_cast<std::size_t>(z) * width + x]; }
    float At(int x, int z) const { return heights[static_cast<std::size_t>(z) * width + x]; }
    // The height between samples, bilinearly blended; positions outside take the nearest edge.
    float Interpolate(float x, float z) const;
};
