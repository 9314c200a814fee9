#pragma once

// A modal error box with no owner window, the caption "Error" and one OK button. Returns when
// the user has dismissed it. Where no box can be shown, the text goes to standard error.
void PlatformShowErrorBox(const char* text);
