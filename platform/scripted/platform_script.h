#pragma once

#include "platform/display_mode.h"
#include "platform/input.h"
#include "platform/window.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A point of a window's client area, from its top-left corner.
struct CursorPosition {
    int x;
    int y;
};

// The scripted platform: linked into the tests in place of the SDL backend. A test sets what
// the platform will report (cursor, held keys, clock readings, waiting messages, failures) and
// reads back what the program asked of it. Windows are real but invisible: each one carries an
// offscreen SDL window, so that its rendering context is a real Mesa context.
struct PlatformScript {
    // What the platform reports. The cursor is where it rests in the window that the mouse look
    // asks about, whichever that is.
    CursorPosition cursor{0, 0};
    bool cursorReadable = true;
    bool keyboardFocus = true; // whether the windows have the keyboard focus
    bool minimised = false;    // whether the windows are minimised
    int restoredAtWait = 0;    // the wait for messages that ends `minimised` (1 = first); 0: none
    std::vector<Key> heldKeys;
    std::uint32_t clock = 0;                   // reading returned once `clockReadings` is empty
    std::deque<std::uint32_t> clockReadings;   // consumed one per reading, front first
    std::deque<WindowMessage> waitingMessages; // front first; a null window is the last opened
    // Messages that join the queue when the buffers are swapped for the given time (1 = first).
    std::vector<std::pair<int, WindowMessage>> messagesAtSwap;
    // Where the user's hand puts the cursor when the buffers are swapped for the given time.
    std::vector<std::pair<int, CursorPosition>> cursorAtSwap;
    bool windowCreationFails = false;
    bool errorBoxesFail = false; // as where no display is there to show a box
    bool pixelFormatUnavailable = false;
    bool desktopModeReadable = true;
    // The look of PlatformIsEndAsked from which on the user asks the program to end (1 = the
    // first look after ResetPlatformScript); 0: never.
    int endAskedAtLook = 0;
    DisplayMode desktopMode{1024, 768, 24};
    std::vector<DisplayMode> displayModes{{1024, 768, 24}, {800, 600, 24}, {640, 480, 24}};

    // What the program asked of the platform.
    std::vector<std::string> errorBoxes;
    std::vector<PlatformWindow*> errorBoxOwners; // each box's owner, null for none
    std::vector<CursorPosition> cursorMoves;     // each point the cursor was held at
    std::vector<bool> cursorVisibility;
    std::vector<DisplayMode> displayModeChanges;
    int displayModeRestores = 0;
    std::vector<int> quitRequests;
    std::vector<WindowRequest> openedWindows;
    int bufferSwaps = 0;
    int endLooks = 0; // how many times PlatformIsEndAsked was asked
    int waits = 0;    // how many times the program waited for messages
    // "dispatch <kind>" ("dispatch KeyPress <key>" for a key press), "swap" and "wait <ms>", in
    // the order they happened.
    std::vector<std::string> events;
};

// Closes a scripted window's invisible SDL window and frees the record.
struct ScriptedWindowCloser {
    void operator()(PlatformWindow* window) const;
};

// The state of the scripted backend, all of it: the script and the windows opened under it.
// Reset between tests, so that no test sees what an earlier one set, asked for or opened.
struct ScriptedPlatform {
    PlatformScript script;
    std::vector<std::unique_ptr<PlatformWindow, ScriptedWindowCloser>> openWindows; // oldest first
};

// The script in force.
PlatformScript& Script();
// Gives a fresh script, closes every window opened so far and forgets any pending quit.
void ResetPlatformScript();

// The backend's whole state, for its own files.
ScriptedPlatform& ScriptedState();

// The key's name in the record of dispatched messages (keys.cpp).
std::string_view NameOfPressedKey(PressedKey key);

// The window opened last, or null.
PlatformWindow* LastOpenedWindow();
