#include "tests/e2e/input_checks.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/start_up_agreement.h"
#include "tests/e2e/viewer_session.h"
#include "tests/support/document_links.h"
#include "tests/support/file_contents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

// veltra.exe under Wine on the X display, as a Windows user runs it: from the folder the zip
// unpacks to, its scene beside it.

namespace {

constexpr int kWineTimeoutMs = 60000;

std::string ZipFolder() {
    return std::string(VELTRA_WINDOWS_UNPACKED) + "/" + VELTRA_WINDOWS_ZIP_FOLDER;
}

// The unpacked program under Wine in the run's prefix, started in the session's folder, which
// holds the zip's files when the session has its scene.
const char* const kEnv = "/usr/bin/env";
std::vector<std::string> WineArguments() {
    return {std::string("WINEPREFIX=") + VELTRA_WINE_PREFIX, VELTRA_WINE_RUN,
            ZipFolder() + "/veltra.exe"};
}

// The prefix's drive Z: is the root of this machine's files.
std::string WindowsPath(const std::string& path) {
    std::string windows = "Z:" + path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

ViewerLaunch WindowsViewer() {
    return ViewerLaunch{kEnv, WineArguments(), ZipFolder(), kWineTimeoutMs, true};
}

TEST(WindowsZip, HoldsTheProgramTheShippedSceneAndTheDocumentsInOneFolder) {
    std::set<std::string> top;
    for (const auto& entry : std::filesystem::directory_iterator(VELTRA_WINDOWS_UNPACKED)) {
        top.insert(entry.path().filename().string());
    }
    EXPECT_EQ(top, std::set<std::string>{VELTRA_WINDOWS_ZIP_FOLDER});
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(ZipFolder())) {
        files.insert(entry.path().filename().string());
    }
    std::set<std::string> expected{"veltra.exe", "README.md", "LICENSE.txt", "docs"};
    if (VELTRA_WINDOWS_ZIP_HAS_IMPORTER) {
        // The importer and the data files GDAL and PROJ read beside it.
        expected.insert({"veltra-import.exe", "gdal", "proj"});
        EXPECT_TRUE(std::filesystem::is_regular_file(ZipFolder() + "/gdal/gdalvrt.xsd"));
        EXPECT_TRUE(std::filesystem::is_regular_file(ZipFolder() + "/proj/proj.db"));
    }
    for (const auto& entry : std::filesystem::directory_iterator(ShippedDataFolder())) {
        std::string name = entry.path().filename().string();
        expected.insert(name);
        SCOPED_TRACE(name);
        EXPECT_EQ(FileContents(ZipFolder() + "/" + name), FileContents(entry.path().string()))
            << "the same scene file as the Linux viewer's";
    }
    EXPECT_EQ(files, expected);
    // The pictures and files the README links are beside it, in the folders its links name.
    DocumentLinks links = CheckDocumentLinks(ZipFolder() + "/README.md");
    ASSERT_TRUE(links.read);
    EXPECT_FALSE(links.targets.empty());
    for (const std::string& missing : links.missing) {
        ADD_FAILURE() << "the zip's README links " << missing << ", which the zip lacks";
    }
}

// The same scene at the same view on the same Mesa renderer: only the frame rate's digits may
// differ, and a few pixels where the two rasterise an edge apart.
TEST(WindowsViewer, DrawsTheShippedSceneAsTheLinuxViewerDoesAndClosesWithZero) {
    SKIP_WITHOUT_DISPLAY();
    std::optional<Screenshot> onLinux;
    {
        ViewerSession viewer(true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        onLinux = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    }
    ViewerSession viewer(WindowsViewer(), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    EXPECT_EQ(viewer.Window()->width, ViewerSession::kWidth);
    EXPECT_EQ(viewer.Window()->height, ViewerSession::kHeight);
    auto onWindows = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    ASSERT_TRUE(onLinux);
    ASSERT_TRUE(onWindows);
    ExpectTerrainInFrontOfTheGrid(*onWindows);
    PictureArea frameRate{0, ViewerSession::kHeight - 60, 200, ViewerSession::kHeight};
    EXPECT_LT(ShareOfDifferingPixels(*onLinux, *onWindows, 24, frameRate), 0.01);
}

// Started in a folder that holds only its options, veltra.exe draws the default landscape and
// its text with its own files, from its own folder.
TEST(WindowsViewer, AFolderWithOnlyTheOptionsShowsTheLandscapeAndTheFrameRate) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder nothing;
    ViewerLaunch launch = WindowsViewer();
    launch.sceneFolder = nothing.Path();
    ViewerSession viewer(launch, true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectTheShippedLandscapeAndFrameRate(*viewer.Window());
}

TEST(WindowsViewer, MovingTheMouseRightTurnsTheViewRightAndTheCursorReturnsToTheCentre) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(WindowsViewer(), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectMouseTurnsTheViewRight(*viewer.Window());
}

TEST(WindowsViewer, HoldingWFliesTowardTheGrid) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(WindowsViewer(), false);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectHoldingWFliesTowardTheGrid(*viewer.Window());
}

TEST(WindowsViewer, MinimisedUsesNoProcessorTime) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(WindowsViewer(), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectNoProcessorTimeWhileMinimised(*viewer.Window(), viewer.ProcessGroup());
}

TEST(WindowsViewer, BehindAnotherWindowDrawsAtMostThirtyFramesASecond) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(WindowsViewer(), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    ExpectAtMostThirtyFramesASecondUnfocused(*viewer.Window(), ZipFolder() + "/baseFont.tga");
}

TEST(WindowsViewer, WithoutOptionsShowsTheBoxThenADefaultWindow) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    ViewerProcess viewer(kEnv, folder.Path(), WineArguments(), false);
    auto box = FindWindow("Error", kWineTimeoutMs);
    ASSERT_TRUE(box) << viewer.ErrorOutput();
    EXPECT_FALSE(FindViewerWindow(0)) << "start-up must wait for the box";
    ASSERT_TRUE(AnswerBox(*box));
    auto window = SettledViewerWindow(kWineTimeoutMs);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 480);
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer.WaitForExit(20000), 0);
}

