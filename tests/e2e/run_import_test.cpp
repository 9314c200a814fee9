#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace {

// `./run.sh import` on a real model with no display, on this build's programs laid out like the
// Release build in a folder of the test's own (the viewer is copied there, as run.sh takes the
// build folder from the viewer's real path), so that nothing is rebuilt and no other test's
// data folder or screenshot is touched.
TEST(RunImport, HeadlessShowsTheTexturedTerrainInAScreenshot) {
    namespace fs = std::filesystem;
    TempFolder build;
    fs::create_directories(build.File("app"));
    fs::create_directories(build.File("tools/import"));
    fs::create_directories(build.File("data"));
    fs::copy_file(VELTRA_VIEWER_PATH, build.File("app/veltra"));
    fs::create_symlink(VELTRA_IMPORT_PATH, build.File("tools/import/veltra-import"));
    for (const char* name : {"options.txt", "baseFont.tga"}) {
        fs::copy_file(std::string(VELTRA_DATA_FOLDER) + "/" + name, build.File("data/") + name);
    }
    // The leak check is a test of its own; here the viewer's exit code is the script's.
    std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY VELTRA_VIEWER='" + build.File("app/veltra") +
        "' ASAN_OPTIONS=detect_leaks=0 timeout 120 '" VELTRA_SOURCE_DIR "/run.sh' import '" +
        SampleDem("olinda_dem_utm25s.tif") + "' 2>&1";
    std::string output = RunShell(command).output;
    std::string screenshot = build.File("screenshot.png");
    ASSERT_NE(output.find("its window is in " + screenshot), std::string::npos) << output;
    EXPECT_NE(output.find("Vertical exaggeration:"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(build.File("data/olinda_dem_utm25s.scene")));

    // The picture: black sky, the green grid and the terrain in the texture's many earth
    // colours; untextured terrain would be one plain colour.
    GDALAllRegister();
    GDALDatasetH picture = GDALOpen(screenshot.c_str(), GA_ReadOnly);
    ASSERT_NE(picture, nullptr);
    ASSERT_GE(GDALGetRasterCount(picture), 3);
    int width = GDALGetRasterXSize(picture);
    int height = GDALGetRasterYSize(picture);
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    int bands[3] = {1, 2, 3};
    ASSERT_EQ(GDALDatasetRasterIO(picture, GF_Read, 0, 0, width, height, rgb.data(), width, height,
                                  GDT_Byte, 3, bands, 3, 3 * width, 1),
              CE_None);
    GDALClose(picture);
    std::set<int> colours;
    int earth = 0;
    for (std::size_t i = 0; i < rgb.size(); i += 3) {
        int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
        bool gridGreen = r == 0 && b == 0 && g > 0;
        if (r + g + b > 60 && !gridGreen && r > b) {
            ++earth;
            colours.insert(r << 16 | g << 8 | b);
        }
    }
    EXPECT_GT(earth, width * height / 20);
    EXPECT_GT(colours.size(), 500u);
}

} // namespace
