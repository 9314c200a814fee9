#include "app/real_world_frame.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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
                                          bool rowsFromSouth) {
    double sum = 0.0;
    double absolute = 0.0;
    int count = 0;
    for (int z = 0; z <= scene.ExtentZ(); ++z) {
        for (int x = 0; x <= scene.ExtentX(); ++x) {
            std::array<double, 2> at =
                SourcePosition(x, z, scene.ExtentX(), scene.ExtentZ(), band.width, band.height);
            double line = rowsFromSouth ? band.height - at[1] : at[1];
            // Band::Bilinear puts sample k's centre at k.
            float source = band.Bilinear(at[0] - 0.5, line - 0.5);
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

// A georeferenced model's scene holds its whole frame: the reference system's name, a 9 x 9
// grid of control points over the mesh whose longitudes and latitudes are gdaltransform's for
// the source positions under them (within a centimetre), the ground's metres a world unit
// along each axis as the control points measure them on the Earth, and the elevation's metres
// that give the source's mean height back; scale-bar on.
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
    ASSERT_EQ(grid.xs.size(), static_cast<std::size_t>(kFrameGridSide));
    ASSERT_EQ(grid.zs.size(), static_cast<std::size_t>(kFrameGridSide));
    EXPECT_EQ(grid.xs.front(), 0.0);
    EXPECT_EQ(grid.xs.back(), scene.ExtentX());
    EXPECT_EQ(grid.zs.front(), 0.0);
    EXPECT_EQ(grid.zs.back(), scene.ExtentZ());

    Band band;
    ASSERT_TRUE(ReadBand(source, &band));
    std::vector<std::array<double, 2>> positions;
    for (const FramePoint& point : grid.points) {
        std::array<double, 2> at = SourcePosition(point.x, point.z, scene.ExtentX(),
                                                  scene.ExtentZ(), band.width, band.height);
        if (c.rowsFromSouth) {
            at[1] = band.height - at[1];
        }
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
    std::size_t middle = kFrameGridSide / 2;
    const FramePoint& west = grid.points[middle * kFrameGridSide];
    const FramePoint& east = grid.points[middle * kFrameGridSide + kFrameGridSide - 1];
    const FramePoint& north = grid.points[middle];
    const FramePoint& south = grid.points[(kFrameGridSide - 1) * kFrameGridSide + middle];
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
    std::array<double, 2> difference = ElevationDifference(scene, band, c.rowsFromSouth);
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

} // namespace
