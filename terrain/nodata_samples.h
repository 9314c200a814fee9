#pragma once

#include <cstddef>
#include <vector>

struct HeightmapSamples;

// The nodata of a heightmap whose scene marks it (terrain/heightmap_format.h): which samples
// held kNodataSample. The samples themselves are laid flat at the map's lowest valid height
// as they load, so that every renderer, the heights under the camera and the F3 line see a
// floor there and no invented relief; a renderer that leaves nodata out reads it here.
struct NodataMask {
    std::vector<bool> marks;
    int columns = 0;

    bool Any() const { return !marks.empty(); }
    // Whether map sample (x, z) is nodata; false in a map with none.
    bool At(int x, int z) const {
        return Any() && marks[static_cast<std::size_t>(z) * columns + x];
    }
};

// Lays the nodata samples among the first `count` of 16-bit `samples` flat at the lowest valid
// sample (0 when none is valid) and returns which they were: an empty mask when none is, or
// for byte samples, which mark no nodata. Throws std::bad_alloc when the mask finds no memory.
NodataMask FloorNodataSamples(HeightmapSamples* samples, std::size_t count);
