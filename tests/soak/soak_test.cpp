#include "tests/e2e/picture_measures.h"
#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/soak/child_process.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// The shipped options ask for an 800 x 600 window; the cursor starts at half that size.
constexpr int kCentreX = 400;
constexpr int kCentreY = 300;
constexpr int kDefaultSeconds = 60;
// How far the resident memory may rise from the first settled round to the last one at the
// same window size. Nothing is allocated per frame, so only allocator noise moves it.
constexpr long kAllowedGrowthKiB = 4 * 1024;

struct WindowSize {
    int width;
    int height;
};
// Sizes the window takes in turn, one each round, ending every cycle at the configured size.
const std::vector<WindowSize> kWindowSizes = {{640, 480}, {1000, 700}, {800, 600}};
// Rounds of input before memory is taken as settled: the C library's and the graphics
// library's allocators reach their working sizes within the first few cycles of window sizes.
const int kWarmUpRounds = 3 * static_cast<int>(kWindowSizes.size());
// Settled samples at each window size that memory is judged over: the first and a later one.
constexpr std::size_t kSamplesToJudge = 2;

// The keys held in turn each round, in pairs that undo each other's flight.
const std::vector<std::string> kKeys = {"w", "s", "a", "d", "Up", "Down", "Left", "Right"};

int SoakSeconds() {
    const char* text = std::getenv("VELTRA_SOAK_SECONDS");
    int seconds = text != nullptr ? std::atoi(text) : 0;
    return seconds > 0 ? seconds : kDefaultSeconds;
}

// Whether the cursor is back at the centre of the viewer window's client area, where the window
// stands now, within `timeoutMs`: the viewer's mouse look puts it there in the first frame
// after a move, so its return proves that frames run.
bool CursorReturnsToCentre(int timeoutMs) {
    std::optional<XWindow> window = FindViewerWindow(1000);
    return window && MouseArrivesAt(ClientCentre(*window), timeoutMs);
}

// Turns the view right and back: each turn must be drawn, so the picture after the first one
// differs from the settled one before it over a good part of the window.
void TurnAndCheckFrames(const XWindow& window, const Screenshot& before) {
    MoveMouseBy(60, 20);
    EXPECT_TRUE(CursorReturnsToCentre(3000)) << "no frame took the mouse move";
    auto after = ChangedPicture(window, before, kPictureTimeoutMs);
    ASSERT_TRUE(after) << "the turned view was not drawn";
    ASSERT_EQ(after->width, before.width);
    ASSERT_EQ(after->height, before.height);
    EXPECT_GT(ShareOfDifferingPixels(before, *after, 0, PictureArea{0, 0, 0, 0}), 0.05)
        << "the turned view was not drawn whole";
    MoveMouseBy(-60, -20);
    EXPECT_TRUE(CursorReturnsToCentre(3000)) << "no frame took the mouse move back";
}

// Each key is held for a moment, which flies a little way.
void FlyWithEveryKey() {
    for (const std::string& key : kKeys) {
        HoldKey(key);
        SleepMs(200);
        ReleaseKey(key);
    }
}

// The window's settled picture at its new size, once the viewer has drawn it there with the
// frame buffers of that size, before memory is read.
std::optional<Screenshot> Resize(const XWindow& window, const WindowSize& size) {
    auto before = SettledPicture(window, kPictureTimeoutMs);
    if (!before) {
        ADD_FAILURE() << "the view did not settle after the flight";
        return std::nullopt;
    }
    RunCommand("xdotool windowsize " + std::to_string(window.id) + " " +
               std::to_string(size.width) + " " + std::to_string(size.height));
    auto shot = ChangedPicture(window, *before, kPictureTimeoutMs);
    EXPECT_TRUE(shot) << "the view at the new size was not drawn";
    if (shot) {
        EXPECT_EQ(shot->width, size.width) << "the window manager did not resize the window";
        EXPECT_EQ(shot->height, size.height);
    }
    return shot;
}

// The viewer flown about for a while: its memory stays where start-up left it, it keeps
// drawing, and it closes as a user closes it, with exit code 0.
TEST(ViewerSoak, KeepsMemoryFlatAndDrawingUnderInputAndResizes) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    CopyShippedScene(folder.Path());
    // The viewer's own sanitizer would hold freed blocks back for a while, which shows as
    // resident memory that comes and goes; without that hold only live memory is counted.
    setenv("ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0", 1);
    RunCommand("xdotool mousemove " + std::to_string(kCentreX) + " " + std::to_string(kCentreY));
    ViewerProcess viewer(folder.Path(), {});
    auto window = FindViewerWindow(20000);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    pid_t pid = FindChildRunning(VELTRA_VIEWER_PATH);
    ASSERT_GT(pid, 0);
    RunCommand("xdotool windowactivate --sync " + std::to_string(window->id));
    auto start = std::chrono::steady_clock::now();
    auto end = start + std::chrono::seconds(SoakSeconds());
    // On a busy machine a round takes longer, and the soak's time may end before each size has
    // the samples to judge: it then goes on until they are there, for at most as long again
    // (three minutes at least), well within the test's timeout.
    auto latest = end + std::chrono::seconds(std::max(SoakSeconds(), 180));
    // Resident memory follows the window size (the frame buffers), so samples are compared
    // with earlier ones taken at the same size.
    std::vector<std::vector<long>> settledKiB(kWindowSizes.size());
    auto enoughSamples = [&settledKiB] {
        return std::all_of(
            settledKiB.begin(), settledKiB.end(),
            [](const std::vector<long>& samples) { return samples.size() >= kSamplesToJudge; });
    };
    std::optional<Screenshot> settled = SettledPicture(*window, kPictureTimeoutMs);
    ASSERT_TRUE(settled);
    int rounds = 0;
    for (auto now = start; now < latest && (now < end || !enoughSamples());
         now = std::chrono::steady_clock::now()) {
        int round = rounds++;
        TurnAndCheckFrames(*window, *settled);
        FlyWithEveryKey();
        std::size_t size = round % kWindowSizes.size();
        settled = Resize(*window, kWindowSizes[size]);
        long kib = ResidentKiB(pid);
        ASSERT_GT(kib, 0) << "the viewer ended during the soak";
        long seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::steady_clock::now() - start)
                           .count();
        std::printf("soak: round %d at %ld s, %dx%d: resident %ld KiB\n", round, seconds,
                    kWindowSizes[size].width, kWindowSizes[size].height, kib);
        // Shown as it goes, for the long soak.
        std::fflush(stdout);
        if (round >= kWarmUpRounds) {
            settledKiB[size].push_back(kib);
        }
        if (HasFailure()) {
            break;
        }
    }
    long seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start)
            .count();
    for (std::size_t size = 0; size < kWindowSizes.size(); ++size) {
        const std::vector<long>& samples = settledKiB[size];
        ASSERT_GE(samples.size(), kSamplesToJudge)
            << "too few rounds to judge memory: " << rounds << " in " << seconds << " s, of which "
            << kWarmUpRounds << " to settle";
        std::printf("soak: at %dx%d resident memory went from %ld KiB to %ld KiB\n",
                    kWindowSizes[size].width, kWindowSizes[size].height, samples.front(),
                    samples.back());
        EXPECT_LE(samples.back() - samples.front(), kAllowedGrowthKiB)
            << "resident memory grows while the viewer runs";
    }

    CloseAsUser(*window);
    EXPECT_EQ(viewer.WaitForExit(10000), 0) << viewer.ErrorOutput();
}

} // namespace
