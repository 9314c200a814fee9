#pragma once

// The mouse cursor, in screen coordinates, and the state of the movement keys.

struct CursorPosition {
    int x;
    int y;
};

// False when the position cannot be read; `position` is then left alone.
bool PlatformReadCursorPosition(CursorPosition* position);
void PlatformMoveCursor(int x, int y);
void PlatformShowCursor(bool visible);

enum class Key { W, A, S, D, Up, Down, Left, Right };

bool PlatformIsKeyHeld(Key key);
