#include "tests/e2e/input_checks.h"
#include "tests/e2e/start_up_agreement.h"
#include "tests/e2e/viewer_process.h"
#include "tests/e2e/viewer_session.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWindowTimeoutMs = 20000;
constexpr int kExitTimeoutMs = 10000;

// Closing the window ends the viewer with exit code 0 (checked as the session ends).
TEST(ViewerWindow, OpensAtTheOptionsSizeDrawsTheGridAndClosesWithZero) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(false);
    const auto& window = viewer.Window();
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    EXPECT_EQ(window->width, 800);
    EXPECT_EQ(window->height, 600);
    auto shot = SettledPicture(*window, kPictureTimeoutMs);
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->width, 800);
    // The start-up view looks down at the origin: the middle of the picture is grid, the top
    // rows lie beyond the grid's far edge.
    PixelTally middle = TallyPixels(*shot, 300, 220, 500, 380);
    EXPECT_GT(middle.pureGreen, middle.total / 5);
    EXPECT_GT(middle.black, middle.total / 5);
    EXPECT_EQ(middle.black + middle.pureGreen, middle.total);
    PixelTally top = TallyPixels(*shot, 0, 0, 800, 40);
    EXPECT_EQ(top.black, top.total);
}

// The rows in which the reference grid shows, and the mean column of its pixels.
struct GridSpan {
    int rows = 0;
    double centreColumn = 0;
};

GridSpan SpanOfGrid(const Screenshot& shot) {
    GridSpan span;
    long sum = 0;
    long count = 0;
    for (int y = 0; y < shot.height; ++y) {
        bool inRow = false;
        for (int x = 0; x < shot.width; ++x) {
            if (shot.Red(x, y) == 0 && shot.Green(x, y) == 255 && shot.Blue(x, y) == 0) {
                inRow = true;
                sum += x;
                count++;
            }
        }
        span.rows += inRow;
    }
    span.centreColumn = count == 0 ? -1 : static_cast<double>(sum) / count;
    return span;
}

TEST(ViewerWindow, AResizedWindowDrawsTheSameViewAtItsNewSize) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(false);
    const auto& window = viewer.Window();
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    auto before = SettledPicture(*window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    RunCommand("xdotool windowsize --sync " + std::to_string(window->id) + " 400 300");
    auto after = ChangedPicture(*window, *before, kPictureTimeoutMs);
    ASSERT_TRUE(after) << "the view at the new size was not drawn";
    ASSERT_EQ(after->width, 400);
    ASSERT_EQ(after->height, 300);
    // The same 45-degree view over half the height: the grid at half the size, still centred.
    GridSpan large = SpanOfGrid(*before);
    GridSpan small = SpanOfGrid(*after);
    EXPECT_NEAR(large.centreColumn, 400, 20);
    EXPECT_NEAR(small.centreColumn, 200, 10);
    EXPECT_NEAR(small.rows, large.rows / 2.0, large.rows * 0.1);
}

// The box's OK button is the only thing drawn in the lower half of the box, under the text.
std::pair<int, int> OkButtonCentre(const XWindow& box, const Screenshot& shot) {
    int background = shot.Red(2, shot.height - 2);
    long sumX = 0, sumY = 0, count = 0;
    for (int y = shot.height / 2; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (shot.Red(x, y) != background) {
                sumX += x;
                sumY += y;
                count++;
            }
        }
    }
    if (count == 0) {
        return {box.x + box.width / 2, box.y + box.height * 3 / 4};
    }
    return {box.x + static_cast<int>(sumX / count), box.y + static_cast<int>(sumY / count)};
}

// The box answered with the mouse, on its OK button once the window manager has placed it.
TEST(ViewerWindow, WithoutOptionsShowsTheBoxThenADefaultWindow) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    ViewerProcess viewer(folder.Path(), {});
    auto box = FindPlacedWindow("Error", kWindowTimeoutMs);
    ASSERT_TRUE(box) << viewer.ErrorOutput();
    EXPECT_FALSE(FindViewerWindow(0)) << "start-up must wait for the box";
    auto shot = TakeScreenshot(*box);
    ASSERT_TRUE(shot);
    auto [x, y] = OkButtonCentre(*box, *shot);
    ClickAt(x, y);
    auto window = FindViewerWindow(kWindowTimeoutMs);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    EXPECT_EQ(window->width, 640);
    EXPECT_EQ(window->height, 480);
    EXPECT_FALSE(FindWindow("Error", 0));
    CloseAsUser(*window);
    EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 0);
}

