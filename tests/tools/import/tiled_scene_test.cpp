#include "app/scene_file.h"
#include "terrain/tile_source.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gdal.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

// The tiled scene as veltra-import writes it, read back through GDAL: the heights and colours
// files' profile, the averages of the pyramid's levels, when the import writes one, and an
// input that already is such a heights file.

namespace {

constexpr std::uint16_t kNodata = 65535;

// The square hole of HoledModel too wide to be filled: 70 x 70 samples from an odd column and
// row (coarse samples of partly valid ones along its sides).
bool InWideHole(int x, int z) {
    return x >= 41 && x < 111 && z >= 17 && z < 87;
}

// A projected model with hills and, where `holes` says, nodata.
RasterContent HoledModel(int width, int height, bool holes) {
    RasterContent raster = ProjectedModel(width, height, 30.0, [](int x, int z) {
        return 400.0 + 150.0 * std::sin(x / 17.0) * std::cos(z / 23.0);
    });
    raster.hasNodata = holes;
    raster.nodata = -9999.0;
    for (int z = 0; holes && z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            // The wide hole (whole coarse samples at every level), and scattered single
            // samples, which valid ground surrounds: not on the map's edge nor beside the hole.
            bool inside = x > 0 && z > 0 && x < width - 1 && z < height - 1;
            bool besideTheHole = x >= 40 && x < 112 && z >= 16 && z < 88;
            bool scattered = inside && !besideTheHole && (x * 7 + z * 13) % 11 == 0;
            if (InWideHole(x, z) || scattered) {
                raster.values[static_cast<std::size_t>(z) * width + x] = raster.nodata;
            }
        }
    }
    return raster;
}

// One level of a pyramid read back: its samples row by row.
struct Level {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> samples;
    std::uint16_t At(int x, int z) const {
        return samples[static_cast<std::size_t>(z) * width + x];
    }
};

bool ReadLevel(GDALRasterBandH band, Level* level) {
    level->width = GDALGetRasterBandXSize(band);
    level->height = GDALGetRasterBandYSize(band);
    level->samples.resize(static_cast<std::size_t>(level->width) * level->height);
    return GDALRasterIO(band, GF_Read, 0, 0, level->width, level->height, level->samples.data(),
                        level->width, level->height, GDT_UInt16, 0, 0) == CE_None;
}

// Every level of the first band of the file at `path`, finest first.
std::vector<Level> ReadPyramid(const std::string& path) {
    std::vector<Level> levels;
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    if (file == nullptr) {
        return levels;
    }
    GDALRasterBandH band = GDALGetRasterBand(file, 1);
    levels.emplace_back();
    ReadLevel(band, &levels.back());
    for (int i = 0; i < GDALGetOverviewCount(band); ++i) {
        levels.emplace_back();
        ReadLevel(GDALGetOverview(band, i), &levels.back());
    }
    GDALClose(file);
    return levels;
}

std::string Item(GDALMajorObjectH object, const char* name) {
    const char* value = GDALGetMetadataItem(object, name, "IMAGE_STRUCTURE");
    return value != nullptr ? value : "";
}

// What the profile fixes of one file.
struct Profile {
    std::string driver;
    int bands = 0;
    GDALDataType type = GDT_Unknown;
    int width = 0;
    int height = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    std::string layout;
    std::string compression;
    std::string predictor;
    bool hasNodata = false;
    double nodata = 0.0;
    std::vector<int> overviewWidths;
    double geoTransform[6] = {};
};

