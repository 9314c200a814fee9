/*
 * Ties the program's keys to SDL keycodes through two tables, one for keys polled while they are
 * down, the other for keys that act once when a press event arrives.
 */
#include "platform/input.h"
#include "platform/key_table.h"
#include "platform/sdl/sdl_video.h"

namespace {

// Keys are asked for by the character they type in the user's layout, like a virtual-key code.
constexpr KeyRow<Key, SDL_Keycode> kHeldKeys[] = {
    {Key::W, SDLK_w},   {Key::A, SDLK_a},       {Key::S, SDLK_s},         {Key::D, SDLK_d},
    {Key::Up, SDLK_UP}, {Key::Down, SDLK_DOWN}, {Key::Left, SDLK_LEFT},   {Key::Right, SDLK_RIGHT},
    {Key::E, SDLK_e},   {Key::Q, SDLK_q},       {Key::Space, SDLK_SPACE}, {Key::C, SDLK_c},
};

constexpr KeyRow<PressedKey, SDL_Keycode> kPressedKeys[] = {
    {PressedKey::F1, SDLK_F1},         {PressedKey::F2, SDLK_F2},
    {PressedKey::F3, SDLK_F3},         {PressedKey::F12, SDLK_F12},
    {PressedKey::PageUp, SDLK_PAGEUP}, {PressedKey::PageDown, SDLK_PAGEDOWN},
    {PressedKey::Escape, SDLK_ESCAPE}, {PressedKey::Home, SDLK_HOME},
    {PressedKey::R, SDLK_r},           {PressedKey::F, SDLK_f},
    {PressedKey::O, SDLK_o},
};

} // namespace

// PressedKey::None stands for a keycode without a row, and TranslateKeyPress drops such a press.
PressedKey PressedKeyOf(SDL_Keycode keycode) {
    return KeyOfCode(kPressedKeys, keycode, PressedKey::None);
}

bool PlatformIsKeyHeld(Key key) {
    const KeyRow<Key, SDL_Keycode>* row = RowOfKey(kHeldKeys, key);
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    // SDL indexes the state array by scancode, so the keycode is first converted under the current
    // layout. The null test must come first, since a key without a row has no code to convert.
    return row != nullptr && state[SDL_GetScancodeFromKey(row->code)] != 0;
}

bool PlatformMapsKey(Key key) {
    return TableMapsKey(kHeldKeys, key);
}

bool PlatformMapsKey(PressedKey key) {
    return TableMapsKey(kPressedKeys, key);
}
