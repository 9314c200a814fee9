#pragma once

#include "tools/height_field.h"

struct ThreadTeam;

// How far a void sample looks for valid ground along each of the eight directions (the axes
// and the diagonals), in samples, and in how many of them it must find some to be filled: in
// all of them. A hole inside the data up to about this across is filled; ground beyond
// the data's outline (outside a coast or a border, past the edge of a scan or of the map) has
// at least one direction that leads away from the data, also in a bay of the outline open to
// the outside, and stays a void.
constexpr int kFillReach = 32;
constexpr int kFillDirections = 8;

// How many voids FillSurroundedVoids filled and how many it left.
struct VoidCounts {
    long long filled = 0;
    long long left = 0;
};

// Fills the voids (NaN samples) of `grid` that valid ground surrounds: those that see a valid
// sample within kFillReach samples in at least kFillDirections of the eight directions. They
// are filled from their surroundings: layer by layer inwards from the valid samples, each
// taking the mean of its filled neighbours, then smoothed among themselves with the valid
// samples held fixed. Every filled height is a blend of valid ones, so no pit, spike or
// pedestal appears. Every other void stays NaN: nodata, not invented ground. The voids of one
// layer, and the samples of one smoothing pass, are taken on the team's threads; the heights
// are the same on any number of threads.
VoidCounts FillSurroundedVoids(HeightField* grid, ThreadTeam* team);
