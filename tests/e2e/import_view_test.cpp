#include "tests/e2e/elevation_refusal_checks.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/tools/import/import_fixtures.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A program started in a process group of its own (tests/support/process_group.h), with its
// standard output and error in files; the whole group is killed when the test is done with it.
// It runs in `workingFolder`, or in the test's own when that is empty.
class ProgramGroup {
public:
    ProgramGroup(const std::vector<std::string>& argv, const std::string& outputFolder,
                 const std::vector<std::pair<std::string, std::string>>& environment,
                 const std::string& workingFolder = "")
        : out(outputFolder + "/program-out.txt"), err(outputFolder + "/program-err.txt") {
        pid = ForkInOwnGroup();
        if (pid != 0) {
            return;
        }
        if (!workingFolder.empty() && chdir(workingFolder.c_str()) != 0) {
            _exit(127);
        }
        int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outFile < 0 || errFile < 0) {
            _exit(127);
        }
        dup2(outFile, STDOUT_FILENO);
        dup2(errFile, STDERR_FILENO);
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        std::vector<char*> pointers;
        for (const std::string& argument : argv) {
            pointers.push_back(const_cast<char*>(argument.c_str()));
        }
        pointers.push_back(nullptr);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    ~ProgramGroup() {
        if (pid > 0) {
            EndProcessGroup(pid);
        }
    }
    ProgramGroup(const ProgramGroup&) = delete;
    ProgramGroup& operator=(const ProgramGroup&) = delete;

    std::optional<int> WaitForExit(int timeoutMs) {
        std::optional<ProgramEnd> end = WaitForEnd(pid, timeoutMs);
        if (!end) {
            return std::nullopt;
        }
        return end->exitCode;
    }
    pid_t Pid() const { return pid; }
    std::string Output() const { return FileContents(out); }
    std::string Errors() const { return FileContents(err); }

private:
    pid_t pid;
    std::string out;
    std::string err;
};

// A 64 x 64 picture in four quadrants: red north-west, yellow north-east, blue south-west,
// magenta south-east; stretched over the model, it shows which way the map lies.
std::string QuadrantImage(const TempFolder& folder) {
    GDALAllRegister();
    constexpr int kSide = 64;
    GDALDatasetH memory =
        GDALCreate(GDALGetDriverByName("MEM"), "", kSide, kSide, 3, GDT_Byte, nullptr);
    const int colours[4][3] = {{255, 0, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255}};
    bool written = true;
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<std::uint8_t> values(kSide * kSide);
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                int quadrant = (row >= kSide / 2 ? 2 : 0) + (column >= kSide / 2 ? 1 : 0);
                values[row * kSide + column] =
                    static_cast<std::uint8_t>(colours[quadrant][channel]);
            }
        }
        written =
            written && GDALRasterIO(GDALGetRasterBand(memory, channel + 1), GF_Write, 0, 0, kSide,
                                    kSide, values.data(), kSide, kSide, GDT_Byte, 0, 0) == CE_None;
    }
    std::string path = folder.File("quadrants.tif");
    GDALDatasetH copy = GDALCreateCopy(GDALGetDriverByName("GTiff"), path.c_str(), memory, FALSE,
                                       nullptr, nullptr, nullptr);
    GDALClose(memory);
    if (copy == nullptr) {
        return "";
    }
    GDALClose(copy);
    return written ? path : "";
}

struct Quadrant {
    long long count = 0;
    double sumX = 0.0;
    double sumY = 0.0;
    double X() const { return sumX / count; }
    double Y() const { return sumY / count; }
};

// The quadrant a pixel of the terrain shows (0 to 3 as in QuadrantImage), or -1 for anything
// else: the black sky, the green grid, the white overlay.
int QuadrantOf(int r, int g, int b) {
    bool red = r > 90;
    bool green = g > 90;
    bool blue = b > 90;
    if (red && !green && !blue) {
        return 0;
    }
    if (red && green && !blue) {
        return 1;
    }
    if (!red && !green && blue) {
        return 2;
    }
    if (red && !green && blue) {
        return 3;
    }
    return -1;
}

