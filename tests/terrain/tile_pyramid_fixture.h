#pragma once

#include <gdal.h>

#include <cstdint>
#include <string>
#include <vector>

// Tiled scenes' files for the tests, written and read back with GDAL: Cloud Optimized
// GeoTIFFs in the viewer's profile as veltra-import writes them (GDAL's COG driver, with tiles
// smaller than the profile's 256 so that the files stay small), and GeoTIFFs that leave the
// profile one way each.

// The height sample of the fixtures' terrain at finest sample (x, y): varied from sample to
// sample, so that a tile read from the wrong place or level shows, with nodata in a few.
std::uint16_t FixtureHeight(int x, int y);
// The colour channel (0 red, 1 green, 2 blue) of the fixtures' colours at (x, y).
std::uint8_t FixtureColour(int x, int y, int channel);

// The heights of FixtureHeight as a COG of `width` x `height` samples in tiles of `tileSize`:
// DEFLATE with the predictor, overviews AVERAGE down to one tile, NoData 65535.
void WriteHeightsCog(const std::string& path, int width, int height, int tileSize);
// The colours of FixtureColour as a COG of the same shape, compressed with `compression`
// (JPEG at quality 90, or DEFLATE).
void WriteColoursCog(const std::string& path, int width, int height, int tileSize,
                     const char* compression);

// A GeoTIFF of `bands` bands of `type`, FixtureHeight in every band, written by GDAL's GTiff
// driver with `options` ("TILED=YES", ...), then given overviews of `overviewFactors` (none
// when empty) in tiles of `overviewTileSize` (0: the driver's choice).
void WriteGeoTiff(const std::string& path, int width, int height, GDALDataType type, int bands,
                  const std::vector<std::string>& options, const std::vector<int>& overviewFactors,
                  int overviewTileSize);

// What GDAL reads of `level` (0 the full size, k the k-th overview) of the file: every sample
// of every band, band-interleaved by pixel, row by row, with the level's size.
struct GdalLevel {
    int width = 0;
    int height = 0;
    int bands = 0;
    std::vector<std::uint16_t> samples;
};
GdalLevel ReadLevelWithGdal(const std::string& path, int level);

// Where the compressed data of a tile of the first band lie in the file.
struct TileExtent {
    long long offset = 0;
    long long bytes = 0;
};
TileExtent TileExtentInFile(const std::string& path, int level, int column, int row);

// The level, column and row of the tile whose data lie last in the file, where a cut file ends.
struct TileAt {
    int level = 0;
    int column = 0;
    int row = 0;
};
TileAt LastTileInFile(const std::string& path);

// Damage that a file's directories do not show, done to one tile's data: the tile fails when it
// is read, alone.
struct TileDamage {
    const char* name;
    void (*damage)(const std::string& path, TileExtent tile);
};
extern const TileDamage kTileDamages[2];