Profile ProfileOf(const std::string& path) {
    Profile profile;
    GDALAllRegister();
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    if (file == nullptr) {
        return profile;
    }
    GDALRasterBandH band = GDALGetRasterBand(file, 1);
    profile.driver = GDALGetDriverShortName(GDALGetDatasetDriver(file));
    profile.bands = GDALGetRasterCount(file);
    profile.type = GDALGetRasterDataType(band);
    profile.width = GDALGetRasterXSize(file);
    profile.height = GDALGetRasterYSize(file);
    GDALGetBlockSize(band, &profile.blockWidth, &profile.blockHeight);
    profile.layout = Item(file, "LAYOUT");
    profile.compression = Item(file, "COMPRESSION");
    profile.predictor = Item(file, "PREDICTOR");
    int set = 0;
    profile.nodata = GDALGetRasterNoDataValue(band, &set);
    profile.hasNodata = set != 0;
    for (int i = 0; i < GDALGetOverviewCount(band); ++i) {
        profile.overviewWidths.push_back(GDALGetRasterBandXSize(GDALGetOverview(band, i)));
    }
    GDALGetGeoTransform(file, profile.geoTransform);
    GDALClose(file);
    return profile;
}

// A model with holes (600 x 300 unless said), written as NAME.tif and imported with --tiled.
struct TiledImport {
    TempFolder inputs;
    TempFolder output;
    RasterContent model;
    ToolRun run;

    explicit TiledImport(const std::string& name, int width = 600, int height = 300)
        : model(HoledModel(width, height, true)) {
        std::string input = inputs.File(name + ".tif");
        if (WriteRaster(input, "GTiff", model)) {
            run = RunImportTool({input, "--tiled", "--output", output.Path()});
        }
    }
};

// Every band of `level` (0 the full size) of the file at `path` as GDAL reads it, bands
// together sample by sample, with the level's size; empty when it cannot be read.
Level ReadInterleaved(const std::string& path, int level, int* bands) {
    Level read;
    GDALDatasetH file = GDALOpen(path.c_str(), GA_ReadOnly);
    if (file == nullptr) {
        return read;
    }
    *bands = GDALGetRasterCount(file);
    for (int band = 0; band < *bands; ++band) {
        GDALRasterBandH whole = GDALGetRasterBand(file, band + 1);
        GDALRasterBandH at = level == 0 ? whole : GDALGetOverview(whole, level - 1);
        if (at == nullptr) {
            break;
        }
        read.width = GDALGetRasterBandXSize(at);
        read.height = GDALGetRasterBandYSize(at);
        read.samples.resize(static_cast<std::size_t>(read.width) * read.height * *bands);
        int pixel = *bands * 2;
        if (GDALRasterIO(at, GF_Read, 0, 0, read.width, read.height, read.samples.data() + band,
                         read.width, read.height, GDT_UInt16, pixel,
                         pixel * read.width) != CE_None) {
            read.samples.clear();
        }
    }
    GDALClose(file);
    return read;
}

// The level of the source as the viewer's reader gives it, put together from its tiles:
// `bands` 1 for the heights, 3 for the colours; empty when a tile cannot be read.
Level ReadWithTheViewersReader(const TileSource& source, int level, int bands) {
    const PyramidShape& shape = source.shape;
    Level read;
    read.width = shape.LevelWidth(level);
    read.height = shape.LevelHeight(level);
    read.samples.resize(static_cast<std::size_t>(read.width) * read.height * bands);
    std::size_t side = static_cast<std::size_t>(shape.tileSize);
    TileData tile;
    tile.heights.resize(side * side);
    tile.rgb.resize(source.hasColours ? 3 * side * side : 0);
    for (int row = 0; row < shape.TilesDown(level); ++row) {
        for (int column = 0; column < shape.TilesAcross(level); ++column) {
            std::string why;
            if (!source.read(source.state, TileKey{level, column, row}, &tile, &why)) {
                return Level{};
            }
            for (std::size_t z = 0; z < side; ++z) {
                for (std::size_t x = 0; x < side; ++x) {
                    std::size_t levelX = column * side + x;
                    std::size_t levelZ = row * side + z;
                    if (levelX >= static_cast<std::size_t>(read.width) ||
                        levelZ >= static_cast<std::size_t>(read.height)) {
                        continue;
                    }
                    for (int band = 0; band < bands; ++band) {
                        std::size_t inTile = z * side + x;
                        read.samples[(levelZ * read.width + levelX) * bands + band] =
                            bands == 1 ? tile.heights[inTile] : tile.rgb[3 * inTile + band];
                    }
                }
            }
        }
    }
    return read;
}

