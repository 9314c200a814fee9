#include "terrain/heightmap_format.h"
#include "terrain/patch_grid.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"
#include "view/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

ImportedScene ImportModel(const TempFolder& folder, const RasterContent& raster,
                          const std::vector<std::string>& options, ToolRun* run) {
    std::string input = folder.File("model.tif");
    EXPECT_TRUE(WriteRaster(input, "GTiff", raster));
    std::vector<std::string> arguments = {input, "--output", folder.Path(), "--name", "model"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    *run = RunImportTool(arguments);
    ImportedScene scene;
    std::string failure;
    EXPECT_EQ(run->exitCode, 0) << run->err;
    EXPECT_TRUE(LoadImportedScene(folder.Path(), "model", &scene, &failure)) << failure;
    return scene;
}

TEST(ImportVoids, FilledFromTheirSurroundingsWithoutPitsOrSpikes) {
    // A cone whose summit (a 9 x 9 hole of nodata) and part of a flank (NaN) are missing: holes
    // inside the data, which are filled.
    constexpr double kNoData = -9999.0;
    RasterContent raster = ProjectedModel(51, 51, 30.0, [](int x, int z) {
        double distance = std::hypot(x - 25.0, z - 25.0);
        if (std::abs(x - 25) <= 4 && std::abs(z - 25) <= 4) {
            return kNoData;
        }
        if (x >= 34 && x <= 40 && z >= 10 && z <= 14) {
            return static_cast<double>(NAN);
        }
        return 600.0 - 10.0 * distance;
    });
    raster.hasNodata = true;
    raster.nodata = kNoData;
    TempFolder folder;
    ToolRun run;
    ImportedScene scene = ImportModel(folder, raster, {"--vertical", "10"}, &run);
    ASSERT_EQ(scene.ExtentX(), 50);
    EXPECT_GT(SummaryNumber(run.out, "Voids:"), 3.0) << run.out;
    EXPECT_NE(run.out.find("filled, 0% left as nodata"), std::string::npos) << run.out;
    EXPECT_FALSE(scene.settings.nodata.has_value());

    // The ring around the summit's hole bounds every height inside it: no pit, no spike, no
    // pedestal.
    double ringLow = 255;
    double ringHigh = 0;
    for (int z = 20; z <= 30; ++z) {
        for (int x = 20; x <= 30; ++x) {
            if (std::abs(x - 25) == 5 || std::abs(z - 25) == 5) {
                ringLow = std::min(ringLow, scene.HeightAt(x, z));
                ringHigh = std::max(ringHigh, scene.HeightAt(x, z));
            }
        }
    }
    for (int z = 21; z <= 29; ++z) {
        for (int x = 21; x <= 29; ++x) {
            EXPECT_GE(scene.HeightAt(x, z), ringLow) << x << ", " << z;
            EXPECT_LE(scene.HeightAt(x, z), ringHigh) << x << ", " << z;
        }
    }
    // The flank's hole lies between the heights above and below it on the slope.
    for (int z = 10; z <= 14; ++z) {
        for (int x = 34; x <= 40; ++x) {
            EXPECT_GE(scene.HeightAt(x, z), scene.HeightAt(41, 9) - 1) << x << ", " << z;
            EXPECT_LE(scene.HeightAt(x, z), scene.HeightAt(33, 15) + 1) << x << ", " << z;
        }
    }
    // Nothing anywhere leaves the valid data's range.
    double lowestValid = 255;
    double highestValid = 0;
    for (int z = 0; z <= 50; ++z) {
        for (int x = 0; x <= 50; ++x) {
            bool valid = !(std::abs(x - 25) <= 4 && std::abs(z - 25) <= 4) &&
                         !(x >= 34 && x <= 40 && z >= 10 && z <= 14);
            if (valid) {
                lowestValid = std::min(lowestValid, scene.HeightAt(x, z));
                highestValid = std::max(highestValid, scene.HeightAt(x, z));
            }
        }
    }
    for (double height : scene.heights) {
        EXPECT_GE(height, lowestValid);
        EXPECT_LE(height, highestValid);
    }
}

// A model of 30 m samples with nodata where `isVoid` says, a ramp rising 5 m a column eastwards
// elsewhere, and the map it makes: square and one map sample to an input sample.
struct NodataCase {
    const char* name;
    int side;
    std::function<bool(int, int)> isVoid;
    std::vector<std::string> options;
    // What the summary says of the crop, "" when the map covers the whole input; the input's
    // column and row at the map's corner.
    std::string cropped;
    int left;
    int top;
    int extent;
    // Whether the scene marks nodata ("nodata grey").
    bool marksNodata;
    // A blue photo draped over the model in place of the computed colouring.
    bool draped = false;
};

void PrintTo(const NodataCase& c, std::ostream* out) {
    *out << c.name;
}

class ImportNodata : public ::testing::TestWithParam<NodataCase> {};

// Voids that valid ground surrounds are filled, the rest kept as nodata (kNodataSample, at no
// invented height, in the grey of nodata) and the map cropped to the valid samples' extent.
TEST_P(ImportNodata, KeepsTheVoidsOutsideTheDataAsNodata) {
    constexpr double kVoidValue = -32768.0;
    const NodataCase& c = GetParam();
    RasterContent raster = ProjectedModel(c.side, c.side, 30.0, [&](int x, int z) {
        return c.isVoid(x, z) ? kVoidValue : 300.0 + 5.0 * x;
    });
    raster.hasNodata = true;
    raster.nodata = kVoidValue;
    TempFolder folder;
    ToolRun run;
    std::vector<std::string> options = {"--vertical", "true"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    if (c.draped) {
        RasterContent photo = RasterOf(8, 8, GDT_Byte, [](int, int) { return 0; });
        photo.bands = 3;
        photo.rgb = true;
        // Band b holds the values plus 10 b: (0, 10, 20).
        ASSERT_TRUE(WriteRaster(folder.File("photo.png"), "PNG", photo));
        options.insert(options.end(), {"--texture", folder.File("photo.png")});
    }
    ImportedScene scene = ImportModel(folder, raster, options, &run);
    ASSERT_EQ(scene.ExtentX(), c.extent) << run.out;
    ASSERT_EQ(scene.ExtentZ(), c.extent) << run.out;
    EXPECT_EQ(run.out.find("Cropped:") != std::string::npos, !c.cropped.empty()) << run.out;
    EXPECT_NE(run.out.find(c.cropped), std::string::npos) << run.out;
    ASSERT_EQ(scene.settings.nodata.has_value(), c.marksNodata) << run.out;
    EXPECT_NE(run.out.find("Voids: 0% filled"), std::string::npos) << run.out;
    bool bytes = HeightmapSampleBytes(scene.raw) == 1;
    // Where the source is nodata the map holds the nodata sample, or in 8 bits the lowest
    // height; everywhere else the true-scale ramp: 5 m a column of 30 m samples, from the
    // lowest valid sample (in the map's first column).
    double nodataHeight = bytes ? 0.0 : static_cast<double>(kNodataSample) / kWordSamplesPerUnit;
    double tolerance = bytes ? 0.5 : 0.5 / kWordSamplesPerUnit;
    auto isVoid = [&](int x, int z) { return c.isVoid(c.left + x, c.top + z); };
    int voids = 0;
    for (int z = 0; z <= c.extent; ++z) {
        for (int x = 0; x <= c.extent; ++x) {
            if (isVoid(x, z)) {
                ++voids;
                EXPECT_EQ(scene.HeightAt(x, z), nodataHeight) << x << ", " << z;
            } else {
                EXPECT_NEAR(scene.HeightAt(x, z), x * 5.0 / 30.0, tolerance) << x << ", " << z;
            }
        }
    }
    EXPECT_EQ(voids > 0, c.marksNodata || bytes);
    // A texel whose heights all are nodata is the neutral grey; one with none, ground.
    int size = scene.textureWidth;
    int grey = 0;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int x = static_cast<int>(TexelCentreX(c.extent, column, size));
            int z = static_cast<int>(TexelCentreZ(c.extent, row, size));
            int blended = 0;
            for (int corner = 0; corner < 4; ++corner) {
                blended +=
                    isVoid(std::min(x + corner % 2, c.extent), std::min(z + corner / 2, c.extent));
            }
            const std::uint8_t* texel =
                &scene.texels[(static_cast<std::size_t>(row) * size + column) * 3];
            bool isGrey = texel[0] == 128 && texel[1] == 128 && texel[2] == 128;
            if (blended == 4) {
                EXPECT_TRUE(isGrey) << column << ", " << row;
                ++grey;
            } else if (blended == 0) {
                EXPECT_FALSE(isGrey) << column << ", " << row;
            }
        }
    }
    EXPECT_EQ(grey > 0, voids > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImportNodata,
    ::testing::Values(
        // The south-east corner beyond a diagonal outline: every row and column holds valid
        // samples, so nothing is cropped, and the void outside the outline stays.
        NodataCase{
            "OuterVoidKept", 61, [](int x, int z) { return x + z > 90; }, {}, "", 0, 0, 60, true},
        // The same in 8 bits, which mark no nodata: the void lies flat at the lowest height.
        NodataCase{"OuterVoidFlatInBytes",
                   61,
                   [](int x, int z) { return x + z > 90; },
                   {"--bits", "8"},
                   "",
                   0,
                   0,
                   60,
                   false},
        // A 90%-void tile whose valid samples fill a square: the map is that square alone.
        NodataCase{"MostlyVoidCroppedToItsValidSquare",
                   96,
                   [](int x, int z) { return x < 60 || x > 88 || z < 20 || z > 48; },
                   {},
                   "Cropped: to the valid data's 29 x 29 samples, from column 60, row 20",
                   60,
                   20,
                   28,
                   false},
        // Cropped to the valid data, whose corner beyond its outline stays nodata.
        NodataCase{"CroppedAndOuterVoidKept",
                   90,
                   [](int x, int z) {
                       return x < 20 || x > 80 || z < 10 || z > 70 || (x - 20) + (z - 10) > 90;
                   },
                   {},
                   "Cropped: to the valid data's 61 x 61 samples, from column 20, row 10",
                   20,
                   10,
                   60,
                   true},
        // A draped photo shows the nodata in the same grey.
        NodataCase{"DrapedPhotoGreyOverNodata",
                   61,
                   [](int x, int z) { return x + z > 90; },
                   {},
                   "",
                   0,
                   0,
                   60,
                   true,
                   true}));

// A ramp rising eastwards by `rise` metres per 10 m sample: 41 samples, so the default mesh
// keeps them one to one (ground sample 10 m).
RasterContent Ramp(double rise) {
    return ProjectedModel(41, 41, 10.0, [rise](int x, int) { return 100.0 + rise * x; });
}

struct VerticalCase {
    const char* name;
    std::string mode;
    double rise;
    // The world height at column x given the exaggeration the tool printed.
    std::function<double(int, double)> expected;
    // Bits a heightmap sample.
    int bits = 16;
};

void PrintTo(const VerticalCase& c, std::ostream* out) {
    *out << c.name;
}

class VerticalModes : public ::testing::TestWithParam<VerticalCase> {};

// The heights are rounded to the samples' resolution, a whole unit in 8 bits and 1/256 in 16,
// and clipped to what the samples hold.
TEST_P(VerticalModes, GiveTheHeightsTheyPromise) {
    TempFolder folder;
    ToolRun run;
    const VerticalCase& c = GetParam();
    ImportedScene scene = ImportModel(
        folder, Ramp(c.rise), {"--vertical", c.mode, "--bits", std::to_string(c.bits)}, &run);
    ASSERT_EQ(scene.ExtentX(), 40);
    double exaggeration = SummaryNumber(run.out, "Vertical exaggeration:");
    ASSERT_FALSE(std::isnan(exaggeration)) << run.out;
    double resolution = c.bits == 8 ? 1.0 : 1.0 / 256.0;
    double highest = c.bits == 8 ? 255.0 : 65535.0 / 256.0;
    for (int x = 0; x <= 40; ++x) {
        double expected = std::clamp(c.expected(x, exaggeration), 0.0, highest);
        // The printed exaggeration has six digits: a little more than half a step.
        EXPECT_NEAR(scene.HeightAt(x, 20), expected, 0.5 * resolution + 1e-5 * expected + 1e-6)
            << "column " << x;
    }
    bool clips = c.expected(40, exaggeration) > highest + 0.5 * resolution;
    EXPECT_EQ(run.out.find("Clipped:") != std::string::npos, clips) << run.out;
}

INSTANTIATE_TEST_SUITE_P(
    Table, VerticalModes,
    ::testing::Values(
        // 5 m per 10 m sample: half a world unit per column.
        VerticalCase{"True", "true", 5.0, [](int x, double) { return 0.5 * x; }},
        VerticalCase{"Factor", "3", 5.0, [](int x, double) { return 1.5 * x; }},
        VerticalCase{"FactorClipsNotWraps", "100", 5.0, [](int x, double) { return 50.0 * x; }},
        VerticalCase{"Fit", "fit", 5.0, [](int x, double) { return 255.0 * x / 40.0; }},
        VerticalCase{"AutoSteep", "auto", 5.0,
                     [](int x, double e) { return e >= 1.0 ? 0.5 * e * x : -1000.0; }},
        VerticalCase{"AutoGentle", "auto", 0.2,
                     [](int x, double e) { return e > 1.0 ? 0.02 * e * x : -1000.0; }},
        // 1.3 m per 10 m sample at the true scale: 0.13 units per column, in steps of a unit.
        VerticalCase{"TrueInBytes", "true", 1.3, [](int x, double) { return 0.13 * x; }, 8},
        VerticalCase{"TrueInWords", "true", 1.3, [](int x, double) { return 0.13 * x; }},
        VerticalCase{"FitInBytes", "fit", 5.0, [](int x, double) { return 255.0 * x / 40.0; }, 8},
        VerticalCase{"FactorClipsNotWrapsInBytes", "100", 5.0,
                     [](int x, double) { return 50.0 * x; }, 8}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VerticalAuto, WithoutGroundUnitsFitsTheReliefInsteadOfClipping) {
    // 16-bit samples of a terrain tool: no ground units, a relief of 60000 at one unit per
    // sample would stand as a wall.
    RasterContent raster;
    raster.width = 41;
    raster.height = 41;
    raster.type = GDT_UInt16;
    for (int z = 0; z < 41; ++z) {
        for (int x = 0; x < 41; ++x) {
            raster.values.push_back(1500.0 * x);
        }
    }
    TempFolder folder;
    std::string input = folder.File("tool.png");
    ASSERT_TRUE(WriteRaster(input, "PNG", raster));
    ToolRun run = RunImportTool({input, "--output", folder.Path(), "--name", "tool"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("Clipped:"), std::string::npos) << run.out;
    double exaggeration = SummaryNumber(run.out, "Vertical exaggeration:");
    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(folder.Path(), "tool", &scene, &failure)) << failure;
    for (int x = 0; x <= 40; ++x) {
        EXPECT_NEAR(scene.HeightAt(x, 20), 1500.0 * x * exaggeration, 0.5 + 1e-6) << x;
    }
    EXPECT_GT(scene.HeightAt(40, 20), 0);
}

// A plain heightmap (a PNG of 41 x 41 samples, rising eastwards) with the ground spacing and
// the height range given: the true scale is known, so auto never goes below it (the 16-bit
// export's relief counts as metres over metres, not as 65535 height units over one sample),
// the heights are the metres the range maps the values to, and the scene's frame says so in
// metres (no latitude and longitude: the PNG has no georeference). With the range alone the
// heights are metres but the ground is not known: no ground in the frame, auto unbounded.
TEST(PlainHeightmap, GroundSpacingAndHeightRangeGiveTrueMetres) {
    struct Case {
        const char* name;
        GDALDataType type;
        std::function<double(int)> value;
        std::vector<std::string> options;
        // The elevation in metres of column x.
        std::function<double(int)> metres;
        bool groundKnown;
    };
    const std::vector<Case> cases = {
        {"16-bit export of a known range",
         GDT_UInt16,
         [](int x) { return std::round(65535.0 * x / 40.0); },
         {"--ground-spacing", "10", "--height-range", "100", "300"},
         [](int x) { return 100.0 + 200.0 * std::round(65535.0 * x / 40.0) / 65535.0; },
         true},
        {"16-bit metres with the spacing alone",
         GDT_UInt16,
         [](int x) { return 5.0 * x; },
         {"--ground-spacing", "10"},
         [](int x) { return 5.0 * x; },
         true},
        {"8-bit of a known range",
         GDT_Byte,
         [](int x) { return 6.0 * x; },
         {"--ground-spacing", "20", "--height-range", "-20", "235"},
         [](int x) { return -20.0 + 255.0 * 6.0 * x / 255.0; },
         true},
        {"16-bit of a known range, spacing unknown",
         GDT_UInt16,
         [](int x) { return std::round(65535.0 * x / 40.0); },
         {"--height-range", "0", "400"},
         [](int x) { return 400.0 * std::round(65535.0 * x / 40.0) / 65535.0; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterContent raster = RasterOf(41, 41, c.type, [&](int x, int) { return c.value(x); });
        TempFolder folder;
        std::string input = folder.File("export.png");
        ASSERT_TRUE(WriteRaster(input, "PNG", raster));
        std::vector<std::string> arguments = {input, "--output", folder.Path(), "--name", "map"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        ToolRun run = RunImportTool(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        double exaggeration = SummaryNumber(run.out, "Vertical exaggeration:");
        if (c.groundKnown) {
            EXPECT_GE(exaggeration, 1.0) << run.out;
            EXPECT_NE(run.out.find("Ground sample: not georeferenced, " + c.options[1] +
                                   " m as given, " + c.options[1] + " m in the scene\n"),
                      std::string::npos)
                << run.out;
        }
        bool ranged = c.options.size() > 2 || c.options[0] == "--height-range";
        char heights[96];
        std::snprintf(heights, sizeof heights, "Heights: %.6g to %.6g (%s)\n", c.metres(0),
                      c.metres(40), ranged ? "metres, as --height-range maps them" : "input units");
        EXPECT_NE(run.out.find(heights), std::string::npos) << run.out;
        ImportedScene scene;
        std::string failure;
        ASSERT_TRUE(LoadImportedScene(folder.Path(), "map", &scene, &failure)) << failure;
        ASSERT_EQ(scene.ExtentX(), 40);
        const SceneSettings& frame = scene.settings;
        ASSERT_TRUE(frame.frameHeightScale && frame.frameHeightOffset);
        EXPECT_TRUE(frame.framePoints.empty());
        EXPECT_FALSE(frame.frameCrs);
        EXPECT_EQ(frame.scaleBar, std::optional<bool>(true));
        EXPECT_EQ(frame.frameGroundX.has_value(), c.groundKnown);
        EXPECT_EQ(frame.frameGroundZ.has_value(), c.groundKnown);
        if (c.groundKnown) {
            double spacing = std::stod(c.options[1]);
            EXPECT_NEAR(*frame.frameGroundX, spacing, 1e-5 * spacing);
            EXPECT_NEAR(*frame.frameGroundZ, spacing, 1e-5 * spacing);
            // The true scale: a world unit of height is a ground sample's metres.
            EXPECT_NEAR(*frame.frameHeightScale * exaggeration, spacing, 1e-4 * spacing);
        }
        for (int x = 0; x <= 40; ++x) {
            double elevation =
                scene.HeightAt(x, 20) * *frame.frameHeightScale + *frame.frameHeightOffset;
            // Within the 16-bit samples' 1/256 of a world unit.
            EXPECT_NEAR(elevation, c.metres(x), 0.5 / 256.0 * *frame.frameHeightScale + 1e-3)
                << "column " << x;
        }
    }
}

TEST(Resampling, ShrinkingAveragesTheSamplesACellCovers) {
    // Columns alternating between 100 and 300 m: a cell of about two columns averages to about
    // 200; picking single samples would keep the 200 m stripes.
    RasterContent raster =
        ProjectedModel(81, 81, 10.0, [](int x, int) { return x % 2 == 0 ? 100.0 : 300.0; });
    TempFolder folder;
    ToolRun run;
    ImportedScene scene =
        ImportModel(folder, raster, {"--patches", "20", "--vertical", "10"}, &run);
    ASSERT_EQ(scene.ExtentX(), 40);
    std::vector<double> covered = scene.Covered();
    auto [lowest, highest] = std::minmax_element(covered.begin(), covered.end());
    // A ground sample of 810 / 41 m: a 10 m difference is 5 units at ten times the true scale.
    EXPECT_LE(*highest - *lowest, 5.0);
}

TEST(Resampling, EnlargingBlendsBilinearly) {
    // An 11-sample ramp of 100 m per sample spread over 101 samples: each new sample lies on
    // the straight line between the two source samples around it, with no steps.
    RasterContent raster = ProjectedModel(11, 11, 100.0, [](int x, int) { return 100.0 * x; });
    TempFolder folder;
    ToolRun run;
    ImportedScene scene =
        ImportModel(folder, raster, {"--patches", "50", "--vertical", "fit"}, &run);
    ASSERT_EQ(scene.ExtentX(), 100);
    // Sample k's centre is at source position (k + 0.5) x 11 / 101 - 0.5, clamped to the edge
    // samples; fit stretches the ramp from its lowest to its highest resampled value.
    auto position = [](int k) { return std::clamp((k + 0.5) * 11.0 / 101.0 - 0.5, 0.0, 10.0); };
    for (int x = 0; x <= 100; ++x) {
        double expected = 255.0 * position(x) / position(100);
        EXPECT_NEAR(scene.HeightAt(x, 50), expected, 0.5 + 1e-6) << x;
    }
}

struct AspectCase {
    const char* name;
    int width;
    int height;
    // Ground size of a source sample across and down, in metres.
    double across;
    double down;
    bool geographic;
};

void PrintTo(const AspectCase& c, std::ostream* out) {
    *out << c.name;
}

class OddAspect : public ::testing::TestWithParam<AspectCase> {};

TEST_P(OddAspect, KeepsSamplesSquare) {
    const AspectCase& shape = GetParam();
    RasterContent raster = ProjectedModel(shape.width, shape.height, 10.0,
                                          [](int x, int z) { return 50.0 + (x * 7 + z * 3) % 11; });
    if (shape.geographic) {
        // 0.01 degrees at 60 degrees north: columns half as wide as rows are high.
        raster.epsg = 4326;
        double transform[6] = {10.0, 0.01, 0.0, 60.0 + 0.005 * shape.height, 0.0, -0.01};
        std::copy(transform, transform + 6, raster.geoTransform);
    }
    TempFolder folder;
    ToolRun run;
    ImportedScene scene = ImportModel(folder, raster, {}, &run);
    double groundX = shape.width * shape.across;
    double groundZ = shape.height * shape.down;
    double sampleX = groundX / (scene.ExtentX() + 1);
    double sampleZ = groundZ / (scene.ExtentZ() + 1);
    // The shorter side takes whole patches, so it may stretch by up to a step.
    int shorter = std::min(scene.ExtentX(), scene.ExtentZ()) + 1;
    EXPECT_NEAR(sampleX / sampleZ, 1.0, static_cast<double>(scene.step) / shorter)
        << scene.ExtentX() << " x " << scene.ExtentZ();
    EXPECT_NEAR(SummaryNumber(run.out, "in the input, "), std::max(sampleX, sampleZ),
                std::max(sampleX, sampleZ) * scene.step / shorter)
        << run.out;
}

INSTANTIATE_TEST_SUITE_P(Table, OddAspect,
                         ::testing::Values(AspectCase{"Wide", 200, 20, 10.0, 10.0, false},
                                           AspectCase{"Tall", 20, 200, 10.0, 10.0, false},
                                           AspectCase{"Sliver", 300, 3, 10.0, 10.0, false},
                                           AspectCase{"DegreesAtSixtyNorth", 40, 40,
                                                      0.01 * 6371008.8 * kPi / 180.0 * 0.5,
                                                      0.01 * 6371008.8 * kPi / 180.0, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
