#include "tests/e2e/hill_grid.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/packaging/installed_tree.h"
#include "tests/soak/child_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;

// The staged install moved to another folder, as a user moves an installation: the launcher
// has to find everything from where it now lies.
class MovedInstall : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tree.Installed());
        ASSERT_TRUE(tree.Move());
    }
    std::string Bin(const std::string& name) const { return tree.Root() + "/usr/bin/" + name; }
    std::string ShareFolder() const { return tree.Root() + "/usr/share/veltra"; }

    InstalledTree tree;
};

// A run of the launcher from the user's own folder; the window must open at the shipped
// options' size and close with exit code 0 as a user closes it.
struct LauncherRun {
    std::optional<Screenshot> shot;
    std::string viewerFolder;
};

LauncherRun RunLauncher(const std::string& launcher, const std::string& userFolder,
                        const std::vector<std::string>& arguments, const std::string& viewer,
                        const std::string& fontImage) {
    LauncherRun run;
    RunCommand("xdotool mousemove 400 300");
    ViewerProcess process(launcher, userFolder, arguments, false);
    auto window = FindViewerWindow(kWindowTimeoutMs);
    EXPECT_TRUE(window) << process.ErrorOutput();
    if (!window) {
        return run;
    }
    EXPECT_EQ(window->width, 800);
    EXPECT_EQ(window->height, 600);
    // The launcher's shell has become the viewer: the same child, now running the installed
    // viewer, in the shipped scene's folder.
    pid_t pid = FindChildRunning(viewer);
    EXPECT_GT(pid, 0);
    std::error_code error;
    run.viewerFolder = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string();
    // A box of start-up would come before the first frame.
    run.shot = SettledPicture(*window, kPictureTimeoutMs);
    EXPECT_FALSE(FindWindow("Error", 0)) << "no start-up problem in the shipped folder";
    if (!fontImage.empty()) {
        ExpectChangingFrameRate(*window, fontImage);
    }
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(process.WaitForExit(kExitTimeoutMs), 0);
    return run;
}

// The launcher of a moved install, started from a folder of the user's, shows the shipped
// scene with the same checks as the end-to-end tests; with "valley.scene" it shows the valley
// instead. Nothing is written into the installed folder, nor into the user's.
TEST_F(MovedInstall, LauncherShowsTheShippedScenesAndWritesNothing) {
    SKIP_WITHOUT_DISPLAY();
    auto before = tree.Snapshot();
    TempFolder user;
    std::string viewer = Bin("veltra");
    LauncherRun landscape =
        RunLauncher(Bin("veltra-demo"), user.Path(), {}, viewer, ShareFolder() + "/baseFont.tga");
    ASSERT_TRUE(landscape.shot);
    ExpectTerrainInFrontOfTheGrid(*landscape.shot);
    EXPECT_EQ(landscape.viewerFolder, fs::canonical(ShareFolder()).string());

    LauncherRun valley = RunLauncher(Bin("veltra-demo"), user.Path(), {"valley.scene"}, viewer, "");
    ASSERT_TRUE(valley.shot);
    EXPECT_EQ(valley.viewerFolder, fs::canonical(ShareFolder()).string());
    // Over the terrain's part of the picture.
    const PictureArea terrainPart{420, 300, 780, 560};
    ASSERT_EQ(valley.shot->width, landscape.shot->width);
    ASSERT_EQ(valley.shot->height, landscape.shot->height);
    EXPECT_GT(ShareOfDifferingPixelsWithin(*landscape.shot, *valley.shot, 40, terrainPart), 0.5)
        << "the valley's own heights and texture, not the default landscape";

    EXPECT_EQ(tree.Snapshot(), before);
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(user.Path())) {
        written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, std::vector<std::string>{"viewer-stderr.txt"})
        << "only the test's own record of the viewer's error output";
}

// Without a display the viewer ends with exit code 1 at once, after reading its options: from
// a folder without options.txt it names the missing file, in the shipped folder it does not.
// The launcher reaches the shipped folder however it is started; the viewer started directly
// shows that the check sees the working folder.
TEST_F(MovedInstall, LauncherStartsTheViewerInTheShippedFolderHoweverItIsStarted) {
    TempFolder user;
    TempFolder links;
    fs::create_symlink(Bin("veltra-demo"), links.File("veltra-demo"));
    struct Case {
        const char* what;
        std::string program;
        std::vector<std::string> arguments;
        bool inShippedFolder;
    };
    const std::vector<Case> cases = {
        {"by its path", Bin("veltra-demo"), {}, true},
        {"through a link in another folder", links.File("veltra-demo"), {}, true},
        {"found on PATH, as the desktop entry starts it",
         "/usr/bin/env",
         {"PATH=" + links.Path() + ":/usr/bin:/bin", "veltra-demo"},
         true},
        {"the viewer itself", Bin("veltra"), {}, false},
    };
    const std::string missingOptions = "Can't Open Options file, reverting to defaults.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerProcess process(c.program, user.Path(), c.arguments, true);
        EXPECT_EQ(process.WaitForExit(kExitTimeoutMs), 1);
        std::string errors = process.ErrorOutput();
        EXPECT_EQ(errors.find(missingOptions) == std::string::npos, c.inShippedFolder) << errors;
        EXPECT_EQ(errors.find("veltra-demo"), std::string::npos) << errors;
    }
}

// The installed viewer of a moved install, given an elevation model, finds veltra-import
// installed beside it and shows the import from the cache: no box, a picture of the hill and
// not of the default landscape, which the run's folder also holds.
TEST_F(MovedInstall, TheViewerImportsAnElevationModelWithTheImporterInstalledBesideIt) {
    SKIP_WITHOUT_DISPLAY();
    if (!fs::exists(Bin("veltra-import"))) {
        GTEST_SKIP() << "the build has no veltra-import";
    }
    TempFolder user;
    CopySceneFiles(ShareFolder(), user.Path());
    std::string grid = user.File("hill.asc");
    ASSERT_TRUE(WriteHillGrid(grid));
    std::string cache = user.File("cache");
    ViewerProcess process("/usr/bin/env", user.Path(),
                          {"XDG_CACHE_HOME=" + cache, Bin("veltra"), grid}, false);
    auto window = FindViewerWindow(kWindowTimeoutMs);
    ASSERT_TRUE(window) << process.ErrorOutput();
    ASSERT_TRUE(
        WaitFor([&] { return fs::exists(cache + "/veltra/hill/hill.scene"); }, kPictureTimeoutMs))
        << process.ErrorOutput();
    auto shot = StillPictureWhen(
        *window,
        [](const Screenshot& picture) {
            PixelTally tally = TallyPixels(picture, 0, 0, picture.width, picture.height);
            return tally.black + tally.pureGreen < tally.total * 4 / 5;
        },
        kPictureTimeoutMs);
    ASSERT_TRUE(shot) << process.ErrorOutput();
    EXPECT_FALSE(FindWindow("Error", 0)) << process.ErrorOutput();
    pid_t pid = FindChildRunning(Bin("veltra"));
    std::error_code error;
    EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", error).string(),
              fs::canonical(cache + "/veltra/hill").string());
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(process.WaitForExit(kExitTimeoutMs), 0) << process.ErrorOutput();
}

} // namespace