// Whether the two paths name one file (two names of it, hard links).
bool AreOneFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 &&
           first.st_ino == second.st_ino && first.st_dev == second.st_dev;
}

} // namespace

// The heights: a COG of one UInt16 band, 256 x 256 tiles, DEFLATE with the predictor, NoData
// 65535, overviews halving down to one tile, the input's georeference; the colours: three
// bands of bytes, the same size, tiles and overviews, JPEG; the scene names both with the
// heights' size, the lod renderer, a start view over the whole map and the flying of any
// imported scene: a speed that crosses it in 20 s and follows the height, and no grid.
TEST(TiledScene, TheHeightsAndColoursAreCloudOptimizedGeoTiffsOfTheProfile) {
    TiledImport tiled("model");
    const TempFolder& output = tiled.output;
    ASSERT_EQ(tiled.run.exitCode, 0) << tiled.run.err;
    EXPECT_NE(tiled.run.out.find("Map: 600 x 300 samples, tiled (3 levels of 256 x 256 tiles)"),
              std::string::npos)
        << tiled.run.out;

    // What the two files share: the layout, size, tiles and overviews.
    Profile heights = ProfileOf(output.File("model.tif"));
    Profile colours = ProfileOf(output.File("model-colours.tif"));
    for (const Profile* file : {&heights, &colours}) {
        SCOPED_TRACE(file == &heights ? "heights" : "colours");
        EXPECT_EQ(file->driver, "GTiff");
        EXPECT_EQ(file->layout, "COG");
        EXPECT_EQ(file->width, 600);
        EXPECT_EQ(file->height, 300);
        EXPECT_EQ(file->blockWidth, 256);
        EXPECT_EQ(file->blockHeight, 256);
        EXPECT_EQ(file->overviewWidths, (std::vector<int>{300, 150}));
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(file->geoTransform[i], tiled.model.geoTransform[i]) << i;
        }
    }
    EXPECT_EQ(heights.bands, 1);
    EXPECT_EQ(heights.type, GDT_UInt16);
    EXPECT_EQ(heights.compression, "DEFLATE");
    EXPECT_EQ(heights.predictor, "2");
    EXPECT_TRUE(heights.hasNodata);
    EXPECT_EQ(heights.nodata, kNodata);
    EXPECT_EQ(colours.bands, 3);
    EXPECT_EQ(colours.type, GDT_Byte);
    EXPECT_NE(colours.compression.find("JPEG"), std::string::npos) << colours.compression;

    SceneDescription scene;
    ASSERT_TRUE(ReadImportedSceneFile(output.File("model.scene"), &scene));
    EXPECT_EQ(scene.heightmapFile, "model.tif");
    EXPECT_EQ(scene.textureFile, "model-colours.tif");
    EXPECT_EQ(scene.width, 600);
    EXPECT_EQ(scene.height, 300);
    EXPECT_EQ(scene.step, 2);
    EXPECT_EQ(scene.settings.renderer, TerrainRenderer::Lod);
    ASSERT_TRUE(scene.settings.startTarget.has_value());
    EXPECT_NEAR((*scene.settings.startTarget)[0], 599.0 / 2.0, 1.0);
    EXPECT_NEAR((*scene.settings.startTarget)[2], 299.0 / 2.0, 1.0);
    ASSERT_TRUE(scene.settings.speed.has_value());
    EXPECT_FLOAT_EQ(*scene.settings.speed, 599.0f / 20.0f);
    EXPECT_EQ(scene.settings.speedFollowsHeight, true);
    EXPECT_EQ(scene.settings.grid, false);
    EXPECT_NE(tiled.run.out.find(" units a second following the height, ground clearance 2, "
                                 "sky on, grid off\n"),
              std::string::npos)
        << tiled.run.out;
}