// Pixels that differ between two pictures of the same window, the overlay's corner left out.
long long DifferingPixels(const Screenshot& a, const Screenshot& b) {
    long long differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            bool overlay = x < 160 && y > a.height - 40;
            bool same = a.Red(x, y) == b.Red(x, y) && a.Green(x, y) == b.Green(x, y) &&
                        a.Blue(x, y) == b.Blue(x, y);
            differing += !overlay && !same ? 1 : 0;
        }
    }
    return differing;
}

// End to end on a real elevation model, as a new user goes: import into a folder that does not
// exist yet, paste the printed line into a shell. No box, the font drawn, the whole map on
// screen with a margin, most of the picture terrain, north away from the viewer; Home brings
// the start view back after a flight.
TEST(ImportedScene, ThePrintedLineShowsTheWholeMapFramedNorthUp) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder home;
    std::string output = home.File("my terrain");
    ToolRun run = RunImportTool(
        {SampleDem("olinda_dem_utm25s.tif"), "--output", output, "--texture", QuadrantImage(home)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::size_t at = run.out.find("View it: ");
    ASSERT_NE(at, std::string::npos) << run.out;
    std::string line = run.out.substr(at + 9, run.out.find('\n', at) - at - 9);
    // The build's viewer is not on PATH, so the line calls it by its path.
    EXPECT_EQ(line, "cd '" + output + "' && " + fs::absolute(VELTRA_VIEWER_PATH).string() +
                        " olinda_dem_utm25s.scene");

    ProgramGroup shell({"/bin/sh", "-c", line}, home.Path(), {});
    std::optional<XWindow> window = FindViewerWindow(30000);
    ASSERT_TRUE(window) << shell.Errors();
    // A box of start-up would come before the first frame.
    ASSERT_TRUE(SettledPicture(*window, kPictureTimeoutMs)) << shell.Errors();
    EXPECT_FALSE(FindWindow("Error", 200)) << shell.Errors();
    ExpectChangingFrameRate(*window, output + "/baseFont.tga");

    std::optional<Screenshot> shot = SettledPicture(*window, kPictureTimeoutMs);
    ASSERT_TRUE(shot);
    Quadrant quadrants[4];
    int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    long long terrain = 0;
    for (int y = 0; y < shot->height; ++y) {
        for (int x = 0; x < shot->width; ++x) {
            int quadrant = QuadrantOf(shot->Red(x, y), shot->Green(x, y), shot->Blue(x, y));
            if (quadrant < 0) {
                continue;
            }
            ++terrain;
            quadrants[quadrant].count++;
            quadrants[quadrant].sumX += x;
            quadrants[quadrant].sumY += y;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // Every corner of the map is in the picture, none at its edge.
    for (const Quadrant& quadrant : quadrants) {
        ASSERT_GT(quadrant.count, 0);
    }
    EXPECT_GT(left, 2);
    EXPECT_GT(top, 2);
    EXPECT_LT(right, shot->width - 3);
    EXPECT_LT(bottom, shot->height - 3);
    EXPECT_GT(terrain, static_cast<long long>(shot->width) * shot->height * 2 / 5);
    // North away from the viewer, east to the right.
    EXPECT_LT(quadrants[0].Y(), quadrants[2].Y());
    EXPECT_LT(quadrants[1].Y(), quadrants[3].Y());
    EXPECT_LT(quadrants[0].X(), quadrants[1].X());
    EXPECT_LT(quadrants[2].X(), quadrants[3].X());

    // Flown away (for long enough to change much of the picture) and back with Home: the same
    // picture as at the start, but for the overlay.
    HoldKey("w");
    SleepMs(1500);
    ReleaseKey("w");
    std::optional<Screenshot> away = ChangedPicture(*window, *shot, kPictureTimeoutMs);
    ASSERT_TRUE(away) << "the flight was not drawn";
    PressKey("Home");
    std::optional<Screenshot> back = ChangedPicture(*window, *away, kPictureTimeoutMs);
    ASSERT_TRUE(back) << "Home was not drawn";
    EXPECT_GT(DifferingPixels(*shot, *away), shot->width * shot->height / 20);
    EXPECT_LT(DifferingPixels(*shot, *back), shot->width * shot->height / 200);
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(shell.WaitForExit(10000), 0);
}

// --view imports into the cache folder and starts the viewer there; a second --view of the
// unchanged file re-uses that import; a changed file is imported again.
TEST(ImportedScene, ViewImportsIntoTheCacheOnceAndShowsIt) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder home;
    std::string dem = home.File("olinda.tif");
    fs::copy_file(SampleDem("olinda_dem_utm25s.tif"), dem);
    std::string cache = home.File("cache");
    std::string scene = cache + "/veltra/olinda/olinda.scene";
    std::vector<std::pair<std::string, std::string>> environment = {{"XDG_CACHE_HOME", cache}};
    struct Run {
        const char* what;
        bool reused;
    };
    fs::file_time_type written{};
    for (const Run& view : {Run{"first", false}, Run{"second", true}, Run{"changed", false}}) {
        SCOPED_TRACE(view.what);
        if (std::string(view.what) == "changed") {
            fs::last_write_time(dem, fs::last_write_time(dem) + std::chrono::seconds(5));
        }
        ProgramGroup tool({VELTRA_IMPORT_PATH, "--view", dem}, home.Path(), environment);
        std::optional<XWindow> window = FindViewerWindow(30000);
        ASSERT_TRUE(window) << tool.Errors();
        ASSERT_TRUE(fs::exists(scene));
        EXPECT_TRUE(fs::exists(cache + "/veltra/olinda/options.txt"));
        bool reused = tool.Output().find("Re-using the import of " + dem) != std::string::npos;
        EXPECT_EQ(reused, view.reused) << tool.Output();
        if (view.reused) {
            EXPECT_EQ(fs::last_write_time(scene), written);
        }
        written = fs::last_write_time(scene);
        EXPECT_FALSE(FindWindow("Error", 200));
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(tool.WaitForExit(10000), 0) << tool.Errors();
    }
}

// Started from the desktop's "Open with" (standard error reaching no terminal), --view on a
// file that is no elevation model shows its refusal in the viewer's error box: the box holds
// the run until it is answered, and the line is on standard error too, once.
TEST(ImportedScene, ViewWithNoTerminalShowsTheRefusalInTheViewersBox) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder home;
    std::string photo = home.Write("photo.jpg", "a holiday snapshot, not an elevation model\n");
    std::vector<std::pair<std::string, std::string>> environment = {
        {"XDG_CACHE_HOME", home.File("cache")}, {"VELTRA_VIEWER", VELTRA_VIEWER_PATH}};
    ProgramGroup tool({VELTRA_IMPORT_PATH, "--view", photo}, home.Path(), environment);
    std::optional<XWindow> box = FindWindow("Error", 30000);
    ASSERT_TRUE(box) << tool.Errors();
    EXPECT_FALSE(tool.WaitForExit(0)) << "the box holds the run until it is answered";
    ASSERT_TRUE(AnswerBox(*box));
    EXPECT_EQ(tool.WaitForExit(20000), 1);
    std::string errors = tool.Errors();
    std::string refusal = "veltra-import: " + photo + ": ";
    EXPECT_EQ(errors.rfind(refusal, 0), 0u) << errors;
    EXPECT_EQ(errors.find(refusal, 1), std::string::npos) << errors;
    EXPECT_EQ(errors.find("Error: "), std::string::npos) << "the box was shown: " << errors;
}

// The first child process of `parent`, or -1.
pid_t ChildOf(pid_t parent) {
    std::string path =
        "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    std::ifstream children(path);
    pid_t child = -1;
    children >> child;
    return child;
}

// Whether a signal sent to the process waits, held off by its threads.
bool HasPendingSignal(pid_t process) {
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) == 0) {
            return line.find_first_not_of("0", line.find_first_not_of(" \t", 7)) !=
                   std::string::npos;
        }
    }
    return false;
}

