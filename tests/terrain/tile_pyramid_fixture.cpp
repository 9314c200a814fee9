/*
 * Makes raster files for the tests with GDAL, and reads them back with GDAL as the reference to
 * compare with. Samples computed from their position go row by row into a raster in memory, which
 * a driver then copies to a COG or a plain GeoTIFF; closing the copy completes it on disk, so a
 * file is read only after that. The reading side asks GDAL for a level's samples or for the byte
 * range of one tile, and the damage functions overwrite or cut a file at such a range.
 */
#include "tests/terrain/tile_pyramid_fixture.h"

#include <cpl_string.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace {

// GDAL with its messages kept from the test's output: a failure's message is in the assertion.
void StartGdal() {
    // Registering the drivers again does no harm, so the functions that begin work with GDAL each
    // call this and the tests need no set-up of their own.
    GDALAllRegister();
    CPLSetErrorHandler(CPLQuietErrorHandler);
}

// A dataset in memory with `bands` bands of `type`, filled by `sample(x, y, band)`.
template <typename Sample>
GDALDatasetH MemoryRaster(int width, int height, GDALDataType type, int bands, Sample sample) {
    // The caller owns the raster returned and has to close it.
    StartGdal();
    GDALDatasetH raster =
        GDALCreate(GDALGetDriverByName("MEM"), "", width, height, bands, type, nullptr);
    // The row is in doubles whatever the band's type; GDAL converts as it writes, so one `sample`
    // function serves integer and floating-point bands.
    std::vector<double> row(static_cast<std::size_t>(width));
    for (int band = 1; band <= bands; ++band) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // GDAL counts bands from 1, while `sample` gets them from 0, as FixtureColour
                // counts its channels.
                row[static_cast<std::size_t>(x)] = sample(x, y, band - 1);
            }
            EXPECT_EQ(CE_None, GDALRasterIO(GDALGetRasterBand(raster, band), GF_Write, 0, y, width,
                                            1, row.data(), width, 1, GDT_Float64, 0, 0));
        }
    }
    return raster;
}

CPLStringList OptionList(const std::vector<std::string>& options) {
    CPLStringList list;
    for (const std::string& option : options) {
        list.AddString(option.c_str());
    }
    return list;
}

void WriteCog(const std::string& path, GDALDatasetH raster,
              const std::vector<std::string>& options) {
    // The temporary option list lives until the end of this whole statement, so the pointer that
    // List() gives is good for the length of the copy.
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName("COG"), path.c_str(), raster, FALSE,
                                          OptionList(options).List(), nullptr, nullptr);
    ASSERT_NE(nullptr, written) << CPLGetLastErrorMsg();
    GDALClose(written);
    GDALClose(raster);
}

// Level 0 is the band itself and level k is GDAL's overview k - 1, since GDAL counts overviews
// from 0. The handle belongs to `file` and ends with it.
GDALRasterBandH LevelBand(GDALDatasetH file, int level, int band) {
    GDALRasterBandH full = GDALGetRasterBand(file, band);
    return level == 0 ? full : GDALGetOverview(full, level - 1);
}

} // namespace

std::uint16_t FixtureHeight(int x, int y) {
    if ((x * 7 + y * 13) % 97 == 0) {
        return 65535;
    }
    // The remainder keeps valid heights below 60000, so 65535 comes from the nodata rule alone.
    // Sample (1, 1) is 389 + 1021 + 1 = 1411, while (0, 0) is nodata.
    return static_cast<std::uint16_t>((x * 389 + y * 1021 + (x * y) % 4093) % 60000);
}

std::uint8_t FixtureColour(int x, int y, int channel) {
    int values[3] = {x * 3, y * 5, x + y};
    // Values wrap at 256: red at x = 86 is 258, stored as 2.
    return static_cast<std::uint8_t>(values[channel] % 256);
}

void WriteHeightsCog(const std::string& path, int width, int height, int tileSize) {
    GDALDatasetH raster = MemoryRaster(width, height, GDT_UInt16, 1, [](int x, int y, int) {
        return static_cast<double>(FixtureHeight(x, y));
    });
    // Set before the copy, so that the file carries the mark and the averages of the overviews
    // leave nodata samples out instead of mixing 65535 into the heights.
    GDALSetRasterNoDataValue(GDALGetRasterBand(raster, 1), 65535);
    WriteCog(path, raster,
             {"BLOCKSIZE=" + std::to_string(tileSize), "COMPRESS=DEFLATE", "PREDICTOR=YES",
              "RESAMPLING=AVERAGE", "OVERVIEWS=IGNORE_EXISTING"});
}

void WriteColoursCog(const std::string& path, int width, int height, int tileSize,
                     const char* compression) {
    GDALDatasetH raster = MemoryRaster(width, height, GDT_Byte, 3, [](int x, int y, int band) {
        return static_cast<double>(FixtureColour(x, y, band));
    });
    // The quality goes along with either compression, but only a lossy one such as JPEG has a use
    // for it.
    WriteCog(path, raster,
             {"BLOCKSIZE=" + std::to_string(tileSize), std::string("COMPRESS=") + compression,
              "QUALITY=90", "RESAMPLING=AVERAGE", "OVERVIEWS=IGNORE_EXISTING"});
}

