#include "tests/e2e/x_display.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// ./run.sh with no display, on the viewer of this build, started from `folder`: its output
// (standard output and standard error) and its exit status on the last line.
std::string RunHeadless(const std::string& folder, const std::string& arguments) {
    return RunCommand("cd '" + folder + "' && env -u DISPLAY -u WAYLAND_DISPLAY VELTRA_VIEWER='" +
                      VELTRA_VIEWER_PATH + "' timeout 120 '" + VELTRA_SOURCE_FOLDER + "/run.sh' " +
                      arguments + " 2>&1; echo \"exit status $?\"");
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The headless run never waits on a box: it saves the box's picture, presses OK, and ends in
// its usual time with the screenshot's path. A scene file outside the data folder is read in
// its own folder, so that the names in it are found beside it.
TEST(RunScript, HeadlessRunsEndWithTheirScreenshotAndReadScenesInTheirFolder) {
    TempFolder caller;
    std::filesystem::create_directory(caller.File("maps"));
    caller.Write("maps/options.txt", "640 480 1000 24 0");
    caller.Write("maps/Map.raw", std::string(64 * 64, '\x20'));
    caller.Write("maps/my.scene", "Map.raw 64 64 4 Map.tga");
    std::filesystem::copy_file(std::string(VELTRA_DATA_FOLDER) + "/Terrain.tga",
                               caller.File("maps/Map.tga"));
    const std::string screenshot =
        std::filesystem::path(VELTRA_VIEWER_PATH).parent_path().parent_path().string() +
        "/screenshot.png";
    struct Case {
        const char* what;
        std::string arguments;
        std::vector<std::string> shown;
        std::vector<std::string> notShown;
    };
    const std::vector<Case> cases = {
        {"a missing scene file",
         "nope.scene",
         {"veltra: scene file \"nope.scene\": does not exist", "The viewer showed an error box",
          "The viewer ran headless; its window is in " + screenshot + "\n", "exit status 0\n"},
         {}},
        {"a scene file in a folder of its own",
         "maps/my.scene",
         {"The viewer ran headless; its window is in " + screenshot + "\n", "exit status 0\n"},
         {"veltra: heightmap", "veltra: texture", "error box"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(screenshot);
        std::string output = RunHeadless(caller.Path(), c.arguments);
        for (const std::string& line : c.shown) {
            EXPECT_TRUE(Contains(output, line)) << line << "\nin:\n" << output;
        }
        for (const std::string& line : c.notShown) {
            EXPECT_FALSE(Contains(output, line)) << line << "\nin:\n" << output;
        }
        EXPECT_TRUE(std::filesystem::exists(screenshot));
    }
}

} // namespace