// A small smooth hill, 48 x 40 samples, as a GeoTIFF at `path`.
bool WriteHill(const std::string& path) {
    RasterContent raster = RasterOf(48, 40, GDT_Int16, [](int x, int z) {
        double dx = (x - 24) / 12.0;
        double dz = (z - 20) / 10.0;
        return 200.0 * std::exp(-(dx * dx + dz * dz));
    });
    return WriteRaster(path, "GTiff", raster);
}

// A program that makes a file `made-by-x` in the working folder: on PATH as `x`, it shows
// whether a shell ever ran the $(x) in a file's name.
std::string CommandX(const TempFolder& folder) {
    std::string bin = folder.File("bin");
    fs::create_directory(bin);
    std::string x = bin + "/x";
    std::FILE* script = std::fopen(x.c_str(), "w");
    std::fputs("#!/bin/sh\ntouch made-by-x\n", script);
    std::fclose(script);
    fs::permissions(x, fs::perms::owner_all);
    return bin;
}

// The share of a picture that is neither the black sky nor the grid's pure green.
double TerrainShare(const Screenshot& shot) {
    PixelTally tally = TallyPixels(shot, 0, 0, shot.width, shot.height);
    return 1.0 - static_cast<double>(tally.black + tally.pureGreen) / tally.total;
}

