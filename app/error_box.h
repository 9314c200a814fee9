#pragma once

// A start-up failure's box: modal, no owner window, the caption "Error", the text and one OK
// button (platform/message_box.h). Where no box can be shown, as with no display, the text
// becomes the diagnostics line "Error: <text>" (diagnostics.h) instead, so that it is not lost.
void ShowErrorBox(const char* text);
