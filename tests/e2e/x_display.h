#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The X display the end-to-end tests run on, seen and driven as a user would: windows found by
// their titles, screenshots, mouse and keys through the XTest extension.

struct XWindow {
    unsigned long id;
    int x; // top-left corner of the client area on the screen
    int y;
    int width;
    int height;
};

// An RGB picture, rows top to bottom.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb;

    std::uint8_t Red(int x, int y) const { return rgb[(y * width + x) * 3]; }
    std::uint8_t Green(int x, int y) const { return rgb[(y * width + x) * 3 + 1]; }
    std::uint8_t Blue(int x, int y) const { return rgb[(y * width + x) * 3 + 2]; }
};

// What a rectangle of a screenshot shows: the background's black, the reference grid's pure
// green, and how many different colours.
struct PixelTally {
    int black = 0;
    int pureGreen = 0;
    int total = 0;
    int colours = 0;
};

// Over the pixels from (left, top) up to but not including (right, bottom).
PixelTally TallyPixels(const Screenshot& shot, int left, int top, int right, int bottom);

// Why the tests can have no X display, or nothing when they can: the test program's own
// display (tests/e2e/private_display.h) could not be started.
std::optional<std::string> WhyNoDisplay();

// Skips the running test with the reason when no X display can be had, rather than letting
// it fail after waiting for a window that cannot appear.
#define SKIP_WITHOUT_DISPLAY()                                                                     \
    do {                                                                                           \
        if (std::optional<std::string> why = WhyNoDisplay()) {                                     \
            GTEST_SKIP() << *why;                                                                  \
        }                                                                                          \
    } while (false)

// The standard output of a shell command, run in a process group of its own that ends with the
// shell (tests/support/process_group.h).
std::string RunCommand(const std::string& command);

// The display's size in pixels, which is also the one full-screen mode every display offers.
std::optional<std::pair<int, int>> ScreenSize();

// The window titled exactly `title`, waiting up to `timeoutMs` for it to appear.
std::optional<XWindow> FindWindow(const std::string& title, int timeoutMs);

std::optional<Screenshot> TakeScreenshot(const XWindow& window);

void ClickAt(int x, int y);
void MoveMouseBy(int dx, int dy);
std::optional<std::pair<int, int>> MousePosition();
// The centre of the window's client area on the screen, where the viewer's mouse look holds the
// cursor: half the client size from its top-left corner, rounded down.
std::pair<int, int> ClientCentre(const XWindow& window);
// Whether the cursor is at `point` within `timeoutMs` (WaitFor below).
bool MouseArrivesAt(std::pair<int, int> point, int timeoutMs);
void HoldKey(const std::string& key);
void ReleaseKey(const std::string& key);
// Presses and releases the key once.
void PressKey(const std::string& key);

// The window titled exactly `title` once the window manager has placed it: taken into the
// manager's frame and found at the same place twice, 300 ms apart. A window is first seen
// where its program asked for it, and on a busy machine the manager may move it a good while
// later; only a placed window's position is worth a click. Waits up to `timeoutMs`.
std::optional<XWindow> FindPlacedWindow(const std::string& title, int timeoutMs);

// The windows the window manager keeps, from the bottom of its stack to the top
// (_NET_CLIENT_LIST_STACKING); empty when it names none.
std::vector<unsigned long> StackedWindows();

// Whether the window manager stacks `upper` above `lower`; false when it lacks either.
bool StackedAbove(const XWindow& upper, const XWindow& lower);

// Answers an error box as a user does from the keyboard, with Return on the box: its one
// button, OK, takes it wherever the box stands. True once the box has gone.
bool AnswerBox(const XWindow& box);

// Alt+F4 on the window, which the window manager turns into a close request; true once the
// window has gone.
bool CloseAsUser(const XWindow& window);

void SleepMs(int milliseconds);

// Waiting for what a test expects to see, rather than for a fixed time: each wait polls for its
// condition until a deadline, long enough for a machine whose every core is busy, and returns
// as soon as the condition holds.

// How long a test waits for the viewer to draw what it expects once its window is there.
constexpr int kPictureTimeoutMs = 20000;

// Whether `condition` held within `timeoutMs`: asked at once, then every `intervalMs` until it
// holds or the time is over.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs, int intervalMs = 50);

// The window's first picture, of screenshots taken every 100 ms (each costs a few hundredths of
// a second of processor time, which the viewers beside need), for which `wanted` holds; nothing
// when none came within `timeoutMs`.
std::optional<Screenshot> PictureWhen(const XWindow& window,
                                      const std::function<bool(const Screenshot&)>& wanted,
                                      int timeoutMs);

// The same once the picture also holds still: screenshots one after another, all `wanted`, of
// one size and alike pixel for pixel over at least 300 ms, outside the overlay's rows (the frame
// rate and the renderer's status line at the bottom, the position line and the keys hint at the
// top, which change by themselves). The viewer draws many frames in that time, so a
// change still in progress (a flight, a window's new size) shows; the last of them.
std::optional<Screenshot> StillPictureWhen(const XWindow& window,
                                           const std::function<bool(const Screenshot&)>& wanted,
                                           int timeoutMs);

// The window's picture once the viewer has drawn a frame (until its first one a window shows
// one colour outside the overlay's rows) and the picture holds still: the view of a viewer that
// has started, or that has done what it was last asked.
std::optional<Screenshot> SettledPicture(const XWindow& window, int timeoutMs);

// The window's picture once the viewer has drawn one that differs from `before` outside the
// overlay's rows, and it holds still: the view after a key, a mouse move or a new window size.
// At a new size the pictures are compared over the corner they share, so that what the window
// still shows of its old size is not taken for a new frame.
std::optional<Screenshot> ChangedPicture(const XWindow& window, const Screenshot& before,
                                         int timeoutMs);

// Whether the window has the keyboard focus within `timeoutMs`: keys pressed before the window
// manager has given it the focus go elsewhere.
bool WaitForFocus(const XWindow& window, int timeoutMs);