// `veltra FILE` with an elevation model imports it with veltra-import beside the viewer as
// --view does, into the same cache, and shows it: the picture is the one --view shows of the
// same import. The name reaches the importer whole, through no shell; a second run of the
// unchanged file re-uses the import without writing it again.
TEST(ImportedScene, TheViewerImportsAGivenElevationModelOnceAndShowsIt) {
    SKIP_WITHOUT_DISPLAY();
    for (const char* name : {"hill.tif", "a b;$(x).tif"}) {
        SCOPED_TRACE(name);
        TempFolder home;
        std::string run = home.File("run");
        fs::create_directory(run);
        CopyShippedScene(run);
        std::string dem = home.File(name);
        ASSERT_TRUE(WriteHill(dem));
        std::string cache = home.File("cache");
        std::vector<std::pair<std::string, std::string>> environment = {
            {"XDG_CACHE_HOME", cache}, {"PATH", CommandX(home) + ":" + std::getenv("PATH")}};
        std::string safeName = std::string(name) == "hill.tif" ? "hill" : "a_b___x_";
        std::string scene = cache + "/veltra/" + safeName + "/" + safeName + ".scene";
        std::optional<Screenshot> viewed;
        fs::file_time_type written{};
        for (bool again : {false, true}) {
            SCOPED_TRACE(again ? "again" : "first");
            ProgramGroup viewer({VELTRA_VIEWER_PATH, dem}, home.Path(), environment, run);
            std::optional<XWindow> window = FindViewerWindow(30000);
            ASSERT_TRUE(window) << viewer.Errors();
            ASSERT_TRUE(WaitFor([&] { return fs::exists(scene); }, kPictureTimeoutMs))
                << viewer.Errors();
            std::optional<Screenshot> shot = StillPictureWhen(
                *window, [](const Screenshot& s) { return TerrainShare(s) > 0.2; },
                kPictureTimeoutMs);
            ASSERT_TRUE(shot) << viewer.Errors();
            EXPECT_FALSE(FindWindow("Error", 200)) << viewer.Errors();
            bool reused =
                viewer.Errors().find("veltra: Re-using the import of " + dem) != std::string::npos;
            EXPECT_EQ(reused, again) << viewer.Errors();
            if (again) {
                EXPECT_EQ(fs::last_write_time(scene), written);
            }
            written = fs::last_write_time(scene);
            viewed = shot;
            EXPECT_TRUE(CloseAsUser(*window));
            EXPECT_EQ(viewer.WaitForExit(10000), 0) << viewer.Errors();
        }
        EXPECT_NE(FileContents(cache + "/veltra/" + safeName + "/" + safeName + ".source")
                      .find("input " + fs::canonical(dem).string() + "\n"),
                  std::string::npos);
        EXPECT_FALSE(fs::exists(run + "/made-by-x"));
        EXPECT_FALSE(fs::exists(home.File("made-by-x")));

        ProgramGroup tool({VELTRA_IMPORT_PATH, "--view", dem}, home.Path(), environment);
        std::optional<XWindow> window = FindViewerWindow(30000);
        ASSERT_TRUE(window) << tool.Errors();
        std::optional<Screenshot> shown = SettledPicture(*window, kPictureTimeoutMs);
        ASSERT_TRUE(shown && viewed);
        EXPECT_LT(DifferingPixels(*shown, *viewed), shown->width * shown->height / 200);
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(tool.WaitForExit(10000), 0) << tool.Errors();
    }
}

