#include "platform/input.h"
#include "platform/key_table.h"
#include "platform/win32/win32_window.h"

namespace {

// The letters' virtual-key codes are their capitals.
constexpr KeyRow<Key, WPARAM> kHeldKeys[] = {
    {Key::W, 'W'},    {Key::A, 'A'},        {Key::S, 'S'},          {Key::D, 'D'},
    {Key::Up, VK_UP}, {Key::Down, VK_DOWN}, {Key::Left, VK_LEFT},   {Key::Right, VK_RIGHT},
    {Key::E, 'E'},    {Key::Q, 'Q'},        {Key::Space, VK_SPACE}, {Key::C, 'C'},
};

constexpr KeyRow<PressedKey, WPARAM> kPressedKeys[] = {
    {PressedKey::F1, VK_F1},
    {PressedKey::F2, VK_F2},
    {PressedKey::F3, VK_F3},
    {PressedKey::F12, VK_F12},
    {PressedKey::PageUp, VK_PRIOR},
    {PressedKey::PageDown, VK_NEXT},
    {PressedKey::Escape, VK_ESCAPE},
    {PressedKey::Home, VK_HOME},
    {PressedKey::R, 'R'},
    {PressedKey::F, 'F'},
    {PressedKey::O, 'O'},
};

} // namespace

PressedKey PressedKeyOf(WPARAM virtualKey) {
    return KeyOfCode(kPressedKeys, virtualKey, PressedKey::None);
}

// Bit 0x80 of the key state is set while the key is down.
bool PlatformIsKeyHeld(Key key) {
    const KeyRow<Key, WPARAM>* row = RowOfKey(kHeldKeys, key);
    return row != nullptr && (GetKeyState(static_cast<int>(row->code)) & 0x80) != 0;
}

bool PlatformMapsKey(Key key) {
    return TableMapsKey(kHeldKeys, key);
}

bool PlatformMapsKey(PressedKey key) {
    return TableMapsKey(kPressedKeys, key);
}
