#include "tests/e2e/elevation_refusal_checks.h"
#include "tests/e2e/hill_grid.h"
#include "tests/e2e/input_checks.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/start_up_agreement.h"
#include "tests/e2e/tiled_scene_folder.h"
#include "tests/e2e/viewer_session.h"
#include "tests/support/document_links.h"
#include "tests/support/file_contents.h"
#include "tests/support/png_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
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
    std::set<std::string> expected{"veltra.exe", "README.txt", "README.md", "LICENSE.txt", "docs"};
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

// README.txt is for Notepad: plain ASCII, every line ended by CR LF and at most 78 characters
// long (it reads unwrapped in a window of the usual width), the version named.
TEST(WindowsZip, HasTheWindowsReadmeInWindowsLineEnds) {
    std::string readme = FileContents(ZipFolder() + "/README.txt");
    ASSERT_FALSE(readme.empty());
    EXPECT_EQ(readme.substr(readme.size() - 2), "\r\n");
    for (std::size_t at = 0; at < readme.size(); ++at) {
        SCOPED_TRACE(at);
        unsigned char c = static_cast<unsigned char>(readme[at]);
        ASSERT_TRUE(c < 0x80 && (c >= 0x20 || c == '\r' || c == '\n'));
        ASSERT_EQ(c == '\r', at + 1 < readme.size() && readme[at + 1] == '\n');
        ASSERT_EQ(c == '\n', at > 0 && readme[at - 1] == '\r');
    }
    for (const std::string& line : LinesOf(readme)) {
        EXPECT_LE(line.size(), 79u) << line; // with its CR
    }
    EXPECT_NE(readme.find("Version " VELTRA_VERSION "."), std::string::npos);
}

// The first picture of a window's _NET_WM_ICON, which Wine sets from the window's icon for the
// window manager's title bar and task list: width, height, then one ARGB number a pixel.
std::vector<unsigned long> WindowIcon(const XWindow& window) {
    std::string property = RunCommand("xprop -id " + std::to_string(window.id) +
                                      " -notype -f _NET_WM_ICON 32c _NET_WM_ICON");
    std::vector<unsigned long> numbers;
    std::string::size_type at = property.find('=');
    if (at == std::string::npos) {
        return numbers;
    }
    std::istringstream list(property.substr(at + 1));
    for (std::string number; std::getline(list, number, ',');) {
        numbers.push_back(std::stoul(number));
    }
    if (numbers.size() < 2 || numbers.size() < 2 + numbers[0] * numbers[1]) {
        return {};
    }
    numbers.resize(2 + numbers[0] * numbers[1]);
    return numbers;
}

