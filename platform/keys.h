#pragma once

// Every key the program reads, once. The keys are named by what the user presses, not by a
// code: each backend maps them from its own key codes through one table of its own
// (sdl/keys.cpp, win32/keys.cpp, scripted/keys.cpp), and a key with no row in a backend's
// table would silently be no key there, so the platform tests check that every key below has a
// row in each (tests/platform/backend_checks.h).

// Read as held, once a frame (input.h): W/A/S/D and the arrows fly, E/Space rise, Q/C sink.
// `Count` ends the list and is no key.
enum class Key { W, A, S, D, Up, Down, Left, Right, E, Q, Space, C, Count };

// Act once per press, as a KeyPress message (window.h): F1 the keys panel, F2 the renderer, F3
// the position line, F12 a screenshot, PageUp and PageDown the speed, Escape frees the cursor,
// Home the start view; R and F raise and lower the vertical exaggeration, O switches between
// flying and orbiting. `None` is the key of every other message and `Count` ends the list;
// neither is a key.
enum class PressedKey { None, F1, F2, F3, F12, PageUp, PageDown, Escape, Home, R, F, O, Count };

// Whether the backend's key table has a row for the key, and the row's code reads back as that
// key (no earlier row holds the same code). Defined by each backend in its key table's file.
bool PlatformMapsKey(Key key);
bool PlatformMapsKey(PressedKey key);
