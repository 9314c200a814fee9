#include "tests/tools/import/format_cases.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class Orientation : public ::testing::TestWithParam<FormatCase> {};

// The height at a point of the unit square, on the mesh.
double MeshHeight(const ImportedScene& scene, double east, double south) {
    // Fractions of the extent rather than sample numbers, since the mesh size differs between the
    // formats.
    return scene.HeightAt(static_cast<int>(std::lround(east * scene.ExtentX())),
                          static_cast<int>(std::lround(south * scene.ExtentZ())));
}

TEST_P(Orientation, TheShapeLandsInTheSamePlace) {
    TempFolder folder;
    std::string input = GetParam().write(folder);
    ASSERT_FALSE(input.empty());
    TempFolder output;
    std::vector<std::string> arguments = {input,   "--output",   output.Path(), "--name",
                                          "shape", "--vertical", "fit"};
    // The case's own options follow the common ones; the headless files cannot be read without
    // their size.
    arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
    ToolRun run = RunImportTool(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ImportedScene scene;
    std::string failure;
    ASSERT_TRUE(LoadImportedScene(output.Path(), "shape", &scene, &failure)) << failure;
    // fit: 100 goes to 0, 1000 to 255, so 500 to 113.
    EXPECT_EQ(MeshHeight(scene, 0.15, 0.15), 255);
    // (500 - 100) / (1000 - 100) * 255 is 113.3, and the quartered 8-bit heights give the same.
    // The tolerance leaves room for rounding and resampling.
    EXPECT_NEAR(MeshHeight(scene, 0.77, 0.55), 113, 3);
    // An east-west flip would put the plateau here, and a north-south flip would put it at the
    // next point.
    EXPECT_EQ(MeshHeight(scene, 0.85, 0.15), 0);
    EXPECT_EQ(MeshHeight(scene, 0.15, 0.85), 0);
    EXPECT_EQ(MeshHeight(scene, 0.5, 0.9), 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, Orientation, ::testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
