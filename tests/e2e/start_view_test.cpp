#include "tests/e2e/viewer_session.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The mean difference per channel between two pictures of the same size, leaving out the
// rows at the top and bottom where the frame-rate text changes from frame to frame.
double MeanDifference(const Screenshot& a, const Screenshot& b) {
    long total = 0;
    long count = 0;
    for (int y = 60; y < a.height - 60; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (int channel = 0; channel < 3; ++channel) {
                int index = (y * a.width + x) * 3 + channel;
                total += std::abs(a.rgb[index] - b.rgb[index]);
                ++count;
            }
        }
    }
    return static_cast<double>(total) / static_cast<double>(count);
}

std::optional<Screenshot> StartViewWithCursorAt(std::pair<int, int> cursor) {
    ViewerSession viewer(true, ViewerSession::kOptions, cursor);
    if (!viewer.Window()) {
        ADD_FAILURE() << viewer.ErrorOutput();
        return std::nullopt;
    }
    return SettledPicture(*viewer.Window(), kPictureTimeoutMs);
}

// Wherever the pointer rests when the window opens, the first frame puts it back at the centre
// without turning the view.
TEST(ViewerStartView, IsTheSamePictureWhereverThePointerWas) {
    SKIP_WITHOUT_DISPLAY();
    const std::vector<std::pair<int, int>> cursors = {{400, 300}, {40, 40}, {900, 700}};
    std::vector<Screenshot> shots;
    for (const auto& cursor : cursors) {
        std::optional<Screenshot> shot = StartViewWithCursorAt(cursor);
        ASSERT_TRUE(shot);
        shots.push_back(*shot);
    }
    for (size_t index = 1; index < shots.size(); ++index) {
        SCOPED_TRACE("pointer at " + std::to_string(cursors[index].first) + ", " +
                     std::to_string(cursors[index].second));
        ASSERT_EQ(shots[index].width, shots[0].width);
        ASSERT_EQ(shots[index].height, shots[0].height);
        // A turn of even a few pixels' worth shifts the whole landscape; the same view differs
        // only by the odd pixel.
        EXPECT_LT(MeanDifference(shots[0], shots[index]), 1.0);
    }
}

// After the window is made smaller the mouse-look holds the cursor at the centre of the new
// client size.
TEST(ViewerStartView, AfterAResizeTheCursorIsHeldAtTheNewCentre) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    auto before = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    ASSERT_TRUE(before);
    RunCommand("xdotool windowsize --sync " + std::to_string(viewer.Window()->id) + " 600 400");
    std::optional<XWindow> resized;
    WaitFor(
        [&resized] {
            resized = FindViewerWindow(0);
            return resized && resized->width == 600 && resized->height == 400;
        },
        kPictureTimeoutMs);
    ASSERT_TRUE(resized);
    ASSERT_EQ(resized->width, 600);
    ASSERT_EQ(resized->height, 400);
    // Drawn at the new size: the viewer has taken the size, and with it the new centre.
    ASSERT_TRUE(ChangedPicture(*resized, *before, kPictureTimeoutMs));
    MoveMouseBy(30, 20);
    EXPECT_TRUE(MouseArrivesAt(ClientCentre(*resized), kPictureTimeoutMs));
}

// The cursor is held at the centre of the window's client area wherever the window stands: after
// the window is moved, the mouse-look holds it at the new centre.
TEST(ViewerStartView, AfterAMoveTheCursorIsHeldAtTheWindowsNewCentre) {
    SKIP_WITHOUT_DISPLAY();
    ViewerSession viewer(true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    const XWindow placed = *viewer.Window();
    ASSERT_TRUE(MouseArrivesAt(ClientCentre(placed), 10000)) << "held before the move";
    RunCommand("xdotool windowmove --sync " + std::to_string(placed.id) + " 150 100");
    std::optional<XWindow> moved;
    WaitFor(
        [&] {
            moved = FindViewerWindow(0);
            return moved && moved->x != placed.x && moved->y != placed.y;
        },
        kPictureTimeoutMs);
    ASSERT_TRUE(moved);
    ASSERT_NE(moved->x, placed.x) << "the window manager did not move the window";
    ASSERT_NE(moved->y, placed.y);
    MoveMouseBy(30, 20);
    EXPECT_TRUE(MouseArrivesAt(ClientCentre(*moved), 5000))
        << "the cursor rests at " << MousePosition()->first << ", " << MousePosition()->second
        << ", not at the centre " << ClientCentre(*moved).first << ", "
        << ClientCentre(*moved).second;
}

} // namespace
