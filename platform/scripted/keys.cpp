#include "platform/key_table.h"
#include "platform/scripted/platform_script.h"

#include <algorithm>
#include <string_view>

namespace {

// The scripted backend's codes are the keys' names, as its record of dispatched messages
// writes them.
constexpr KeyRow<Key, std::string_view> kHeldKeys[] = {
    {Key::W, "W"},   {Key::A, "A"},       {Key::S, "S"},         {Key::D, "D"},
    {Key::Up, "Up"}, {Key::Down, "Down"}, {Key::Left, "Left"},   {Key::Right, "Right"},
    {Key::E, "E"},   {Key::Q, "Q"},       {Key::Space, "Space"}, {Key::C, "C"},
};

constexpr KeyRow<PressedKey, std::string_view> kPressedKeys[] = {
    {PressedKey::F1, "F1"},         {PressedKey::F2, "F2"},
    {PressedKey::F3, "F3"},         {PressedKey::F12, "F12"},
    {PressedKey::PageUp, "PageUp"}, {PressedKey::PageDown, "PageDown"},
    {PressedKey::Escape, "Escape"}, {PressedKey::Home, "Home"},
    {PressedKey::R, "R"},           {PressedKey::F, "F"},
    {PressedKey::O, "O"},
};

} // namespace

std::string_view NameOfPressedKey(PressedKey key) {
    const KeyRow<PressedKey, std::string_view>* row = RowOfKey(kPressedKeys, key);
    return row != nullptr ? row->code : "?";
}

// A key the table does not name is never held, as on the real backends.
bool PlatformIsKeyHeld(Key key) {
    const auto& held = Script().heldKeys;
    return RowOfKey(kHeldKeys, key) != nullptr &&
           std::find(held.begin(), held.end(), key) != held.end();
}

bool PlatformMapsKey(Key key) {
    return TableMapsKey(kHeldKeys, key);
}

bool PlatformMapsKey(PressedKey key) {
    return TableMapsKey(kPressedKeys, key);
}
