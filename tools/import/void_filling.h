#pragma once

#include "tools/height_field.h"
#include "tools/import/elevation_source.h"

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

// A grid too large to hold at once (a tiled scene's), read a rectangle at a time: a
// SourceWindow of the grid's own columns and rows.
struct GridReader {
    // The whole grid's samples.
    int width = 0;
    int height = 0;
    // Voids are the non-finite values and, where hasNodata, `nodata`.
    bool hasNodata = false;
    double nodata = 0.0;
    void* state = nullptr;
    // Reads `window` of the grid into `into`, row by row; false when it cannot.
    bool (*read)(void* state, const SourceWindow& window, double* into) = nullptr;
};

// Fills the voids of `window` of the grid, whose samples `heights` holds (row by row, as the
// reader gives them), with exactly the heights FillSurroundedVoids gives them in the whole
// grid, the other voids kept: each part of the window whose voids may be surrounded is filled
// in a region of the grid around it, read through `reader`, grown until it holds all the ground
// their filling depends on (the samples that each void's rays, layers and smoothing reach), at
// most 8 x kFillReach samples beyond the part: a chain of surrounded voids leading farther is
// filled from the ground within that. A window without voids costs one look at its samples; a
// void whose own row shows no valid ground within kFillReach on one side costs no reading.
// Runs on the calling thread. `counts` gets the voids of `counted` (a part of `window`) filled
// and left; false when a read fails.
bool FillVoidsOfWindow(const GridReader& reader, const SourceWindow& window,
                       const SourceWindow& counted, double* heights, VoidCounts* counts);
