/*
 * Reports cursor and keys from the script and logs the cursor calls. A move is applied as well as
 * logged, so the next read returns it unless the script makes the cursor unreadable.
 */
#include "platform/input.h"

#include "platform/scripted/platform_script.h"

#include <algorithm>

bool PlatformReadCursorPosition(CursorPosition* position) {
    if (!Script().cursorReadable) {
        return false;
    }
    *position = Script().cursor;
    return true;
}

// The cursor goes where it is put, as a real one does.
void PlatformMoveCursor(int x, int y) {
    Script().cursorMoves.push_back({x, y});
    Script().cursor = {x, y};
}

void PlatformShowCursor(bool visible) {
    Script().cursorVisibility.push_back(visible);
}

bool PlatformIsKeyHeld(Key key) {
    const auto& held = Script().heldKeys;
    return std::find(held.begin(), held.end(), key) != held.end();
}