// Level 0 keeps the input's nodata where valid ground does not surround it, its valid heights
// in order and its surrounded voids filled; each coarser sample is the average of the valid
// samples of the four below it, and nodata only where all four are. A level of an odd side is
// halved rounding up, its last column or row averaged from the one below it alone, so that
// every level covers every sample of the model. The colours show nodata grey.
TEST(TiledScene, EachLevelIsTheAverageOfTheValidSamplesBelowIt) {
    struct Case {
        int width;
        int height;
    };
    // Three levels each: 600 x 300, 300 x 150 and 150 x 75; 601 x 301, 301 x 151 and 151 x 76.
    for (Case c : {Case{600, 300}, Case{601, 301}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TiledImport tiled("holes", c.width, c.height);
        const TempFolder& output = tiled.output;
        const RasterContent& model = tiled.model;
        ASSERT_EQ(tiled.run.exitCode, 0) << tiled.run.err;
        std::vector<Level> levels = ReadPyramid(output.File("holes.tif"));
        ASSERT_EQ(levels.size(), 3u);
        const Level& finest = levels[0];
        ASSERT_EQ(finest.width, c.width);
        ASSERT_EQ(finest.height, c.height);
        int nodataSamples = 0;
        for (int z = 0; z < finest.height; ++z) {
            for (int x = 0; x + 1 < finest.width; ++x) {
                double here = model.values[static_cast<std::size_t>(z) * c.width + x];
                double east = model.values[static_cast<std::size_t>(z) * c.width + x + 1];
                bool hole = here == model.nodata;
                nodataSamples += InWideHole(x, z) ? 1 : 0;
                ASSERT_EQ(finest.At(x, z) == kNodata, InWideHole(x, z)) << x << ", " << z;
                if (!hole && east != model.nodata && here < east) {
                    ASSERT_LE(finest.At(x, z), finest.At(x + 1, z)) << x << ", " << z;
                }
            }
        }
        EXPECT_EQ(nodataSamples, 70 * 70);
        std::vector<Level> colours = ReadPyramid(output.File("holes-colours.tif"));
        ASSERT_FALSE(colours.empty());
        // Red in the middle of the wide hole, within JPEG's blur of the hills' colours around.
        EXPECT_NEAR(colours[0].At(75, 51), 128, 12);

        for (std::size_t k = 1; k < levels.size(); ++k) {
            SCOPED_TRACE("level " + std::to_string(k));
            const Level& fine = levels[k - 1];
            const Level& coarse = levels[k];
            ASSERT_EQ(coarse.width, (fine.width + 1) / 2);
            ASSERT_EQ(coarse.height, (fine.height + 1) / 2);
            int wholeHoles = 0;
            int partlyValid = 0;
            for (int z = 0; z < coarse.height; ++z) {
                for (int x = 0; x < coarse.width; ++x) {
                    double sum = 0.0;
                    int valid = 0;
                    for (int dz = 0; dz < 2; ++dz) {
                        for (int dx = 0; dx < 2; ++dx) {
                            std::uint16_t below = fine.At(std::min(2 * x + dx, fine.width - 1),
                                                          std::min(2 * z + dz, fine.height - 1));
                            if (below != kNodata) {
                                sum += below;
                                ++valid;
                            }
                        }
                    }
                    SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(z));
                    if (valid == 0) {
                        ++wholeHoles;
                        EXPECT_EQ(coarse.At(x, z), kNodata);
                    } else {
                        partlyValid += valid < 4 ? 1 : 0;
                        EXPECT_NEAR(coarse.At(x, z), sum / valid, 1.0);
                    }
                }
            }
            // The wide hole is whole at every level; its sides from odd samples leave partly
            // valid samples below the first overview.
            EXPECT_GT(wholeHoles, 0);
            if (k == 1) {
                EXPECT_GT(partlyValid, 0);
            }
        }
    }
}

