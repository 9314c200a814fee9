#include "platform/input.h"

#include <windows.h>

namespace {

// The letters' virtual-key codes are their capitals.
int VirtualKeyOf(Key key) {
    switch (key) {
    case Key::W:
        return 'W';
    case Key::A:
        return 'A';
    case Key::S:
        return 'S';
    case Key::D:
        return 'D';
    case Key::Up:
        return VK_UP;
    case Key::Down:
        return VK_DOWN;
    case Key::Left:
        return VK_LEFT;
    case Key::Right:
        return VK_RIGHT;
    }
    return 0;
}

} // namespace

bool PlatformReadCursorPosition(CursorPosition* position) {
    POINT cursor;
    if (GetCursorPos(&cursor) == 0) {
        return false;
    }
    *position = CursorPosition{cursor.x, cursor.y};
    return true;
}

void PlatformMoveCursor(int x, int y) {
    SetCursorPos(x, y);
}

void PlatformShowCursor(bool visible) {
    ShowCursor(visible ? TRUE : FALSE);
}

// Bit 0x80 of the key state is set while the key is down.
bool PlatformIsKeyHeld(Key key) {
    return (GetKeyState(VirtualKeyOf(key)) & 0x80) != 0;
}
