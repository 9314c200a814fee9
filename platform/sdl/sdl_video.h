#pragma once

#include "platform/window.h"

#include <SDL.h>

#include <memory>
#include <string>

// The SDL backend's own header: its window record and what its files share.

// An SDL window and what it was made with.
struct PlatformWindow {
    std::string className;
    SDL_Window* window;
    PixelFormatRequest pixelFormat; // the format the window was requested with
    bool pixelFormatMade;           // false when SDL could make no format close to it
    bool fullScreen;
    // Where SDL put the cursor when the cursor was last held at the centre, while SDL has not
    // yet reported the move (input.cpp).
    SDL_Point readingBeforeHold = {0, 0};
    bool holdUnreported = false;
};

// Starts SDL's video subsystem once, the watch on the requests to end before it. False when
// there is no display to show windows on.
bool StartVideo();

// The requests to end (platform/end_request.h, close_look.cpp): the ending signals' handlers,
// and the look for the window's close that a long frame takes.
void WatchEndRequests();
// Told each time the waiting messages have been read, so that a frame looks for a close only
// once it has run for a while.
void NoteMessagesRead();

// The open window with this SDL id, or the first open window when there is none.
PlatformWindow* WindowOfId(Uint32 id);
// Keeps the window until the program ends, as the main window stays until exit.
PlatformWindow* AddOpenWindow(std::unique_ptr<PlatformWindow> window);
PlatformWindow* FirstOpenWindow();

// The key that acts once per press that the keycode stands for (keys.cpp), or None.
PressedKey PressedKeyOf(SDL_Keycode keycode);

// Puts the window into the display mode chosen by PlatformChangeDisplayMode, covering the
// screen.
void EnterFullScreen(PlatformWindow* window);
