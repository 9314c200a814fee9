#pragma once

#include "tools/height_field.h"

struct ThreadTeam;

// Fills the voids (NaN samples) of `grid` from their surroundings: layer by layer inwards from
// the valid samples, each void taking the mean of its filled neighbours, then smoothed among
// themselves with the valid samples held fixed. Every filled height is a blend of valid ones,
// so no pit, spike or pedestal appears. Returns the number of samples filled; -1 when the grid
// holds no valid sample. The voids of one layer, and the samples of one smoothing pass, are
// taken on the team's threads; the heights are the same on any number of threads.
long long FillVoids(HeightField* grid, ThreadTeam* team);