// The window shows the program's own icon (the shipped terrain on a rounded square), not the
// system's application icon: transparent corners and the colours of the Linux desktop's icon.
TEST(WindowsViewer, ShowsTheProgramsIconForItsWindow) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(WindowsViewer(), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    std::vector<unsigned long> icon;
    ASSERT_TRUE(
        WaitFor([&] { return !(icon = WindowIcon(*viewer.Window())).empty(); }, kPictureTimeoutMs));
    int side = static_cast<int>(icon[0]);
    ASSERT_EQ(icon[1], icon[0]);
    auto alpha = [&](int x, int y) { return icon[2 + y * side + x] >> 24; };
    EXPECT_LE(alpha(0, 0), 8u);
    EXPECT_LE(alpha(side - 1, side - 1), 8u);
    EXPECT_EQ(alpha(side / 2, side / 2), 255u);

    PngPicture linuxIcon = ReadPng(std::string(VELTRA_ICON_FOLDER) + "/veltra-48.png");
    ASSERT_TRUE(linuxIcon.valid);
    double shown[3] = {0, 0, 0};
    int opaque = 0;
    for (int i = 0; i < side * side; ++i) {
        unsigned long pixel = icon[2 + i];
        if (pixel >> 24 == 255) {
            ++opaque;
            for (int channel = 0; channel < 3; ++channel) {
                shown[channel] += (pixel >> (16 - 8 * channel)) & 0xff;
            }
        }
    }
    double expected[3] = {0, 0, 0};
    int expectedOpaque = 0;
    for (std::uint32_t y = 0; y < linuxIcon.height; ++y) {
        for (std::uint32_t x = 0; x < linuxIcon.width; ++x) {
            const std::uint8_t* pixel = linuxIcon.Pixel(x, y);
            if (pixel[3] == 255) {
                ++expectedOpaque;
                for (int channel = 0; channel < 3; ++channel) {
                    expected[channel] += pixel[channel];
                }
            }
        }
    }
    ASSERT_GT(opaque, 0);
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        EXPECT_NEAR(shown[channel] / opaque, expected[channel] / expectedOpaque, 12.0);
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

// A tiled scene, its COG pair read with the libtiff linked into veltra.exe: under Wine the
// terrain is drawn as the Linux viewer draws it, once the finest tiles have come (the Linux
// viewer's own picture waited for until it is the single map's, as its own test does).
TEST(WindowsViewer, DrawsATiledSceneAsTheLinuxViewerDoes) {
    SKIP_WITHOUT_DISPLAY();
    TiledSceneFolder scenes;
    const PictureArea ground{0, kTiledSceneFirstRow, ViewerSession::kWidth, kTiledSceneEndRow};
    std::optional<Screenshot> single;
    std::optional<Screenshot> onLinux;
    for (const char* scene : {"single.scene", "tiled.scene"}) {
        ViewerSession viewer(ViewerLaunch{"", {scene}, scenes.Path()}, true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        if (!single) {
            single = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
            ASSERT_TRUE(single);
            continue;
        }
        onLinux = StillPictureWhen(
            *viewer.Window(),
            [&](const Screenshot& shot) {
                return ShareOfDifferingPixelsWithin(*single, shot, 16, ground) < 0.001;
            },
            kPictureTimeoutMs);
        ASSERT_TRUE(onLinux) << viewer.ErrorOutput();
    }
    std::vector<std::string> arguments = WineArguments();
    arguments.push_back("tiled.scene");
    ViewerSession viewer(ViewerLaunch{kEnv, arguments, scenes.Path(), kWineTimeoutMs, true}, true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    std::optional<Screenshot> onWindows = StillPictureWhen(
        *viewer.Window(),
        [&](const Screenshot& shot) {
            return ShareOfDifferingPixelsWithin(*onLinux, shot, 24, ground) < 0.01;
        },
        kWineTimeoutMs);
    ASSERT_TRUE(onWindows) << viewer.ErrorOutput();
    EXPECT_EQ(BackgroundPixels(*onWindows), 0) << "terrain in every pixel between the overlays";
    EXPECT_EQ(viewer.ErrorOutput(), "");
}

// The same scene read by its URL from nginx through WinHTTP (no disk cache, so that nothing is
// left in the Wine prefix): drawn as the Linux viewer draws the same map from disk.
TEST(WindowsViewer, DrawsATiledSceneFromAWebServerAsTheLinuxViewerDoesFromDisk) {
    SKIP_WITHOUT_DISPLAY();
    TiledSceneFolder scenes;
    TempFolder empty;
    const PictureArea ground{0, kTiledSceneFirstRow, ViewerSession::kWidth, kTiledSceneEndRow};
    std::optional<Screenshot> single;
    {
        ViewerSession viewer(ViewerLaunch{"", {"single.scene"}, scenes.Path()}, true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        single = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
        ASSERT_TRUE(single);
    }
    WebServer server(scenes.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();
    std::string url = server.Url("/tiled.scene");
    std::vector<std::string> arguments = WineArguments();
    arguments.push_back(url);
    ViewerLaunch launch{kEnv, arguments, empty.Path(), kWineTimeoutMs, true};
    launch.title = url + " - Veltra v0.1";
    ViewerSession viewer(launch, true,
                         std::string(ViewerSession::kOptions) + "\ntile-cache-mb 0\n");
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    std::optional<Screenshot> onWindows = StillPictureWhen(
        *viewer.Window(),
        [&](const Screenshot& shot) {
            return ShareOfDifferingPixelsWithin(*single, shot, 24, ground) < 0.01;
        },
        kWineTimeoutMs);
    ASSERT_TRUE(onWindows) << viewer.ErrorOutput();
    EXPECT_EQ(viewer.ErrorOutput(), "");
    EXPECT_GT(server.Requests().size(), 3u);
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

// The viewer started with `program` (its words after /usr/bin/env) on `name`, hill.asc unless
// the test writes another file there first, in a folder with the shipped scene, the cache in
// that folder.
struct ElevationModelRun {
    TempFolder folder;
    std::string cache = folder.File("cache");
    std::unique_ptr<ViewerProcess> viewer;

    void Start(std::vector<std::string> program, const std::string& name = "hill.asc") {
        CopyShippedScene(folder.Path());
        if (name == "hill.asc") {
            WriteHillGrid(folder.File(name));
        }
        program.insert(program.begin(), "XDG_CACHE_HOME=" + cache);
        program.push_back(name);
        viewer = std::make_unique<ViewerProcess>(kEnv, folder.Path(), program, false);
    }
    std::string Scene() const { return cache + "/veltra/hill/hill.scene"; }
};

// veltra.exe given an elevation model imports it with veltra-import.exe beside it and shows
// it as the Linux viewer shows the same model, which it imports with the Linux importer.
TEST(WindowsViewer, ImportsAnElevationModelItIsGivenAndShowsItAsTheLinuxViewerDoes) {
    SKIP_WITHOUT_DISPLAY();
    if (!VELTRA_WINDOWS_ZIP_HAS_IMPORTER) {
        GTEST_SKIP() << "the zip has no veltra-import.exe (VELTRA_WINDOWS_IMPORT is off)";
    }
    auto terrainShown = [](const Screenshot& shot) {
        PixelTally tally = TallyPixels(shot, 0, 0, shot.width, shot.height);
        return tally.black + tally.pureGreen < tally.total * 4 / 5;
    };
    std::optional<Screenshot> onLinux;
    {
        ElevationModelRun linuxRun;
        linuxRun.Start({VELTRA_VIEWER_PATH});
        std::optional<XWindow> window = SettledViewerWindow(kWineTimeoutMs);
        ASSERT_TRUE(window) << linuxRun.viewer->ErrorOutput();
        onLinux = StillPictureWhen(*window, terrainShown, kPictureTimeoutMs);
        ASSERT_TRUE(onLinux) << linuxRun.viewer->ErrorOutput();
        EXPECT_TRUE(std::filesystem::exists(linuxRun.Scene()));
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(linuxRun.viewer->WaitForExit(20000), 0);
    }
    ElevationModelRun windows;
    windows.Start(WineArguments());
    std::optional<XWindow> window = SettledViewerWindow(kWineTimeoutMs);
    ASSERT_TRUE(window) << windows.viewer->ErrorOutput();
    // While it imports, the window is the plain one titled "Importing hill.asc...": the
    // picture to compare is the one it settles on once the scene is drawn.
    PictureArea frameRate{0, window->height - 60, 200, window->height};
    auto asOnLinux = [&onLinux, &frameRate](const Screenshot& shot) {
        return ShareOfDifferingPixels(*onLinux, shot, 24, frameRate) < 0.01;
    };
    std::optional<Screenshot> onWindows = StillPictureWhen(*window, asOnLinux, kWineTimeoutMs);
    EXPECT_TRUE(onWindows) << "the Windows viewer never showed the Linux viewer's picture "
                           << windows.viewer->ErrorOutput();
    EXPECT_FALSE(FindWindow("Error", 200)) << windows.viewer->ErrorOutput();
    EXPECT_TRUE(std::filesystem::exists(windows.Scene())) << windows.viewer->ErrorOutput();
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(windows.viewer->WaitForExit(20000), 0);
}

// veltra.exe given an elevation model that no importer imports for it, with no
// veltra-import.exe beside it or with a photograph that veltra-import.exe refuses: the reason
// on standard error and in the box, under the designed text of an unreadable scene, then the
// default scene.
TEST(WindowsViewer, AnElevationModelThatIsNotImportedGetsTheBoxThenTheDefaultScene) {
    SKIP_WITHOUT_DISPLAY();
    if (!VELTRA_WINDOWS_ZIP_HAS_IMPORTER) {
        GTEST_SKIP() << "the zip has no veltra-import.exe (VELTRA_WINDOWS_IMPORT is off)";
    }
    ExpectElevationModelRefusals(
        [](const std::string& folder, const std::string& file, bool importerBeside) {
            std::vector<std::string> wine = WineArguments();
            wine.insert(wine.begin(), "XDG_CACHE_HOME=" + folder + "/cache");
            if (!importerBeside) {
                wine.back() = folder + "/alone/veltra.exe";
                std::filesystem::create_directory(folder + "/alone");
                std::filesystem::copy_file(ZipFolder() + "/veltra.exe", wine.back());
            }
            wine.push_back(file);
            return std::make_unique<ViewerProcess>(kEnv, folder, wine, false);
        },
        kWineTimeoutMs);
}

} // namespace
