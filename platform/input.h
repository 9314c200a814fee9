#pragma once

// The mouse cursor, in screen coordinates, and the state of the movement keys.

struct CursorPosition {
    int x;
    int y;
};

// False when the position cannot be read; `position` is then left alone.
bool ReadCursorPosition(CursorPosition* position);
void MoveCursor(int x, int y);
void ShowPlatformCursor(bool visible);

enum class Key { W, A, S, D, Up, Down, Left, Right };

bool IsKeyHeld(Key key);
