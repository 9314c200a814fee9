#include "app/real_world_frame.h"
#include "terrain/patch_grid.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"
#include "tools/import/scene_frame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// The real-world frame the importer writes into the scene file, checked against GDAL's own
// tools on the real and synthetic models.

namespace {

// Gentle hills in metres over a raster's samples.
double Hills(int column, int row) {
    return 250.0 + 120.0 * std::sin(column / 9.0) * std::cos(row / 7.0);
}

// A model in another reference system than UTM, the EU's Lambert equal-area.
std::string LambertNearItsMeridian(const TempFolder& folder) {
    std::string path = folder.File("lambert.tif");
    return WriteRaster(path, "GTiff", LambertModel(80, 50, 250.0, 4321000.0, 3810000.0, Hills))
               ? path
               : "";
}

// A UTM model of 60 x 40 samples 30 m apart, stored with its rows from the south.
std::string SouthFirstModel(const TempFolder& folder) {
    RasterContent raster = ProjectedModel(60, 40, 30.0, Hills);
    double transform[6] = {400000.0, 30.0, 0.0, 6000000.0 - 40 * 30.0, 0.0, 30.0};
    std::copy(transform, transform + 6, raster.geoTransform);
    std::string path = folder.File("south-first.tif");
    return WriteRaster(path, "GTiff", raster) ? path : "";
}

std::string UtmModel(const TempFolder& folder) {
    std::string path = folder.File("utm.tif");
    return WriteRaster(path, "GTiff", ProjectedModel(60, 40, 30.0, Hills)) ? path : "";
}

struct FrameCase {
    const char* name;
    std::function<std::string(const TempFolder&)> source;
    // A word of the reference system's name.
    const char* crsWord;
    bool rowsFromSouth = false;
};

void PrintTo(const FrameCase& c, std::ostream* out) {
    *out << c.name;
}

class SceneFrame : public ::testing::TestWithParam<FrameCase> {};

// The mean difference, and the mean absolute difference, between the elevation of the covered
// map samples in the frame's metres and the source's heights blended bilinearly under them,
// where the source has valid heights.
std::array<double, 2> ElevationDifference(const ImportedScene& scene, const Band& band,
                                          const HeldWindow& window, bool rowsFromSouth) {
    double sum = 0.0;
    double absolute = 0.0;
    int count = 0;
    for (int z = 0; z <= scene.ExtentZ(); ++z) {
        for (int x = 0; x <= scene.ExtentX(); ++x) {
            std::array<double, 2> at =
                SourcePositionIn(window, x, z, scene.ExtentX(), scene.ExtentZ(), rowsFromSouth);
            // Band::Bilinear puts sample k's centre at k.
            float source = band.Bilinear(at[0] - 0.5, at[1] - 0.5);
            if (std::isnan(source)) {
                continue;
            }
            double elevation = scene.HeightAt(x, z) * *scene.settings.frameHeightScale +
                               *scene.settings.frameHeightOffset;
            sum += elevation - source;
            absolute += std::fabs(elevation - source);
            ++count;
        }
    }
    return {sum / count, absolute / count};
}

// A georeferenced model's scene holds its whole frame: the reference system's name, a grid of
// control points over the mesh (9 a side on these maps) whose longitudes and latitudes are
// gdaltransform's for the source positions under them (within a centimetre), the ground's
// metres a world unit along each axis as the control points measure them on the Earth, and
// the elevation's metres that give the source's heights back under each map sample; scale-bar
// on.
TEST_P(SceneFrame, HoldsGdalsGeographyAndTheMetresOfTheModel) {
    const FrameCase& c = GetParam();
    TempFolder folder;
    std::string source = c.source(folder);
    ASSERT_FALSE(source.empty());
    TempFolder output;
    ToolRun run = RunImportTool({source, "--output", output.Path(), "--name", "framed"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(output.Path(), "framed", &scene, &failure)) << failure;
    const SceneSettings& settings = scene.settings;
    ASSERT_TRUE(settings.frameCrs);
    EXPECT_NE(settings.frameCrs->find(c.crsWord), std::string::npos) << *settings.frameCrs;
    EXPECT_EQ(settings.scaleBar, std::optional<bool>(true));

    GeographicGrid grid;
    ASSERT_TRUE(grid.Build(settings.framePoints));
    std::size_t columns = grid.xs.size();
    std::size_t rows = grid.zs.size();
    // 9 a side up to 512 units, one every 64 units beyond.
    ASSERT_EQ(columns, static_cast<std::size_t>(FrameGridSide(scene.ExtentX())));
    ASSERT_EQ(rows, static_cast<std::size_t>(FrameGridSide(scene.ExtentZ())));
    EXPECT_EQ(grid.xs.front(), 0.0);
    EXPECT_EQ(grid.xs.back(), scene.ExtentX());
    EXPECT_EQ(grid.zs.front(), 0.0);
    EXPECT_EQ(grid.zs.back(), scene.ExtentZ());

    Band band;
    ASSERT_TRUE(ReadBand(source, &band));
    HeldWindow held = HeldWindowOf(run.out, band.width, band.height);
    std::vector<std::array<double, 2>> positions;
    for (const FramePoint& point : grid.points) {
        std::array<double, 2> at = SourcePositionIn(held, point.x, point.z, scene.ExtentX(),
                                                    scene.ExtentZ(), c.rowsFromSouth);
        positions.push_back(at);
    }
    std::vector<LonLat> gdal = GdalLonLat(source, positions);
    ASSERT_EQ(gdal.size(), grid.points.size());
    for (std::size_t at = 0; at < gdal.size(); ++at) {
        const FramePoint& point = grid.points[at];
        SCOPED_TRACE("world " + std::to_string(point.x) + ", " + std::to_string(point.z));
        EXPECT_LT(GroundDistance(gdal[at], {point.longitude, point.latitude}), 0.01);
    }

    // Across the middle row and down the middle column, on the Earth.
    const FramePoint& west = grid.points[rows / 2 * columns];
    const FramePoint& east = grid.points[rows / 2 * columns + columns - 1];
    const FramePoint& north = grid.points[columns / 2];
    const FramePoint& south = grid.points[(rows - 1) * columns + columns / 2];
    double acrossMetres =
        GroundDistance({west.longitude, west.latitude}, {east.longitude, east.latitude});
    double downMetres =
        GroundDistance({north.longitude, north.latitude}, {south.longitude, south.latitude});
    ASSERT_TRUE(settings.frameGroundX && settings.frameGroundZ);
    EXPECT_NEAR(*settings.frameGroundX, acrossMetres / scene.ExtentX(),
                0.01 * *settings.frameGroundX);
    EXPECT_NEAR(*settings.frameGroundZ, downMetres / scene.ExtentZ(),
                0.01 * *settings.frameGroundZ);

    ASSERT_TRUE(settings.frameHeightScale && settings.frameHeightOffset);
    double lowest = HUGE_VAL;
    double highest = -HUGE_VAL;
    for (float value : band.values) {
        if (!std::isnan(value)) {
            lowest = std::min(lowest, static_cast<double>(value));
            highest = std::max(highest, static_cast<double>(value));
        }
    }
    std::array<double, 2> difference = ElevationDifference(scene, band, held, c.rowsFromSouth);
    EXPECT_LT(std::fabs(difference[0]), 0.01 * (highest - lowest));
    EXPECT_LT(difference[1], 0.03 * (highest - lowest));
}

INSTANTIATE_TEST_SUITE_P(
    Models, SceneFrame,
    ::testing::Values(
        FrameCase{"olinda", [](const TempFolder&) { return SampleDem("olinda_dem_utm25s.tif"); },
                  "UTM"},
        FrameCase{"elev", [](const TempFolder&) { return SampleDem("elev.tif"); }, "WGS 84"},
        FrameCase{"utm", UtmModel, "UTM"}, FrameCase{"lambert", LambertNearItsMeridian, "LAEA"},
        FrameCase{"rowsFromTheSouth", SouthFirstModel, "UTM", true}),
    [](const auto& info) { return std::string(info.param.name); });

// An input without georeference and without --ground-spacing or --height-range has no frame:
// its scene file holds no frame line and no scale-bar line, as before.
TEST(SceneFrame, APlainHeightmapWithoutSpacingHasNone) {
    TempFolder folder;
    std::string input = folder.File("plain.png");
    ASSERT_TRUE(WriteRaster(input, "PNG", RasterOf(41, 41, GDT_UInt16, [](int x, int z) {
                                return 1000.0 * x + 10.0 * z;
                            })));
    ToolRun run = RunImportTool({input, "--output", folder.Path(), "--name", "plain"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string text = FileContents(folder.File("plain.scene"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find("frame-"), std::string::npos) << text;
    EXPECT_EQ(text.find("scale-bar"), std::string::npos) << text;
}

// The control points' grid follows the map's size: 9 a side up to 512 units, then one every 64
// units up to 33 a side.
TEST(SceneFrame, TheGridGrowsWithTheMap) {
    const int cases[][2] = {{1, 9},     {110, 9},   {512, 9},   {513, 10},
                            {1022, 17}, {2048, 33}, {4094, 33}, {16384, 33}};
    for (const auto& c : cases) {
        EXPECT_EQ(FrameGridSide(c[0]), c[1]) << c[0] << " units";
    }
}

// A map of 500 km of UTM at 2047 patches (122 m samples): GDAL's places for random points all
// over it, against the grid's bilinear blend as the viewer reads it, within half a sample.
TEST(SceneFrame, AWideMapsPlacesStayWithinHalfASampleOfGdals) {
    TempFolder folder;
    std::string source = folder.File("wide.tif");
    ASSERT_TRUE(WriteRaster(source, "GTiff", ProjectedModel(500, 500, 1000.0, Hills)));
    ToolRun run = RunImportTool({source, "--output", folder.Path(), "--name", "wide", "--patches",
                                 "2047", "--texture-size", "64"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The scene file alone: the map's mesh would take far more memory than the test needs.
    std::FILE* file = std::fopen(folder.File("wide.scene").c_str(), "r");
    ASSERT_NE(file, nullptr);
    SceneDescription scene;
    int items = ReadSceneFile(file, "wide.scene", &scene, nullptr);
    std::fclose(file);
    ASSERT_EQ(items, 5);
    int extentX = MeshExtent(scene.width, scene.step);
    int extentZ = MeshExtent(scene.height, scene.step);
    ASSERT_EQ(extentX, 4094);
    GeographicGrid grid;
    ASSERT_TRUE(grid.Build(scene.settings.framePoints));
    ASSERT_TRUE(scene.settings.frameGroundX);
    double halfSample = 0.5 * *scene.settings.frameGroundX;
    std::vector<std::array<double, 2>> worlds;
    std::vector<std::array<double, 2>> positions;
    for (int index = 0; index < 300; ++index) {
        // Spread over the map without a random source: a Weyl sequence.
        double x = std::fmod(index * 0.6180339887, 1.0) * extentX;
        double z = std::fmod(index * 0.7548776662, 1.0) * extentZ;
        worlds.push_back({x, z});
        positions.push_back(SourcePosition(x, z, extentX, extentZ, 500, 500));
    }
    std::vector<LonLat> gdal = GdalLonLat(source, positions);
    ASSERT_EQ(gdal.size(), positions.size());
    double farthest = 0.0;
    for (std::size_t index = 0; index < worlds.size(); ++index) {
        LonLat blended;
        grid.At(worlds[index][0], worlds[index][1], &blended.longitude, &blended.latitude);
        farthest = std::max(farthest, GroundDistance(gdal[index], blended));
    }
    EXPECT_LT(farthest, halfSample);
}

} // namespace

namespace {

struct TiledFrameCase {
    const char* name;
    std::function<std::string(const TempFolder&)> source;
};

void PrintTo(const TiledFrameCase& c, std::ostream* out) {
    *out << c.name;
}

class TiledSceneFrame : public ::testing::TestWithParam<TiledFrameCase> {};

} // namespace

// A tiled scene's frame is the single map's of the same model: the same reference system, the
// same ground metres across the map, and the same place for the same world point where both
// grids have the same samples (the lod renderer puts sample (a, b) at (a, b) in both), and
// else for the world points of the same source position, within a tenth of a ground sample;
// and each of the tiled grid's samples lies where GDAL puts that sample's centre in the tiled
// heights file itself, within 2% of a sample. Its control points span the whole grid.
TEST_P(TiledSceneFrame, IsTheSingleMapsOfTheSameModel) {
    TempFolder folder;
    std::string source = GetParam().source(folder);
    ASSERT_FALSE(source.empty());
    SingleAndTiledImports imports(source, {"--name", "map"});
    ASSERT_EQ(imports.singleRun.exitCode, 0) << imports.singleRun.err;
    ASSERT_EQ(imports.tiledRun.exitCode, 0) << imports.tiledRun.err;
    ImportedScene map;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(imports.single.Path(), "map", &map, &failure)) << failure;
    SceneDescription scene;
    ASSERT_TRUE(ReadImportedSceneFile(imports.tiled.File("map.scene"), &scene));
    const SceneSettings& own = scene.settings;
    ASSERT_TRUE(own.frameCrs && map.settings.frameCrs);
    EXPECT_EQ(*own.frameCrs, *map.settings.frameCrs);
    EXPECT_EQ(own.scaleBar, std::optional<bool>(true));
    ASSERT_TRUE(own.frameGroundX && own.frameGroundZ && own.frameHeightScale);
    // The single map's samples over the same ground: its mesh and one sample more.
    double mapWidth = map.ExtentX() + 1.0;
    double mapHeight = map.ExtentZ() + 1.0;
    EXPECT_NEAR(*own.frameGroundX * scene.width, *map.settings.frameGroundX * mapWidth,
                0.01 * *own.frameGroundX * scene.width);
    EXPECT_NEAR(*own.frameGroundZ * scene.height, *map.settings.frameGroundZ * mapHeight,
                0.01 * *own.frameGroundZ * scene.height);

    GeographicGrid tiledGrid;
    GeographicGrid mapGrid;
    ASSERT_TRUE(tiledGrid.Build(own.framePoints));
    ASSERT_TRUE(mapGrid.Build(map.settings.framePoints));
    int extentX = scene.width - 1;
    int extentZ = scene.height - 1;
    EXPECT_EQ(tiledGrid.xs.back(), extentX);
    EXPECT_EQ(tiledGrid.zs.back(), extentZ);
    double sample = std::max(*own.frameGroundX, *own.frameGroundZ);
    std::vector<std::array<double, 2>> worlds;
    std::vector<std::array<double, 2>> centres;
    double farthest = 0.0;
    for (int index = 0; index < 200; ++index) {
        // Whole samples spread over the grid without a random source: a Weyl sequence.
        double x = std::round(std::fmod(index * 0.6180339887, 1.0) * extentX);
        double z = std::round(std::fmod(index * 0.7548776662, 1.0) * extentZ);
        worlds.push_back({x, z});
        centres.push_back({x + 0.5, z + 0.5});
        LonLat inTiled;
        LonLat inMap;
        tiledGrid.At(x, z, &inTiled.longitude, &inTiled.latitude);
        // Sample k of n covers k / n to (k + 1) / n of the window in both.
        double mapX = (x + 0.5) * mapWidth / scene.width - 0.5;
        double mapZ = (z + 0.5) * mapHeight / scene.height - 0.5;
        mapGrid.At(mapX, mapZ, &inMap.longitude, &inMap.latitude);
        farthest = std::max(farthest, GroundDistance(inTiled, inMap));
    }
    EXPECT_LT(farthest, 0.1 * sample) << "a ground sample of " << sample << " m";
    std::vector<LonLat> gdal = GdalLonLat(imports.tiled.File("map.tif"), centres);
    ASSERT_EQ(gdal.size(), centres.size());
    for (std::size_t at = 0; at < gdal.size(); ++at) {
        LonLat framed;
        tiledGrid.At(worlds[at][0], worlds[at][1], &framed.longitude, &framed.latitude);
        EXPECT_LT(GroundDistance(gdal[at], framed), std::max(0.01, 0.02 * sample))
            << "sample " << worlds[at][0] << ", " << worlds[at][1];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, TiledSceneFrame,
    ::testing::Values(
        TiledFrameCase{"olinda",
                       [](const TempFolder&) { return SampleDem("olinda_dem_utm25s.tif"); }},
        TiledFrameCase{"elev", [](const TempFolder&) { return SampleDem("elev.tif"); }},
        TiledFrameCase{"lambert", LambertNearItsMeridian}),
    [](const auto& info) { return std::string(info.param.name); });
