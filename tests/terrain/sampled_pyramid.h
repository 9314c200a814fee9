#pragma once

#include "terrain/tile_source.h"

#include <cstdint>
#include <functional>
#include <vector>

struct TileStore;

// A pyramid of tiles made in memory from a rule for the finest samples, and a tile store over
// it that reads on the frame's own thread, for testing the tiled renderer without files or
// threads. Level k's sample is the mean of the valid finest samples under it, as the
// importer's overviews are; samples past a level's edge hold kNodataSample.

// The 16-bit sample (height x 256) at finest column x and row z.
using TileSampleRule = std::function<std::uint16_t(int x, int z)>;

struct SampledPyramid {
    PyramidShape shape;
    // Each level's samples, row by row, LevelWidth x LevelHeight.
    std::vector<std::vector<std::uint16_t>> levels;
    // Colours a sample (3 bytes each, per level) when made with colours.
    std::vector<std::vector<std::uint8_t>> colours;
    // Tiles whose read fails, as a damaged file's would.
    std::vector<TileKey> damaged;
};

// Levels down to one tile of `tileSize` (at most), with colours from the height when asked.
SampledPyramid MakePyramid(int width, int height, int tileSize, const TileSampleRule& sample,
                           bool withColours);

// A source reading `pyramid`, which must outlive it.
TileSource GeneratedTileSource(const SampledPyramid* pyramid);

// The test store's extra control: while held, requested tiles stay unread (a slow disk);
// EndTileFrame reads each tile requested in the frame otherwise.
void HoldTileReads(TileStore* store, bool hold);
// Tiles read so far.
int TilesRead(const TileStore* store);