TEST(WindowsViewer, ABoxOverTheWindowStaysInFrontWhenTheWindowIsClicked) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    folder.Write("options.txt", ViewerSession::kOptions);
    WriteSceneWithoutTerrain(folder);
    std::vector<std::string> arguments = WineArguments();
    arguments.push_back(kSceneWithoutTerrain);
    ViewerProcess viewer(kEnv, folder.Path(), arguments, false);
    ExpectTheBoxStaysInFrontOfTheClickedWindow(&viewer, kWineTimeoutMs);
}

// Full screen in the display's own mode covers the screen and closes with 0; in another mode
// the display may not change (Xvfb has one mode), and then the designed box comes and the
// program ends before its first frame, with the exit code of a failed start-up, 1.
TEST(WindowsViewer, FullScreenCoversTheScreenOrShowsTheBoxAndEndsAsAFailedStartUp) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* options;
        int width;
        int height;
        bool boxAllowed;
    };
    const Case cases[] = {{"1024 768 1000 24 1", 1024, 768, false},
                          {"800 600 1000 24 1", 800, 600, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        TempFolder folder;
        folder.Write("options.txt", c.options);
        ViewerProcess viewer(kEnv, folder.Path(), WineArguments(), false);
        std::optional<XWindow> box;
        std::optional<XWindow> window;
        WaitFor(
            [&] {
                box = FindWindow("Error", 0);
                window = FindViewerWindow(0);
                return box || window;
            },
            kWineTimeoutMs);
        if (box) {
            EXPECT_TRUE(c.boxAllowed) << "the display's own mode can always be set";
            EXPECT_TRUE(AnswerBox(*box));
            EXPECT_EQ(viewer.WaitForExit(30000), 1) << viewer.ErrorOutput();
            EXPECT_NE(viewer.ErrorOutput().find("the display has no mode of"), std::string::npos);
            continue;
        }
        ASSERT_TRUE(window) << viewer.ErrorOutput();
        window = SettledViewerWindow(0);
        ASSERT_TRUE(window);
        EXPECT_EQ(window->x, 0);
        EXPECT_EQ(window->y, 0);
        EXPECT_EQ(window->width, c.width);
        EXPECT_EQ(window->height, c.height);
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(viewer.WaitForExit(20000), 0) << viewer.ErrorOutput();
    }
}

// The Linux viewer's table (tests/e2e/window_test.cpp), case by case the same.
TEST(WindowsViewer, StartsUpAsTheLinuxViewerDoesOnUnusualOptionsAndCommandLines) {
    SKIP_WITHOUT_DISPLAY();
    ExpectTheStartUpAgreementTable(
        [](const std::string& folder, const std::vector<std::string>& arguments) {
            std::vector<std::string> wine = WineArguments();
            wine.insert(wine.end(), arguments.begin(), arguments.end());
            return std::make_unique<ViewerProcess>(kEnv, folder, wine, false);
        },
        WindowsPath, kWineTimeoutMs);
}

} // namespace
