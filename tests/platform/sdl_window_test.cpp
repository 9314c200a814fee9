#include "platform/input.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_video.h"
#include "platform/window.h"
#include "tests/e2e/x_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

// The SDL backend's mouse look in a real window on the program's own X display
// (tests/e2e/private_display.h), moved about by the window manager and the mouse moved as a
// user's hand moves it.

namespace {

const WindowRequest kRequest{"SdlWindowTest", "SdlWindowTest", 320, 240, false, {24, 24, true}};

// Takes the window's waiting messages, as the message loop does between frames, so that SDL
// hears where the cursor went.
void PassMessages() {
    WindowMessage message{};
    while (PlatformPeekMessage(&message)) {
    }
}

// The motion of the first frame that sees one, looking every 20 ms for up to `timeoutMs`.
MouseMotion MotionOfTheNextFrameThatMoves(PlatformWindow* window, int timeoutMs) {
    MouseMotion motion{0, 0};
    for (int waited = 0; waited <= timeoutMs && motion.x == 0 && motion.y == 0; waited += 20) {
        SleepMs(20);
        PassMessages();
        EXPECT_TRUE(PlatformTakeMouseMotion(window, &motion));
    }
    return motion;
}

// The window where the window manager has it now, once it has been seen at the same place
// twice.
std::optional<XWindow> WindowAt(int x, int y) {
    RunCommand("xdotool search --name '^" + std::string(kRequest.title) +
               "$' windowmove --sync %@ " + std::to_string(x) + " " + std::to_string(y));
    return FindPlacedWindow(kRequest.title, 10000);
}

// Wherever the window stands, the cursor is held at the centre of its client area; the motion
// is the mouse's from there; and right after the cursor is put back, before SDL has heard of it,
// the position SDL still reports is not taken for a second motion.
TEST(SdlWindow, TheMouseLookHoldsTheCursorAtTheCentreOfTheWindowWhereverItStands) {
    SKIP_WITHOUT_DISPLAY();
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    PlatformWindow* window = PlatformOpenWindow(kRequest, nullptr);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    for (std::pair<int, int> corner : {std::pair<int, int>{60, 40}, {400, 300}}) {
        std::optional<XWindow> placed = WindowAt(corner.first, corner.second);
        ASSERT_TRUE(placed);
        std::pair<int, int> centre = ClientCentre(*placed);
        SCOPED_TRACE("centre " + std::to_string(centre.first) + ", " +
                     std::to_string(centre.second));
        PassMessages();
        PlatformHoldCursor(window);
        EXPECT_TRUE(MouseArrivesAt(centre, 2000));

        MoveMouseBy(30, -20);
        MouseMotion motion = MotionOfTheNextFrameThatMoves(window, 5000);
        EXPECT_EQ(motion.x, 30);
        EXPECT_EQ(motion.y, -20);
        ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
        EXPECT_EQ(motion.x, 0) << "the position from before the cursor was put back";
        EXPECT_EQ(motion.y, 0);
        EXPECT_TRUE(MouseArrivesAt(centre, 2000)) << "held at the centre again";
        PassMessages();
        ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
        EXPECT_EQ(motion.x, 0);
        EXPECT_EQ(motion.y, 0);
    }
}

} // namespace
