#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/format_cases.h"
#include "tests/tools/import/import_fixtures.h"

#include <gdal.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// veltra-import.exe from the Windows zip, under Wine, against the Linux build's veltra-import
// on every input format of the importer's table: the same scene folder, file for file. Both
// are built on one version of GDAL and PROJ (scripts/windows_gdal.sh), so the files agree
// byte for byte; the heights of an input that PROJ places (one with a coordinate system, whose
// centre's latitude scales the map) may differ by the last bits of that latitude: within one
// step of a 16-bit sample.

namespace {

class WineImport : public ::testing::TestWithParam<FormatCase> {};

// Whether GDAL reads a coordinate system from the input.
bool IsPlacedByProj(const std::string& input) {
    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(input.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        return false;
    }
    bool placed = GDALGetSpatialRef(dataset) != nullptr;
    GDALClose(dataset);
    return placed;
}

ToolRun ImportWith(const std::vector<std::string>& program, const FormatCase& format,
                   const std::string& input, const std::string& output) {
    std::vector<std::string> arguments = {input, "--output", output, "--name", "shape"};
    arguments.insert(arguments.end(), format.options.begin(), format.options.end());
    ToolLaunch launch;
    launch.program = program;
    return RunImportTool(arguments, launch);
}

// Where the 16-bit little-endian samples of two heightmaps of one size differ by more than one.
int SamplesApartByMoreThanOne(const std::string& a, const std::string& b) {
    int apart = 0;
    for (std::size_t at = 0; at + 1 < a.size() && at + 1 < b.size(); at += 2) {
        int first = static_cast<unsigned char>(a[at]) | static_cast<unsigned char>(a[at + 1]) << 8;
        int second = static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
        apart += std::abs(first - second) > 1 ? 1 : 0;
    }
    return apart;
}

TEST_P(WineImport, WritesTheLinuxImportersFiles) {
    TempFolder inputs;
    std::string input = GetParam().write(inputs);
    ASSERT_FALSE(input.empty());
    TempFolder onLinux;
    TempFolder onWindows;
    ToolRun linuxRun = ImportWith({}, GetParam(), input, onLinux.Path());
    ASSERT_EQ(linuxRun.exitCode, 0) << linuxRun.err;
    ToolRun windowsRun = ImportWith({VELTRA_WINE_RUN, VELTRA_WINDOWS_IMPORT_PATH}, GetParam(),
                                    input, onWindows.Path());
    ASSERT_EQ(windowsRun.exitCode, 0) << windowsRun.out << windowsRun.err;

    std::vector<std::string> names = FolderContents(onLinux.Path());
    ASSERT_EQ(FolderContents(onWindows.Path()), names);
    EXPECT_EQ(names.size(), 5u) << "the scene's three files, options.txt and baseFont.tga";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        std::string linuxFile = FileContents(onLinux.File(name));
        std::string windowsFile = FileContents(onWindows.File(name));
        ASSERT_FALSE(linuxFile.empty());
        if (name == "shape.r16" && IsPlacedByProj(input)) {
            ASSERT_EQ(windowsFile.size(), linuxFile.size());
            EXPECT_EQ(SamplesApartByMoreThanOne(linuxFile, windowsFile), 0);
        } else {
            EXPECT_TRUE(windowsFile == linuxFile);
        }
    }
}

// --view imports into the cache and starts the viewer there with the scene's name, through no
// shell, and ends with the viewer's exit code. The "viewer" here is veltra-import.exe itself,
// which refuses the scene file as an elevation model: its refusal shows the argument it was
// given and that it was found in the cache folder it was started in.
TEST(WineImportView, StartsTheViewerInTheCacheFolderWithTheSceneAndEndsWithItsCode) {
    TempFolder inputs;
    std::string input = FormatCases().front().write(inputs);
    ASSERT_FALSE(input.empty());
    TempFolder cache;
    ToolLaunch launch;
    launch.program = {VELTRA_WINE_RUN, VELTRA_WINDOWS_IMPORT_PATH};
    launch.environment = {"XDG_CACHE_HOME=" + cache.Path(),
                          std::string("VELTRA_VIEWER=") + VELTRA_WINDOWS_IMPORT_PATH};
    ToolRun run = RunImportTool({"--view", input, "--name", "shape"}, launch);
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    EXPECT_NE(run.out.find("Written: "), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("veltra-import: shape.scene: is not a raster"), std::string::npos)
        << run.err;
    EXPECT_FALSE(FileContents(cache.File("veltra/shape/shape.scene")).empty());
}

INSTANTIATE_TEST_SUITE_P(EveryFormat, WineImport, ::testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