// The viewer opens both files of a model of odd sides, whose edge tiles lie partly outside it,
// and reads every level of each, tile by tile, as GDAL reads the level: every level as large
// as the model halved and rounded up, so that none lacks the model's last column or row.
TEST(TiledScene, TheViewerReadsEveryLevelAsGdalDoes) {
    TiledImport tiled("odd", 601, 301);
    ASSERT_EQ(tiled.run.exitCode, 0) << tiled.run.err;
    std::string heightsPath = tiled.output.File("odd.tif");
    std::string coloursPath = tiled.output.File("odd-colours.tif");
    TileSource source;
    std::string why;
    ASSERT_TRUE(OpenTiffTileSource(heightsPath.c_str(), coloursPath.c_str(), &source, &why)) << why;
    ASSERT_EQ(source.shape.levelCount, 3);
    for (int level = 0; level < source.shape.levelCount; ++level) {
        for (const std::string& path : {heightsPath, coloursPath}) {
            SCOPED_TRACE(path + ", level " + std::to_string(level));
            int bands = 0;
            Level gdal = ReadInterleaved(path, level, &bands);
            Level viewer = ReadWithTheViewersReader(source, level, bands);
            EXPECT_EQ(gdal.width, source.shape.LevelWidth(level));
            EXPECT_EQ(gdal.height, source.shape.LevelHeight(level));
            ASSERT_FALSE(viewer.samples.empty());
            EXPECT_TRUE(gdal.samples == viewer.samples);
        }
    }
    CloseTileSource(&source);
}

