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
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// A program started in a process group of its own (tests/support/process_group.h), with its
// standard output and error in files; the whole group is killed when the test is done with it.
class ProgramGroup {
public:
    ProgramGroup(const std::vector<std::string>& argv, const std::string& outputFolder,
                 const std::vector<std::pair<std::string, std::string>>& environment)
        : out(outputFolder + "/program-out.txt"), err(outputFolder + "/program-err.txt") {
        pid = ForkInOwnGroup();
        if (pid != 0) {
            return;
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

// The parts of the 800 x 600 picture the real-world frame draws in: F3's two lines below its
// first, the scale bar in the lower right corner, the north arrow in the upper right.
constexpr PictureArea kFrameLines = {10, 32, 420, 68};
constexpr PictureArea kFirstLine = {10, 8, 420, 28};
constexpr PictureArea kScaleBar = {560, 550, 795, 590};
constexpr PictureArea kNorthArrow = {705, 45, 800, 145};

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
// metres on two lines below its first. The same scene without the frame's lines draws none of
// them, and F3 there is its first line alone, as before.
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
    // The frame's lines come with F3, and only with a frame.
    EXPECT_GT(ShareOfDifferingPixelsWithin(*framed.located, *framed.start, 48, kFrameLines), 0.1);
    EXPECT_LT(ShareOfDifferingPixelsWithin(*plain.located, *plain.start, 48, kFrameLines), 0.005);
    // The scale bar and the north arrow: the same view but for them.
    EXPECT_GT(ShareOfDifferingPixelsWithin(*framed.start, *plain.start, 48, kScaleBar), 0.1);
    EXPECT_GT(ShareOfDifferingPixelsWithin(*framed.start, *plain.start, 48, kNorthArrow), 0.2);
    // Between the marks and the overlay's lines the picture is the same.
    constexpr PictureArea kBetween = {0, 150, 800, 540};
    EXPECT_LT(ShareOfDifferingPixelsWithin(*framed.start, *plain.start, 48, kBetween), 0.005)
        << "the frame changed the view itself";
}

} // namespace
