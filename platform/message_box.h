#pragma once

// A modal error box with no owner window, the caption "Error" and one OK button. Returns when
// the user has dismissed it: true, or at once false where no box can be shown (no display).
bool PlatformShowErrorBox(const char* text);
