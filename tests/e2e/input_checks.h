#pragma once

#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"

#include <sys/types.h>

#include <string>

// What the mouse and the movement keys do to the viewer's picture in its 800 x 600 window,
// checked on screenshots: shared by the end-to-end tests of the Linux and the Windows viewer.
// Each waits for the window to have the keyboard focus and for its picture to settle first.

// The mouse moves 40 pixels to the right: the view turns 0.08 radians to the right, so the
// landscape slides left by 20 to 120 pixels, and the cursor is back at the centre of the window's
// client area.
void ExpectMouseTurnsTheViewRight(const XWindow& window);

// W held for 1.5 s flies about 75 units toward the grid, which then fills clearly more of the
// picture.
void ExpectHoldingWFliesTowardTheGrid(const XWindow& window);

// The viewer started on the scene without terrain (viewer_session.h) shows the heightmap's
// box over its open window. A click on the window beside the box leaves the box in front of it,
// as the window manager keeps a window's own boxes; then the box is answered, and closing the
// window ends the viewer with exit code 0.
void ExpectTheBoxStaysInFrontOfTheClickedWindow(ViewerProcess* viewer, int timeoutMs);

// Minimised (by the window manager, as its minimise button does), the viewer whose processes
// are the group `group` uses less than a tenth of a second of processor time in two seconds;
// brought back, it draws again and uses it again.
void ExpectNoProcessorTimeWhileMinimised(const XWindow& window, pid_t group);

// While another window has the keyboard focus, the frame rate the viewer shows (read with the
// font image at `fontImagePath`) is 30 or less for three seconds on end.
void ExpectAtMostThirtyFramesASecondUnfocused(const XWindow& window,
                                              const std::string& fontImagePath);
