#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

// Samples no height can be made of, on the sanitizer build: every cast of a NaN or an
// overflowing value to a byte stops the tool, so a clean exit is itself part of each check.

namespace {

// A projected model of 21 x 21 samples, 30 m apart, heights from `heightAt(x, z)`.
RasterContent Model(GDALDataType type, const std::function<double(int, int)>& heightAt) {
    RasterContent raster = ProjectedModel(21, 21, 30.0, heightAt);
    raster.type = type;
    return raster;
}

struct Imported {
    ToolRun run;
    ImportedScene scene;
    bool loaded = false;
};

Imported Import(const TempFolder& folder, const std::string& name, const RasterContent& raster,
                const std::vector<std::string>& options) {
    Imported imported;
    std::string input = folder.File(name + ".tif");
    EXPECT_TRUE(WriteRaster(input, "GTiff", raster));
    std::vector<std::string> arguments = {input, "--output", folder.Path(), "--name", name};
    arguments.insert(arguments.end(), options.begin(), options.end());
    imported.run = RunImportTool(arguments);
    EXPECT_EQ(imported.run.exitCode, 0) << imported.run.err;
    std::string failure;
    imported.loaded = LoadImportedScene(folder.Path(), name, &imported.scene, &failure);
    EXPECT_TRUE(imported.loaded) << failure;
    EXPECT_TRUE(std::isfinite(SummaryNumber(imported.run.out, "Vertical exaggeration:")))
        << imported.run.out;
    return imported;
}

double Ramp(int x, int z) {
    return 100.0 + 4.0 * x + 2.0 * z;
}

TEST(ImportNonFinite, InfiniteAndNaNSamplesAreFilledLikeNodata) {
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    RasterContent holed = Model(GDT_Float32, [&](int x, int z) {
        if (x == 5 && z == 5) {
            return kInfinity;
        }
        if (x == 12 && z == 9) {
            return -kInfinity;
        }
        return x == 15 && z == 15 ? std::numeric_limits<double>::quiet_NaN() : Ramp(x, z);
    });
    TempFolder folder;
    Imported whole = Import(folder, "whole", Model(GDT_Float32, Ramp), {"--vertical", "fit"});
    Imported filled = Import(folder, "holed", holed, {"--vertical", "fit"});
    ASSERT_TRUE(whole.loaded && filled.loaded);

    // The heights and the scale are those of the valid samples, the three holes filled from
    // around them: the ramp as if they had never been missing.
    EXPECT_EQ(SummaryNumber(filled.run.out, "Heights:"), 100.0) << filled.run.out;
    EXPECT_NE(filled.run.out.find("to 220 (input units)"), std::string::npos) << filled.run.out;
    EXPECT_GT(SummaryNumber(filled.run.out, "Voids:"), 0.0) << filled.run.out;
    ASSERT_EQ(filled.scene.heights.size(), whole.scene.heights.size());
    for (std::size_t i = 0; i < whole.scene.heights.size(); ++i) {
        EXPECT_LE(std::abs(filled.scene.heights[i] - whole.scene.heights[i]), 2) << i;
    }
    ASSERT_EQ(filled.scene.texels.size(), whole.scene.texels.size());
    for (std::size_t i = 0; i < whole.scene.texels.size(); ++i) {
        ASSERT_LE(std::abs(filled.scene.texels[i] - whole.scene.texels[i]), 16) << i;
    }
}

TEST(ImportNonFinite, HeightsAtAFloatsLimitsMakeACliffNotGarbage) {
    // West half the lowest float, east half the highest: a relief that no float holds, and
    // slopes between them beyond any float.
    double largest = std::numeric_limits<float>::max();
    for (GDALDataType type : {GDT_Float32, GDT_Float64}) {
        SCOPED_TRACE(GDALGetDataTypeName(type));
        TempFolder folder;
        RasterContent cliff = Model(type, [&](int x, int) { return x < 10 ? -largest : largest; });
        Imported fitted = Import(folder, "fit", cliff, {"--vertical", "fit"});
        ASSERT_TRUE(fitted.loaded);
        const ImportedScene& scene = fitted.scene;
        for (int z = 0; z <= scene.ExtentZ(); ++z) {
            EXPECT_EQ(scene.HeightAt(0, z), 0) << z;
            EXPECT_EQ(scene.HeightAt(scene.ExtentX(), z), 255) << z;
        }
        // The texture is shaded ground, not the black of NaN colours.
        EXPECT_GT(*std::max_element(scene.texels.begin(), scene.texels.end()), 64);

        // At the true scale everything is clipped, and the summary says so.
        Imported automatic = Import(folder, "auto", cliff, {});
        EXPECT_GT(SummaryNumber(automatic.run.out, "Clipped:"), 0.0) << automatic.run.out;
    }
}

} // namespace