// While veltra-import works, the viewer's window is titled "Importing NAME..."; closing it
// then ends the importer and the viewer, with exit code 0 and no scene shown.
TEST(ImportedScene, TheWindowSaysWhatIsImportedAndItsCloseEndsTheImport) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder home;
    std::string run = home.File("run");
    fs::create_directory(run);
    CopyShippedScene(run);
    std::string dem = home.File("hill.tif");
    ASSERT_TRUE(WriteHill(dem));
    std::string pause = home.File("pause");
    ASSERT_EQ(mkfifo(pause.c_str(), 0644), 0);
    std::string cache = home.File("cache");
    ProgramGroup viewer(
        {VELTRA_VIEWER_PATH, dem}, home.Path(),
        {{"XDG_CACHE_HOME", cache}, {"VELTRA_IMPORT_TEST_PAUSE", "committing " + pause}}, run);
    int fifo = -1;
    ASSERT_TRUE(WaitFor(
        [&] {
            fifo = open(pause.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fifo >= 0;
        },
        60000))
        << "the importer never paused: " << viewer.Errors();
    std::optional<XWindow> window = FindPlacedWindow("Importing hill.tif...", kPictureTimeoutMs);
    ASSERT_TRUE(window) << viewer.Errors();
    // The importer holds off ending signals while it commits: the viewer's SIGTERM waits for it
    // until the pause lets it go, and the window stays until then. Alt+F4 is pressed again
    // until the signal is there, in case a busy machine lost a press.
    std::string id = std::to_string(window->id);
    EXPECT_TRUE(WaitFor(
        [&] {
            RunCommand("xdotool windowactivate --sync " + id + " key --clearmodifiers alt+F4");
            return WaitFor([&] { return HasPendingSignal(ChildOf(viewer.Pid())); }, 2000);
        },
        30000, 0));
    close(fifo);
    EXPECT_EQ(viewer.WaitForExit(20000), 0) << viewer.Errors();
    EXPECT_EQ(viewer.Errors().find("hill.scene"), std::string::npos) << viewer.Errors();
}

// A file the viewer takes for an elevation model by its first bytes, but that no importer
// imports for it: the reason on standard error and, under the designed text of an unreadable
// scene, in the box; then the default scene, as for any unreadable scene.
TEST(ImportedScene, AnElevationModelThatIsNotImportedIsExplainedAndTheDefaultSceneShown) {
    SKIP_WITHOUT_DISPLAY();
    ExpectElevationModelRefusals(
        [](const std::string& folder, const std::string& file, bool importerBeside) {
            // A viewer alone in its folder has no veltra-import beside it.
            std::string viewer = VELTRA_VIEWER_PATH;
            if (!importerBeside) {
                viewer = folder + "/alone/veltra";
                fs::create_directory(folder + "/alone");
                fs::copy_file(VELTRA_VIEWER_PATH, viewer);
            }
            return std::make_unique<ViewerProcess>(
                "/usr/bin/env", folder,
                std::vector<std::string>{"XDG_CACHE_HOME=" + folder + "/cache", viewer, file},
                false);
        },
        60000);
}

// The parts of the 800 x 600 picture: F3's first row, the scale bar in the lower right corner
// and the north arrow in the upper right, which the real-world frame draws in.
constexpr PictureArea kFirstLine = {10, 8, 420, 28};
constexpr PictureArea kScaleBar = {560, 550, 795, 590};
constexpr PictureArea kNorthArrow = {705, 45, 800, 145};

// The lowest row of the upper left part of the picture (F3's, left of the north arrow) in
// which `after` differs from `before`; -1 for none.
int LowestChangedRow(const Screenshot& after, const Screenshot& before) {
    int lowest = -1;
    for (int y = 0; y < 200; ++y) {
        if (ShareOfDifferingPixelsWithin(after, before, 48, {10, y, 420, y + 1}) > 0.0) {
            lowest = y;
        }
    }
    return lowest;
}

