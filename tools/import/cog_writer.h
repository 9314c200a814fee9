#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

struct ThreadTeam;

// The side of a tiled scene's tiles, in samples.
constexpr int kTileSide = 256;

// A Cloud Optimized GeoTIFF of a tiled scene written by the importer itself: the finest level
// is given a row of tiles at a time, each tile is compressed on the team's threads as soon as
// its row is complete, and the coarser levels are averaged from the finer as they go, so that
// only a row of tiles of each level lies uncompressed in memory whatever the model's size.
// Each level's compressed tiles wait in a scratch file of the level, in the order they were
// made (row by row), until the file is written in the order a COG asks for:
// the header and GDAL's description of the layout, every level's directory (the finest first),
// then the tiles from the coarsest level to the finest, row by row, each with its size before
// it and its last four bytes after it, as GDAL's COG driver lays them out.

// What a pyramid holds.
enum class CogContent {
    // One band of 16-bit samples, DEFLATE with the horizontal predictor, the NoData tag; a
    // coarser sample is the average of the valid samples under it (nodata only where all are).
    Heights,
    // Red, green and blue bytes, JPEG at quality 90 in YCbCr; a coarser sample is the average
    // of the samples under it.
    Colours,
};

// A tag of a TIFF directory with its value as the file holds it (little-endian).
struct TiffEntry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0; // TIFF's field type: 2 ASCII, 3 SHORT, 4 LONG, 12 DOUBLE, 16 LONG8
    std::uint64_t count = 0;
    std::vector<std::uint8_t> value;
};

// One level of a pyramid in the making.
struct CogLevel {
    int width = 0;
    int height = 0;
    int tilesAcross = 0;
    // The level's current row of tiles, kTileSide rows of tilesAcross x kTileSide samples, and
    // how many of its rows are filled.
    std::vector<std::uint8_t> tileRow;
    int rowsFilled = 0;
    // The finest level's alone: the next row of tiles, filled while the current one is
    // compressed.
    std::vector<std::uint8_t> filling;
    // The rows of the level taken so far, in rows of tiles written.
    int rowsTaken = 0;
    // Each written tile's compressed size, row by row, and the scratch file of the tiles.
    std::vector<std::uint32_t> tileBytes;
    std::string scratchPath;
    std::FILE* scratch = nullptr;
};

struct CogPyramid {
    CogContent content = CogContent::Heights;
    int bands = 1;
    int sampleBytes = 2;
    std::vector<CogLevel> levels;
    bool failed = false;

    CogPyramid() = default;
    CogPyramid(const CogPyramid&) = delete;
    CogPyramid& operator=(const CogPyramid&) = delete;
    ~CogPyramid();

    // The bytes of one row of a level's row of tiles.
    std::size_t RowBytes(int level) const;
    // The first byte of row `row` of the finest level's row of tiles being filled, to be filled
    // with the level's samples (bands together, sample by sample; 16-bit samples in the
    // machine's order).
    std::uint8_t* FinestRow(int row);
};

// The levels of a pyramid of `width` x `height` samples: the finest and its overviews, each
// half the size of the one above (rounded up), down to the first that fits in one tile.
int PyramidLevels(int width, int height);

// Starts `pyramid` of `content` for a finest level of `width` x `height` samples, the
// compressed tiles of level k into the scratch file `scratchPaths[k]` (one for each of the
// PyramidLevels); false when one cannot be made.
bool StartCogPyramid(CogContent content, int width, int height,
                     const std::vector<std::string>& scratchPaths, CogPyramid* pyramid);

// Work for the team's threads in the batch that compresses the finest level's row of tiles:
// the filling of the next row, so that no thread waits for the slowest reader of a row.
struct CogAlongside {
    std::size_t count = 0;
    void (*task)(void* context, std::size_t i) = nullptr;
    void* context = nullptr;
};
template <typename Callable> CogAlongside AlongsideOf(std::size_t count, Callable& callable) {
    return {count, [](void* context, std::size_t i) { (*static_cast<Callable*>(context))(i); },
            &callable};
}

// Takes the finest level's row of tiles being filled of each pyramid (of one size), its first
// `rows` rows filled (kTileSide, fewer for the level's last): compresses its tiles, with
// `alongside` (which fills the next row) in the same batch, then the tiles of every coarser row
// of tiles it completes, on the team's threads. False when a scratch file cannot be written.
bool TakeFinestTileRow(const std::vector<CogPyramid*>& pyramids, int rows, ThreadTeam* team,
                       CogAlongside alongside);

// The georeference tags of the TIFF at `path` (those GDAL writes of a GeoTIFF: the pixel scale,
// tie point, transformation and GeoKeys with their parameters); false when it cannot be read.
bool ReadGeoreferenceTags(const std::string& path, std::vector<TiffEntry>* tags);

// Writes the pyramid, every tile taken, as a COG at `path` (BigTIFF only where its size needs
// it), `georeference` in its finest level's directory, and closes its scratch files; false
// when a file cannot be read or written.
bool WriteCog(CogPyramid* pyramid, const std::string& path,
              const std::vector<TiffEntry>& georeference);
