/*
 * Blends the four samples around a fractional position, first along x on two rows, then along z
 * between them.
 */
#include "tools/import/height_grid.h"

#include <algorithm>
#include <cmath>

// Needs at least one sample. A NaN at any of the four corners makes the result NaN, even where its
// weight is 0.
float HeightGrid::Interpolate(float x, float z) const {
    x = std::clamp(x, 0.0f, static_cast<float>(width - 1));
    z = std::clamp(z, 0.0f, static_cast<float>(height - 1));
    int x0 = std::min(static_cast<int>(x), width - 1);
    int z0 = std::min(static_cast<int>(z), height - 1);
    int x1 = std::min(x0 + 1, width - 1);
    int z1 = std::min(z0 + 1, height - 1);
    float tx = x - x0;
    float tz = z - z0;
    float north = At(x0, z0) + (At(x1, z0) - At(x0, z0)) * tx;
    float south = At(x0, z1) + (At(x1, z1) - At(x0, z1)) * tx;
    return north + (south - north) * tz;
}