// A scene of the same import without its frame: the frame-... and scale-bar lines left out.
std::string WithoutFrame(const std::string& scene) {
    std::string plain;
    std::istringstream lines(scene);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("frame-", 0) != 0 && line.rfind("scale-bar", 0) != 0) {
            plain += line + "\n";
        }
    }
    return plain;
}

// The viewer's pictures of `scene` in `folder` at its start view: before F3 and with F3's lines.
struct FramePictures {
    std::optional<Screenshot> start;
    std::optional<Screenshot> located;
};

FramePictures PicturesOf(const std::string& folder, const std::string& scene) {
    FramePictures pictures;
    ViewerProcess viewer(folder, {scene});
    std::optional<XWindow> window = FindViewerWindow(30000);
    EXPECT_TRUE(window) << viewer.ErrorOutput();
    if (!window) {
        return pictures;
    }
    EXPECT_TRUE(WaitForFocus(*window, kPictureTimeoutMs));
    pictures.start = SettledPicture(*window, kPictureTimeoutMs);
    EXPECT_TRUE(pictures.start) << viewer.ErrorOutput();
    if (pictures.start) {
        PressKey("F3");
        const Screenshot& before = *pictures.start;
        pictures.located = StillPictureWhen(
            *window,
            [&before](const Screenshot& shot) {
                return ShareOfDifferingPixelsWithin(shot, before, 48, kFirstLine) > 0.05;
            },
            kPictureTimeoutMs);
        EXPECT_TRUE(pictures.located) << "F3 drew no line";
    }
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer.WaitForExit(10000), 0) << viewer.ErrorOutput();
    EXPECT_EQ(viewer.ErrorOutput(), "");
    return pictures;
}