void WriteGeoTiff(const std::string& path, int width, int height, GDALDataType type, int bands,
                  const std::vector<std::string>& options, const std::vector<int>& overviewFactors,
                  int overviewTileSize) {
    GDALDatasetH raster = MemoryRaster(width, height, type, bands, [](int x, int y, int) {
        // The remainder by 250 fits the samples into 8-bit bands as well: 1411 becomes 161, and
        // 65535 becomes 35, so these files hold no nodata value. The band is ignored, so the bands
        // are alike.
        return static_cast<double>(FixtureHeight(x, y) % 250);
    });
    GDALDatasetH written = GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(), raster, FALSE,
                                          OptionList(options).List(), nullptr, nullptr);
    GDALClose(raster);
    ASSERT_NE(nullptr, written) << CPLGetLastErrorMsg();
    if (!overviewFactors.empty()) {
        std::string blockSize = std::to_string(overviewTileSize);
        // GDAL takes the overviews' tile size from a configuration option rather than an argument.
        // It is set for this thread only and cleared after the build, or later files would get the
        // same tiles.
        CPLSetThreadLocalConfigOption("GDAL_TIFF_OVR_BLOCKSIZE",
                                      overviewTileSize > 0 ? blockSize.c_str() : nullptr);
        EXPECT_EQ(CE_None,
                  GDALBuildOverviews(written, "AVERAGE", static_cast<int>(overviewFactors.size()),
                                     overviewFactors.data(), 0, nullptr, nullptr, nullptr));
        CPLSetThreadLocalConfigOption("GDAL_TIFF_OVR_BLOCKSIZE", nullptr);
    }
    GDALClose(written);
}

GdalLevel ReadLevelWithGdal(const std::string& path, int level) {
    StartGdal();
    GdalLevel read;
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    // A check that goes on, with a return of its own: the ASSERT macros can only be used in
    // functions that return nothing.
    EXPECT_NE(nullptr, file) << path;
    if (file == nullptr) {
        return read;
    }
    read.bands = GDALGetRasterCount(file);
    GDALRasterBandH first = LevelBand(file, level, 1);
    read.width = GDALGetRasterBandXSize(first);
    read.height = GDALGetRasterBandYSize(first);
    read.samples.resize(static_cast<std::size_t>(read.width) * read.height * read.bands);
    for (int band = 1; band <= read.bands; ++band) {
        // Each band starts one sample after the one before and steps over the others' samples.
        // With 3 bands and a width of 150, a pixel is 6 bytes and a row 900, so channel c of (x,
        // y) is at (y * width + x) * 3 + c.
        EXPECT_EQ(CE_None,
                  GDALRasterIO(LevelBand(file, level, band), GF_Read, 0, 0, read.width, read.height,
                               read.samples.data() + (band - 1), read.width, read.height,
                               GDT_UInt16, 2 * read.bands, 2 * read.bands * read.width));
    }
    GDALClose(file);
    return read;
}

namespace {

TileExtent ExtentOfBlock(GDALRasterBandH band, int column, int row) {
    std::string block = std::to_string(column) + "_" + std::to_string(row);
    // The GTiff driver gives a block's place as text under its column and then its row, such as
    // BLOCK_OFFSET_3_1 for column 3 of row 1.
    const char* offset = GDALGetMetadataItem(band, ("BLOCK_OFFSET_" + block).c_str(), "TIFF");
    const char* bytes = GDALGetMetadataItem(band, ("BLOCK_SIZE_" + block).c_str(), "TIFF");
    EXPECT_NE(nullptr, offset);
    EXPECT_NE(nullptr, bytes);
    if (offset == nullptr || bytes == nullptr) {
        return {};
    }
    return {std::atoll(offset), std::atoll(bytes)};
}

} // namespace

TileExtent TileExtentInFile(const std::string& path, int level, int column, int row) {
    StartGdal();
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(nullptr, file) << path;
    if (file == nullptr) {
        return {};
    }
    TileExtent extent = ExtentOfBlock(LevelBand(file, level, 1), column, row);
    GDALClose(file);
    return extent;
}

TileAt LastTileInFile(const std::string& path) {
    StartGdal();
    TileAt last;
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    EXPECT_NE(nullptr, file) << path;
    if (file == nullptr) {
        return last;
    }
    // Below every real offset, so that the first tile looked at is taken.
    long long furthest = -1;
    int levels = 1 + GDALGetOverviewCount(GDALGetRasterBand(file, 1));
    for (int level = 0; level < levels; ++level) {
        GDALRasterBandH band = LevelBand(file, level, 1);
        int tileWidth = 0;
        int tileHeight = 0;
        GDALGetBlockSize(band, &tileWidth, &tileHeight);
        // Tiles that the image fills only in part count too: a side of 300 in tiles of 64 has 5,
        // the last starting at 256.
        for (int row = 0; row * tileHeight < GDALGetRasterBandYSize(band); ++row) {
            for (int column = 0; column * tileWidth < GDALGetRasterBandXSize(band); ++column) {
                TileExtent extent = ExtentOfBlock(band, column, row);
                if (extent.offset > furthest) {
                    furthest = extent.offset;
                    last = {level, column, row};
                }
            }
        }
    }
    GDALClose(file);
    return last;
}

namespace {

void CorruptTileData(const std::string& path, TileExtent tile) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    // Overwrites the middle half of the data: of 100 bytes, those from 25 up to 75. The file keeps
    // its length, and the directories still point at the tile.
    file.seekp(tile.offset + tile.bytes / 4);
    std::string garbage(static_cast<std::size_t>(tile.bytes / 2), '\x5a');
    file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
    EXPECT_TRUE(file.good()) << path;
}

void CutFileInsideTile(const std::string& path, TileExtent tile) {
    // Half of the tile's data stay. What lies after them in the file is lost as well, so only the
    // last tile can be cut without harming others.
    EXPECT_EQ(0, truncate(path.c_str(), tile.offset + tile.bytes / 2)) << path;
}

} // namespace

const TileDamage kTileDamages[2] = {
    {"corrupt compressed data", CorruptTileData},
    {"file cut inside the tile", CutFileInsideTile},
};
