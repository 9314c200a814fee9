#pragma once

#include "platform/keys.h"

// The mouse's motion and the state of the movement keys.
//
// The mouse look holds the cursor at the centre of the window's client area, (width / 2,
// height / 2) of its client size, rounded down, and turns the view by how far the mouse moved
// from there. Each backend finds that point in the window its own way, so that the program
// needs no screen coordinates (Wayland and macOS give none) and a moved window holds the cursor
// at its own new centre.

struct PlatformWindow;

// Pixels the mouse moved; right and down are positive.
struct MouseMotion {
    int x;
    int y;
};

// Puts the cursor at the centre of the window's client area.
void PlatformHoldCursor(PlatformWindow* window);
// How far the mouse moved from the centre of the window's client area since the cursor was
// last held there; when it moved, the cursor is held there again. False when the cursor cannot
// be read; `motion` is then left alone and the cursor stays where it is.
bool PlatformTakeMouseMotion(PlatformWindow* window, MouseMotion* motion);
void PlatformShowCursor(bool visible);

bool PlatformIsKeyHeld(Key key);
