#include "tests/e2e/input_checks.h"

#include "app/window_title.h"
#include "tests/e2e/picture_measures.h"
#include "tests/e2e/shipped_view_checks.h"
#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

void ExpectMouseTurnsTheViewRight(const XWindow& window) {
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    auto before = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    MoveMouseBy(40, 0);
    EXPECT_TRUE(MouseArrivesAt(ClientCentre(window), kPictureTimeoutMs))
        << "no frame took the mouse move";
    auto after = ChangedPicture(window, *before, kPictureTimeoutMs);
    ASSERT_TRUE(after) << "the view did not change";
    int shift = ContentShift(*before, *after, 150, 300);
    EXPECT_GT(shift, 20);
    EXPECT_LT(shift, 120);
    EXPECT_EQ(MousePosition(), ClientCentre(window)) << "the cursor is back at the centre";
}

void ExpectHoldingWFliesTowardTheGrid(const XWindow& window) {
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    auto before = SettledPicture(window, kPictureTimeoutMs);
    ASSERT_TRUE(before);
    // The time W is held is what the distance flown is measured over.
    HoldKey("w");
    SleepMs(1500);
    ReleaseKey("w");
    auto after = ChangedPicture(window, *before, kPictureTimeoutMs);
    ASSERT_TRUE(after) << "the view did not change";
    int rowsBefore = RowsWithGrid(*before);
    EXPECT_GT(rowsBefore, 100);
    EXPECT_GT(RowsWithGrid(*after), rowsBefore + 50);
}

namespace {

// A point of the window's client area 20 pixels in from one of its corners that the box does
// not cover.
std::pair<int, int> PointBesideTheBox(const XWindow& window, const XWindow& box) {
    const std::pair<int, int> corners[] = {
        {window.x + 20, window.y + 20},
        {window.x + window.width - 20, window.y + 20},
        {window.x + 20, window.y + window.height - 20},
        {window.x + window.width - 20, window.y + window.height - 20}};
    for (auto [x, y] : corners) {
        bool onTheBox = x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
        if (!onTheBox) {
            return {x, y};
        }
    }
    return corners[0];
}

} // namespace

void ExpectTheBoxStaysInFrontOfTheClickedWindow(ViewerProcess* viewer, int timeoutMs) {
    std::optional<XWindow> window = FindPlacedWindow(kWindowTitle, timeoutMs);
    ASSERT_TRUE(window) << viewer->ErrorOutput();
    std::optional<XWindow> box = FindPlacedWindow("Error", timeoutMs);
    ASSERT_TRUE(box) << viewer->ErrorOutput();
    ASSERT_TRUE(WaitFor([&] { return StackedAbove(*box, *window); }, timeoutMs))
        << "the box comes up in front of the window";
    auto [x, y] = PointBesideTheBox(*window, *box);
    ClickAt(x, y);
    // The window manager raises a clicked window at once; a box of the window's own goes up
    // with it and stays above. This gives the raise the time it takes.
    EXPECT_FALSE(WaitFor([&] { return StackedAbove(*window, *box); }, 2000))
        << "the click on the window hid the box behind it";
    EXPECT_TRUE(StackedAbove(*box, *window));
    ASSERT_TRUE(AnswerBox(*box));
    EXPECT_TRUE(CloseAsUser(*window));
    EXPECT_EQ(viewer->WaitForExit(timeoutMs), 0) << viewer->ErrorOutput();
}

namespace {

// The processor time, user and system, that the running processes of the group have used:
// fields 5 (the group), 14 and 15 (the times in clock ticks) of /proc/PID/stat, counted after
// the command's name, which may hold spaces and brackets. A process that ends while being read
// leaves an empty line.
double ProcessorSecondsOfGroup(pid_t group) {
    long ticks = 0;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::string stat;
        std::getline(std::ifstream(entry.path().string() + "/stat"), stat);
        std::size_t nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) {
            continue;
        }
        std::vector<std::string> fields;
        std::size_t start = nameEnd + 2;
        while (start < stat.size() && fields.size() < 13) {
            std::size_t end = stat.find(' ', start);
            fields.push_back(stat.substr(start, end - start));
            start = end == std::string::npos ? stat.size() : end + 1;
        }
        // fields[0] is field 3 of the file, the state.
        if (fields.size() == 13 && std::stol(fields[2]) == group) {
            ticks += std::stol(fields[11]) + std::stol(fields[12]);
        }
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ProcessorSecondsOver(pid_t group, int milliseconds) {
    double before = ProcessorSecondsOfGroup(group);
    SleepMs(milliseconds);
    return ProcessorSecondsOfGroup(group) - before;
}

} // namespace

void ExpectNoProcessorTimeWhileMinimised(const XWindow& window, pid_t group) {
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    ASSERT_TRUE(SettledPicture(window, kPictureTimeoutMs));
    const std::string id = std::to_string(window.id);
    RunCommand("xdotool windowminimize --sync " + id);
    // The viewer sees the window go at its next look at its messages; until then it may be in
    // the middle of a frame. Its time is measured once a quarter of a second has passed nearly
    // without any.
    WaitFor([group] { return ProcessorSecondsOver(group, 250) < 0.03; }, 10000, 0);
    double minimised = ProcessorSecondsOver(group, 2000);
    EXPECT_LT(minimised, 0.1) << "seconds of processor time in 2 s minimised";
    RunCommand("xdotool windowactivate --sync " + id);
    EXPECT_TRUE(WaitFor([group] { return ProcessorSecondsOver(group, 500) > 0.1; }, 10000, 0))
        << "brought back, the viewer draws again";
}

void ExpectAtMostThirtyFramesASecondUnfocused(const XWindow& window,
                                              const std::string& fontImagePath) {
    ASSERT_TRUE(WaitForFocus(window, kPictureTimeoutMs));
    // The rate reads 1 until the first second has been counted.
    ASSERT_TRUE(PictureWhen(
        window,
        [&fontImagePath](const Screenshot& picture) {
            return FrameRateShown(picture, fontImagePath).value_or(1) > 1;
        },
        kPictureTimeoutMs))
        << "no frame rate counted";
    TempFolder otherFolder;
    ViewerProcess otherProgram("/usr/bin/xmessage", otherFolder.Path(),
                               {"-title", "Other", "-geometry", "+850+650", "other"}, false);
    std::optional<XWindow> other = FindWindow("Other", 10000);
    ASSERT_TRUE(other);
    RunCommand("xdotool windowactivate --sync " + std::to_string(other->id));
    ASSERT_TRUE(WaitForFocus(*other, kPictureTimeoutMs));
    // The rate shown is that of the latest period of just over a second: once a period behind
    // the other window has been published, every later one is watched for three seconds.
    auto rateAtMost30 = [&fontImagePath](const Screenshot& picture) {
        std::optional<int> rate = FrameRateShown(picture, fontImagePath);
        return rate && *rate >= 1 && *rate <= 30;
    };
    std::optional<Screenshot> limited = PictureWhen(window, rateAtMost30, kPictureTimeoutMs);
    ASSERT_TRUE(limited) << "the rate shown stayed above 30, or unreadable";
    PictureWhen(
        window,
        [&](const Screenshot& picture) {
            EXPECT_TRUE(rateAtMost30(picture))
                << "FPS " << FrameRateShown(picture, fontImagePath).value_or(-1);
            return false;
        },
        3000);
}
