#pragma once

// The main window, its window class and the messages it receives. A window class binds a
// class name to the procedure that handles the window's messages; the message loop takes the
// messages from the queue (messages.h) and dispatches them to that procedure.

#include "platform/keys.h"

#include <string>

struct PlatformWindow;

enum class MessageKind {
    Close,    // the user asked to close the window (close box, Alt+F4)
    Size,     // the client area changed size: width and height hold the new size
    Paint,    // part of the window needs repainting
    Quit,     // a quit request: exitCode holds its code
    KeyPress, // a key of PressedKey went down (not its repeats): key says which
    Wheel,    // the mouse wheel turned: wheelSteps holds the notches, positive away from the user
    Clicked,  // a mouse button went down over the window's client area
};

struct WindowMessage {
    PlatformWindow* window;
    MessageKind kind;
    int width;
    int height;
    int exitCode;
    PressedKey key = PressedKey::None;
    int wheelSteps = 0;
};

using WindowProcedure = int (*)(PlatformWindow* window, const WindowMessage& message);

// What the rendering context will ask of the window's pixel format. The window is created
// with this format; SelectPixelFormat later chooses and sets it (gl_context.h).
struct PixelFormatRequest {
    int colourBits;
    int depthBits;
    bool doubleBuffer;
};

inline bool operator==(const PixelFormatRequest& a, const PixelFormatRequest& b) {
    return a.colourBits == b.colourBits && a.depthBits == b.depthBits &&
           a.doubleBuffer == b.doubleBuffer;
}

struct WindowRequest {
    const char* className;
    const char* title;
    int clientWidth;
    int clientHeight;
    bool fullScreen; // borderless, covering the display mode set by PlatformChangeDisplayMode
    PixelFormatRequest pixelFormat;
};

void PlatformRegisterWindowClass(const char* className, WindowProcedure procedure);
void PlatformUnregisterWindowClass(const char* className);

// Creates and shows the window at the screen's top-left corner with the keyboard focus. A
// windowed window whose client area and frame would not fit on the screen's work area is made
// as large as fits there (PlatformReadClientSize gives the size made); a full-screen one has
// the request's size. The pixel format is the closest the display has to the request: for the
// colour bits, then the depth bits, at least the number asked for where the display has such a
// format, otherwise the most it has (0 asks for no minimum; the depth buffer is never left out).
// Returns null when no window can be made, also when no display is there to show it; `why`,
// when not null, then says why in a user's words, with the system's own account where it
// gives one.
PlatformWindow* PlatformOpenWindow(const WindowRequest& request, std::string* why);

void PlatformReadClientSize(PlatformWindow* window, int* width, int* height);

// Gives the window the title `title` (the window manager's and the task bar's name for it).
void PlatformSetWindowTitle(PlatformWindow* window, const char* title);

// True while the window has the keyboard focus, so that the mouse is the viewer's to use.
bool PlatformHasKeyboardFocus(PlatformWindow* window);

// True while the window is minimised (shown as its task-bar button or icon alone), when nothing
// drawn in it can be seen.
bool PlatformIsMinimised(PlatformWindow* window);
