#pragma once

struct PlatformWindow;

// A modal error box with the caption "Error" and one OK button, owned by `owner` when it is not
// null (the main window, once it is open), so that the box stays in front of it and a click on
// the window does not hide the box behind it. Returns when the user has dismissed it: true, or
// at once false where no box can be shown (no display).
bool PlatformShowErrorBox(const char* text, PlatformWindow* owner);