// An imported scene of a real georeferenced model shows its real-world frame in the real
// viewer: a scale bar and a north arrow over the start view, and F3's latitude, longitude and
// metres on two lines below the rows of its first. The same scene without the frame's lines
// draws none of them, and F3 there is its first line alone, as before.
TEST(ImportedScene, TheFrameShowsAScaleBarANorthArrowAndF3sRealUnits) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    folder.Write("options.txt", "800 600 1000 24 0\n");
    ToolRun run = RunImportTool(
        {SampleDem("olinda_dem_utm25s.tif"), "--output", folder.Path(), "--name", "framed"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string framedScene = FileContents(folder.File("framed.scene"));
    ASSERT_NE(framedScene.find("\nframe-point "), std::string::npos) << framedScene;
    ASSERT_NE(framedScene.find("\nscale-bar on\n"), std::string::npos) << framedScene;
    folder.Write("plain.scene", WithoutFrame(framedScene));

    FramePictures framed = PicturesOf(folder.Path(), "framed.scene");
    FramePictures plain = PicturesOf(folder.Path(), "plain.scene");
    ASSERT_TRUE(framed.start && framed.located && plain.start && plain.located);
    // F3's own line, in as many rows as it needs, is the same in both; the frame's two lines
    // come below its last row, and only with a frame.
    int ownBottom = LowestChangedRow(*plain.located, *plain.start);
    ASSERT_GE(ownBottom, kFirstLine.top);
    // Less the 8 rows where the band behind a row meets the band of the row after it.
    const PictureArea own = {10, 0, 420, ownBottom + 1 - 8};
    const PictureArea below = {10, ownBottom + 1, 420, ownBottom + 1 + 2 * 20};
    EXPECT_LT(ShareOfDifferingPixelsWithin(*framed.located, *plain.located, 48, own), 0.005)
        << "a line of the frame is drawn over F3's own rows";
    EXPECT_GT(ShareOfDifferingPixelsWithin(*framed.located, *framed.start, 48, below), 0.1);
    EXPECT_LT(ShareOfDifferingPixelsWithin(*plain.located, *plain.start, 48, below), 0.005);
    // The scale bar and the north arrow: the same view but for them.
    EXPECT_GT(ShareOfDifferingPixelsWithin(*framed.start, *plain.start, 48, kScaleBar), 0.1);
    EXPECT_GT(ShareOfDifferingPixelsWithin(*framed.start, *plain.start, 48, kNorthArrow), 0.2);
    // Between the marks and the overlay's lines the picture is the same.
    constexpr PictureArea kBetween = {0, 150, 800, 540};
    EXPECT_LT(ShareOfDifferingPixelsWithin(*framed.start, *plain.start, 48, kBetween), 0.005)
        << "the frame changed the view itself";
}

// Runs the "View it" line of an import's summary from `home` and returns the picture once it
// holds still and `wanted` holds (any settled picture when `wanted` is empty); the viewer is
// closed as a user closes it.
std::optional<Screenshot> ViewImported(const ToolRun& run, const TempFolder& home,
                                       const std::function<bool(const Screenshot&)>& wanted) {
    std::size_t at = run.out.find("View it: ");
    EXPECT_NE(at, std::string::npos) << run.out;
    if (at == std::string::npos) {
        return std::nullopt;
    }
    std::string line = run.out.substr(at + 9, run.out.find('\n', at) - at - 9);
    ProgramGroup shell({"/bin/sh", "-c", line}, home.Path(), {});
    std::optional<XWindow> window = FindViewerWindow(30000);
    EXPECT_TRUE(window) << shell.Errors();
    if (!window) {
        return std::nullopt;
    }
    std::optional<Screenshot> shot = wanted ? StillPictureWhen(*window, wanted, kPictureTimeoutMs)
                                            : SettledPicture(*window, kPictureTimeoutMs);
    EXPECT_FALSE(FindWindow("Error", 200)) << shell.Errors();
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(shell.WaitForExit(10000), 0) << shell.Errors();
    return shot;
}

// A model imported as a tiled scene shows in the viewer as the same model imported as a single
// map does, once its finest tiles have come: the hills, and the nodata (the model's north-west
// corner) a grey floor at the lowest height, not a plateau 256 units up.
TEST(ImportedScene, ATiledImportShowsTheSingleMapsPictureItsNodataAFlatFloor) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder home;
    RasterContent model = ProjectedModel(300, 300, 30.0, [](int x, int z) {
        return x + z < 150 ? -9999.0 : 400.0 + 150.0 * std::sin(x / 17.0) * std::cos(z / 23.0);
    });
    model.hasNodata = true;
    model.nodata = -9999.0;
    std::string input = home.File("hills.tif");
    ASSERT_TRUE(WriteRaster(input, "GTiff", model));
    ToolRun single = RunImportTool({input, "--single", "--output", home.File("single")});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    ToolRun tiled = RunImportTool({input, "--tiled", "--output", home.File("tiled")});
    ASSERT_EQ(tiled.exitCode, 0) << tiled.err;
    ASSERT_TRUE(fs::exists(home.File("tiled/hills.tif")));
    // The single map's real-world frame draws a scale bar and a north arrow, which a tiled
    // scene does not have yet.
    home.Write("single/hills.scene", WithoutFrame(FileContents(home.File("single/hills.scene"))));

    std::optional<Screenshot> singlePicture = ViewImported(single, home, {});
    ASSERT_TRUE(singlePicture);
    // Between the keys hint at the top and the frame rate at the bottom; the two importers'
    // colours differ by a few levels.
    const PictureArea between{0, 40, singlePicture->width, singlePicture->height - 40};
    auto alike = [&](const Screenshot& shot) {
        return ShareOfDifferingPixelsWithin(*singlePicture, shot, 24, between) < 0.03;
    };
    std::optional<Screenshot> tiledPicture = ViewImported(tiled, home, alike);
    ASSERT_TRUE(tiledPicture) << "the tiled scene's picture never came near the single map's";
    // Both show the hills and the grey floor.
    int grey = 0;
    int ground = 0;
    for (int y = between.top; y < between.bottom; ++y) {
        for (int x = 0; x < tiledPicture->width; ++x) {
            int r = tiledPicture->Red(x, y);
            int g = tiledPicture->Green(x, y);
            int b = tiledPicture->Blue(x, y);
            bool isGrey =
                std::abs(r - 128) <= 10 && std::abs(g - 128) <= 10 && std::abs(b - 128) <= 10;
            grey += isGrey ? 1 : 0;
            ground += g > r && g > b && g < 230 ? 1 : 0;
        }
    }
    int pixels = tiledPicture->width * (between.bottom - between.top);
    EXPECT_GT(grey, pixels / 50);
    EXPECT_GT(ground, pixels / 4);
}

} // namespace
