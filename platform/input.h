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

// Each backend maps every key by the character it types (or by its own key for Space and the
// arrows): W/A/S/D and the arrows fly, E/Space rise, Q/C sink.
enum class Key { W, A, S, D, Up, Down, Left, Right, E, Q, Space, C };

bool PlatformIsKeyHeld(Key key);
