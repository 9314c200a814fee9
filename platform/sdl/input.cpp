/*
 * Serves pointer and held-key requests through SDL, with the pointer in desktop coordinates rather
 * than a window's. Of these calls, the pointer read alone starts video first. Key state is as
 * fresh as the last event pumping, which BackendTakeMessage does by polling.
 */
#include "platform/input.h"

#include "platform/sdl/sdl_video.h"

namespace {

// Keys are asked for by the character they type in the user's layout, like a virtual-key code.
SDL_Keycode KeycodeOf(Key key) {
    switch (key) {
    case Key::W:
        return SDLK_w;
    case Key::A:
        return SDLK_a;
    case Key::S:
        return SDLK_s;
    case Key::D:
        return SDLK_d;
    case Key::Up:
        return SDLK_UP;
    case Key::Down:
        return SDLK_DOWN;
    case Key::Left:
        return SDLK_LEFT;
    case Key::Right:
        return SDLK_RIGHT;
    case Key::E:
        return SDLK_e;
    case Key::Q:
        return SDLK_q;
    case Key::Space:
        return SDLK_SPACE;
    case Key::C:
        return SDLK_c;
    }
    return SDLK_UNKNOWN;
}

} // namespace

bool PlatformReadCursorPosition(CursorPosition* position) {
    if (!StartVideo()) {
        return false;
    }
    SDL_GetGlobalMouseState(&position->x, &position->y);
    return true;
}

void PlatformMoveCursor(int x, int y) {
    SDL_WarpMouseGlobal(x, y);
}

void PlatformShowCursor(bool visible) {
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

bool PlatformIsKeyHeld(Key key) {
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    // The state array is indexed by physical scancode, so the layout's keycode is mapped back
    // first; a key the layout lacks gives scancode 0.
    return state[SDL_GetScancodeFromKey(KeycodeOf(key))] != 0;
}