// By default a model of more than the single map's most samples (lowered here for the test)
// becomes a tiled scene and one of at most that many a single map; --patches, --single and
// --texture keep a single map, --tiled makes a tiled scene of any model.
TEST(TiledScene, TheDefaultChoosesBySizeAndTheOptionsForceEither) {
    struct Case {
        const char* name;
        int side;
        std::vector<std::string> options;
        bool tiled;
    };
    const Case cases[] = {
        {"at the most samples", 31, {}, false},
        {"above the most samples", 32, {}, true},
        {"above, with --patches", 32, {"--patches", "10"}, false},
        {"above, with --single", 32, {"--single"}, false},
        {"above, with --texture", 32, {"--texture", "TEXTURE"}, false},
        {"at the most, with --tiled", 31, {"--tiled"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder inputs;
        TempFolder output;
        std::string input = inputs.File("model.tif");
        ASSERT_TRUE(WriteRaster(input, "GTiff", HoledModel(c.side, c.side, false)));
        std::string texture = inputs.File("photo.tif");
        RasterContent photo = RasterOf(8, 8, GDT_Byte, [](int x, int z) { return x * 20 + z; });
        ASSERT_TRUE(WriteRaster(texture, "GTiff", photo));
        std::vector<std::string> arguments = {input, "--output", output.Path()};
        for (const std::string& option : c.options) {
            arguments.push_back(option == "TEXTURE" ? texture : option);
        }
        ToolLaunch launch;
        launch.environment = {"VELTRA_TEST_SINGLE_MAP_MOST_SAMPLES=961"};
        ToolRun run = RunImportTool(arguments, launch);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        bool tiledFiles = std::filesystem::exists(output.File("model.tif")) &&
                          std::filesystem::exists(output.File("model-colours.tif"));
        bool singleFiles = std::filesystem::exists(output.File("model.r16")) &&
                           std::filesystem::exists(output.File("model.tga"));
        EXPECT_EQ(tiledFiles, c.tiled);
        EXPECT_EQ(singleFiles, !c.tiled);
    }
}

// A heights file already in the profile (one the importer wrote) is taken as it is: the new
// scene's heights are that very file, and only the colours and the scene file are written.
TEST(TiledScene, AHeightsFileOfTheProfileIsTakenAsItIs) {
    TempFolder inputs;
    TempFolder first;
    TempFolder second;
    std::string input = inputs.File("model.tif");
    ASSERT_TRUE(WriteRaster(input, "GTiff", HoledModel(600, 300, true)));
    ASSERT_EQ(RunImportTool({input, "--tiled", "--output", first.Path()}).exitCode, 0);
    std::string pyramid = first.File("model.tif");
    ToolRun run = RunImportTool({pyramid, "--tiled", "--output", second.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(AreOneFile(pyramid, second.File("model.tif")));
    EXPECT_TRUE(std::filesystem::exists(second.File("model-colours.tif")));
    SceneDescription scene;
    ASSERT_TRUE(ReadImportedSceneFile(second.File("model.scene"), &scene));
    EXPECT_EQ(scene.heightmapFile, "model.tif");
    // A model of another profile (the input itself, Float32 in strips) is converted.
    TempFolder third;
    ASSERT_EQ(RunImportTool({input, "--tiled", "--output", third.Path()}).exitCode, 0);
    struct stat converted {};
    struct stat source {};
    ASSERT_EQ(stat(third.File("model.tif").c_str(), &converted), 0);
    ASSERT_EQ(stat(input.c_str(), &source), 0);
    EXPECT_NE(converted.st_ino, source.st_ino);
}

// A heights file of the profile written by GDAL's own COG driver, with a hole that valid ground
// surrounds, is taken as it is: the hole stays nodata in the heights, and so the colours show
// it grey and the summary counts it left, not filled.
TEST(TiledScene, AHeightsFileTakenAsItIsKeepsItsVoids) {
    TempFolder inputs;
    TempFolder output;
    RasterContent heights = RasterOf(600, 300, GDT_UInt16, [](int x, int z) {
        bool hole = x >= 100 && x < 108 && z >= 50 && z < 58;
        return hole ? kNodata : 20000.0 + 30.0 * x + 20.0 * z;
    });
    heights.hasNodata = true;
    heights.nodata = kNodata;
    heights.creationOptions = {"BLOCKSIZE=256", "COMPRESS=DEFLATE", "PREDICTOR=YES",
                               "OVERVIEW_RESAMPLING=AVERAGE"};
    std::string input = inputs.File("cog.tif");
    ASSERT_TRUE(WriteRaster(input, "COG", heights));
    ToolRun run = RunImportTool({input, "--tiled", "--output", output.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(AreOneFile(input, output.File("cog.tif")));
    EXPECT_NE(run.out.find("Voids: 0% filled, 0.0356% left as nodata (0 and 64 samples)\n"),
              std::string::npos)
        << run.out;
    std::vector<Level> colours = ReadPyramid(output.File("cog-colours.tif"));
    ASSERT_FALSE(colours.empty());
    EXPECT_NEAR(colours[0].At(104, 54), 128, 12);
}

// As a single map is, a tiled scene is cropped to the smallest window that holds the valid
// data, its georeference moved to the window's corner; a hole that valid ground surrounds is
// filled, one too wide stays nodata, grey in the colours, counted in the summary's Voids
// line, and the scene then says `nodata grey`. A model without voids is neither cropped nor
// marked.
TEST(TiledScene, IsCroppedToTheValidDataAndSaysNodataGreyWhenNodataIsLeft) {
    struct Case {
        const char* name;
        bool framed;
        // The side of the square hole inside the valid data, from column 100, row 50.
        int hole;
        int width;
        int height;
        const char* cropped;
        const char* voids;
        bool nodataLeft;
    };
    // The framed model's valid data lies in columns 37 to 336 and rows 21 to 240.
    const Case cases[] = {
        {"framed, with a hole", true, 8, 300, 220,
         "Cropped: to the valid data's 300 x 220 samples, from column 37, row 21\n",
         "Voids: 0.097% filled, 0% left as nodata (64 and 0 samples)\n", false},
        {"framed, with a wide hole", true, 70, 300, 220,
         "Cropped: to the valid data's 300 x 220 samples, from column 37, row 21\n",
         "Voids: 0% filled, 7.42% left as nodata (0 and 4900 samples)\n", true},
        {"no voids", false, 0, 400, 300, nullptr,
         "Voids: 0% filled, 0% left as nodata (0 and 0 samples)\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder inputs;
        TempFolder output;
        RasterContent model = HoledModel(400, 300, false);
        model.hasNodata = true;
        model.nodata = -9999.0;
        for (int z = 0; c.framed && z < model.height; ++z) {
            for (int x = 0; x < model.width; ++x) {
                bool outside = x < 37 || x >= 337 || z < 21 || z >= 241;
                bool hole = x >= 100 && x < 100 + c.hole && z >= 50 && z < 50 + c.hole;
                if (outside || hole) {
                    model.values[static_cast<std::size_t>(z) * model.width + x] = model.nodata;
                }
            }
        }
        std::string input = inputs.File("model.tif");
        ASSERT_TRUE(WriteRaster(input, "GTiff", model));
        ToolRun run = RunImportTool({input, "--tiled", "--output", output.Path()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.find("Cropped:") != std::string::npos, c.cropped != nullptr) << run.out;
        if (c.cropped != nullptr) {
            EXPECT_NE(run.out.find(c.cropped), std::string::npos) << run.out;
        }
        EXPECT_NE(run.out.find(c.voids), std::string::npos) << run.out;

        Profile heights = ProfileOf(output.File("model.tif"));
        EXPECT_EQ(heights.width, c.width);
        EXPECT_EQ(heights.height, c.height);
        int left = c.framed ? 37 : 0;
        int top = c.framed ? 21 : 0;
        EXPECT_DOUBLE_EQ(heights.geoTransform[0], model.geoTransform[0] + left * 30.0);
        EXPECT_DOUBLE_EQ(heights.geoTransform[3], model.geoTransform[3] - top * 30.0);
        EXPECT_DOUBLE_EQ(heights.geoTransform[1], 30.0);
        std::vector<Level> levels = ReadPyramid(output.File("model.tif"));
        std::vector<Level> colours = ReadPyramid(output.File("model-colours.tif"));
        ASSERT_FALSE(levels.empty());
        ASSERT_FALSE(colours.empty());
        ASSERT_EQ(levels[0].width, c.width);
        int nodataSamples = static_cast<int>(
            std::count(levels[0].samples.begin(), levels[0].samples.end(), kNodata));
        EXPECT_EQ(nodataSamples, c.nodataLeft ? c.hole * c.hole : 0);
        if (c.framed) {
            // The hole's middle, in the cropped grid: grey where it is left.
            int middleX = 100 + c.hole / 2 - left;
            int middleZ = 50 + c.hole / 2 - top;
            EXPECT_EQ(levels[0].At(middleX, middleZ) == kNodata, c.nodataLeft);
            if (c.nodataLeft) {
                EXPECT_NEAR(colours[0].At(middleX, middleZ), 128, 12);
            }
        }
        SceneDescription scene;
        ASSERT_TRUE(ReadImportedSceneFile(output.File("model.scene"), &scene));
        EXPECT_EQ(scene.width, c.width);
        EXPECT_EQ(scene.height, c.height);
        EXPECT_EQ(scene.settings.nodata.has_value(), c.nodataLeft);
        if (c.nodataLeft) {
            EXPECT_EQ(*scene.settings.nodata, NodataLook::Grey);
        }
    }
}

namespace {

// The voids of FillsTheVoidsAsTheSingleMapDoes's model: a round hole across a tile's and a
// strip's border (column and row 256: the pass reads each row of tiles in strips from its first
// row), a ragged one across the next (column and row 512), scattered single samples and the
// wide hole, which stays.
bool InFillModelsVoid(int x, int z) {
    bool round = std::hypot(x - 254.5, z - 258.5) < 12.0;
    bool ragged = x >= 500 && x < 530 && z >= 505 && z < 520 && (x * z) % 5 != 0;
    bool scattered = x > 300 && x < 350 && z > 20 && z < 60 && (x * 7 + z * 13) % 11 == 0;
    return round || ragged || scattered || InWideHole(x - 300, z - 133);
}

// The elevation in metres of each sample of an imported scene's heights, by its frame; NaN for
// nodata.
std::vector<double> Elevations(const std::vector<double>& worldHeights, bool nodataMarked,
                               const SceneSettings& settings, std::vector<bool>* nodata) {
    std::vector<double> metres;
    for (double height : worldHeights) {
        bool isNodata = nodataMarked && height == kNodata / 256.0;
        nodata->push_back(isNodata);
        metres.push_back(height * *settings.frameHeightScale + *settings.frameHeightOffset);
    }
    return metres;
}

} // namespace

// A tiled import fills the voids that valid ground surrounds exactly as the single map's import
// of the same model does, across the borders of its tiles and of the strips its pass reads,
// and leaves the same voids as nodata: sample for sample the same elevation (within the
// rounding of each to 1/256 of a world unit) and the same Voids line.
TEST(TiledScene, FillsTheVoidsAsTheSingleMapDoes) {
    constexpr int kSide = 601;
    RasterContent model = HoledModel(kSide, kSide, false);
    model.hasNodata = true;
    model.nodata = -9999.0;
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            if (InFillModelsVoid(x, z)) {
                model.values[static_cast<std::size_t>(z) * kSide + x] = model.nodata;
            }
        }
    }
    TempFolder inputs;
    std::string input = inputs.File("model.tif");
    ASSERT_TRUE(WriteRaster(input, "GTiff", model));
    SingleAndTiledImports imports(input, {});
    const TempFolder& single = imports.single;
    const TempFolder& tiled = imports.tiled;
    const ToolRun& singleRun = imports.singleRun;
    const ToolRun& tiledRun = imports.tiledRun;
    ASSERT_EQ(singleRun.exitCode, 0) << singleRun.err;
    ASSERT_EQ(tiledRun.exitCode, 0) << tiledRun.err;
    auto voidsLine = [](const std::string& summary) {
        std::size_t at = summary.find("Voids: ");
        return at == std::string::npos ? "" : summary.substr(at, summary.find('\n', at) - at);
    };
    EXPECT_EQ(voidsLine(tiledRun.out), voidsLine(singleRun.out));
    EXPECT_EQ(voidsLine(tiledRun.out).find(" 0% "), std::string::npos) << voidsLine(tiledRun.out);

    ImportedScene map;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(single.Path(), "model", &map, &failure)) << failure;
    ASSERT_EQ(map.ExtentX() + 1, kSide);
    SceneDescription scene;
    ASSERT_TRUE(ReadImportedSceneFile(tiled.File("model.scene"), &scene));
    std::vector<Level> levels = ReadPyramid(tiled.File("model.tif"));
    ASSERT_FALSE(levels.empty());
    ASSERT_EQ(levels[0].width, kSide);
    for (const SceneSettings* settings : {&map.settings, &scene.settings}) {
        ASSERT_TRUE(settings->frameHeightScale && settings->frameHeightOffset);
        ASSERT_TRUE(settings->nodata.has_value());
    }
    std::vector<double> mapHeights;
    std::vector<double> tiledHeights;
    for (int z = 0; z < kSide; ++z) {
        for (int x = 0; x < kSide; ++x) {
            mapHeights.push_back(map.HeightAt(x, z));
            tiledHeights.push_back(levels[0].At(x, z) / 256.0);
        }
    }
    std::vector<bool> mapNodata;
    std::vector<bool> tiledNodata;
    std::vector<double> mapMetres = Elevations(mapHeights, true, map.settings, &mapNodata);
    std::vector<double> tiledMetres = Elevations(tiledHeights, true, scene.settings, &tiledNodata);
    double rounding =
        0.5 / 256.0 * (*map.settings.frameHeightScale + *scene.settings.frameHeightScale);
    int filled = 0;
    int wrong = 0;
    for (std::size_t i = 0; i < mapMetres.size(); ++i) {
        int x = static_cast<int>(i % kSide);
        int z = static_cast<int>(i / kSide);
        bool same = mapNodata[i] == tiledNodata[i] &&
                    (mapNodata[i] || std::fabs(mapMetres[i] - tiledMetres[i]) <= rounding + 1e-6);
        filled += InFillModelsVoid(x, z) && !tiledNodata[i] ? 1 : 0;
        if (!same && wrong++ < 5) {
            ADD_FAILURE() << "at " << x << ", " << z << ": tiled " << tiledMetres[i]
                          << (tiledNodata[i] ? " (nodata)" : "") << ", single " << mapMetres[i]
                          << (mapNodata[i] ? " (nodata)" : "");
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(filled, 400);
}
