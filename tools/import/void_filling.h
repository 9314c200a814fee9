#pragma once

#include "tools/height_field.h"

// Fills the voids (NaN samples) of `grid` from their surroundings: layer by layer inwards from
// the valid samples, each void taking the mean of its filled neighbours, then smoothed among
// themselves with the valid samples held fixed. Every filled height is a blend of valid ones,
// so no pit, spike or pedestal appears. Returns the number of samples filled; -1 when the grid
// holds no valid sample.
long long FillVoids(HeightField* grid);