// On a busy machine the window manager may place a box well after it has appeared. A click
// where the box was first seen then lands on the empty screen and the viewer waits for ever;
// a key press on the box answers it wherever it stands. The late placement is made here by
// moving the box once it has been seen.
TEST(ViewerWindow, ABoxPlacedLateIsStillAnswered) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    ViewerProcess viewer(folder.Path(), {});
    auto seen = FindWindow("Error", kWindowTimeoutMs);
    ASSERT_TRUE(seen) << viewer.ErrorOutput();
    auto shot = TakeScreenshot(*seen);
    ASSERT_TRUE(shot);
    auto [x, y] = OkButtonCentre(*seen, *shot);
    ASSERT_TRUE(FindPlacedWindow("Error", kWindowTimeoutMs));
    RunCommand("xdotool windowmove --sync " + std::to_string(seen->id) + " " +
               std::to_string(seen->x + 150) + " " + std::to_string(seen->y + 120));
    auto placed = FindPlacedWindow("Error", kWindowTimeoutMs);
    ASSERT_TRUE(placed);
    ASSERT_GE(placed->y, y) << "the box must have moved away from where it was seen";

    ClickAt(x, y);
    // Nothing is to happen: this leaves the box the time in which a click on it would have
    // closed it.
    SleepMs(1000);
    EXPECT_TRUE(FindWindow("Error", 0)) << "a click where the box was seen missed it";
    EXPECT_FALSE(FindViewerWindow(0)) << "start-up still waits for the box";

    ASSERT_TRUE(AnswerBox(*placed));
    auto window = FindViewerWindow(kWindowTimeoutMs);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 0);
}

TEST(ViewerWindow, ABoxOverTheWindowStaysInFrontWhenTheWindowIsClicked) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    folder.Write("options.txt", ViewerSession::kOptions);
    WriteSceneWithoutTerrain(folder);
    ViewerProcess viewer(folder.Path(), {kSceneWithoutTerrain});
    ExpectTheBoxStaysInFrontOfTheClickedWindow(&viewer, kWindowTimeoutMs);
}

TEST(ViewerFullScreen, CoversTheScreenInTheModeOfTheOptionsAndClosesWithZero) {
    SKIP_WITHOUT_DISPLAY();
    auto screen = ScreenSize();
    ASSERT_TRUE(screen);
    TempFolder folder;
    folder.Write("options.txt", std::to_string(screen->first) + " " +
                                    std::to_string(screen->second) + " 1000 24 1");
    ViewerProcess viewer(folder.Path(), {});
    auto window = FindViewerWindow(kWindowTimeoutMs);
    ASSERT_TRUE(window) << viewer.ErrorOutput();
    // The window may first be seen at another place or size, before it covers the screen.
    WaitFor(
        [&] {
            window = FindViewerWindow(0);
            return window && window->x == 0 && window->y == 0 && window->width == screen->first &&
                   window->height == screen->second;
        },
        kWindowTimeoutMs);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->x, 0);
    EXPECT_EQ(window->y, 0);
    EXPECT_EQ(window->width, screen->first);
    EXPECT_EQ(window->height, screen->second);
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 0);
    EXPECT_EQ(ScreenSize(), screen) << "the desktop's mode comes back";
}

// The box keeps its designed text; the run ends as a failure, with the cause on standard
// error.
TEST(ViewerFullScreen, AModeTheDisplayLacksShowsTheBoxAndEndsWithOne) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    folder.Write("options.txt", "701 503 1000 24 1");
    ViewerProcess viewer(folder.Path(), {});
    auto box = FindWindow("Error", kWindowTimeoutMs);
    ASSERT_TRUE(box) << viewer.ErrorOutput();
    ASSERT_TRUE(AnswerBox(*box));
    // The quit request ends the run before any frame, without the user closing anything.
    EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 1);
    EXPECT_NE(viewer.ErrorOutput().find("veltra: the display has no mode of 701 x 503 pixels at "),
              std::string::npos)
        << viewer.ErrorOutput();
}

// The table that the Windows viewer runs under Wine too (tests/windows/wine_viewer_test.cpp).
TEST(ViewerWindow, StartsUpAsTheWindowsViewerDoesOnUnusualOptionsAndCommandLines) {
    SKIP_WITHOUT_DISPLAY();
    ExpectTheStartUpAgreementTable(
        [](const std::string& folder, const std::vector<std::string>& arguments) {
            return std::make_unique<ViewerProcess>(folder, arguments);
        },
        [](const std::string& path) { return path; }, kWindowTimeoutMs);
}

// A window that cannot be made ends the viewer with exit code 1 and SDL's cause on standard
// error. A window larger than X allows is no longer one: it is made to fit on the screen (the
// table above).
TEST(ViewerWindow, AWindowThatCannotBeMadeIsExplainedOnStandardError) {
    struct Case {
        const char* what;
        bool withoutDisplay;
        std::string line;
    };
    const std::vector<Case> cases = {
        {"no display", true,
         "veltra: the window cannot be made: no display can be opened (is DISPLAY set?)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        folder.Write("options.txt", "99999 99999 1000 24 0");
        ViewerProcess viewer(folder.Path(), {}, c.withoutDisplay);
        EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 1);
        EXPECT_NE(viewer.ErrorOutput().find(c.line), std::string::npos) << viewer.ErrorOutput();
    }
}

TEST(ViewerWindow, WithoutADisplayExitsWithOne) {
    TempFolder folder;
    ViewerProcess viewer(folder.Path(), {}, true);
    EXPECT_EQ(viewer.WaitForExit(kExitTimeoutMs), 1);
    // No box can be shown, so its text goes to standard error, after the cause.
    EXPECT_NE(viewer.ErrorOutput().find(
                  "veltra: options file \"options.txt\": does not exist; the defaults are used\n"
                  "veltra: Error: Can't Open Options file, reverting to defaults.\n"),
              std::string::npos)
        << viewer.ErrorOutput();
}

} // namespace
