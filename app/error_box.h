#pragma once

#include <string>

// A start-up failure's box: modal, the caption "Error", the text and one OK button
// (platform/message_box.h), owned by the main window once it is open, so that it stays in
// front of it. The designed text is the first line; `cause`, when not empty, follows on a
// second line (which file, and why). Where no box can be shown, as with no display, the text
// becomes the diagnostics line "Error: <text>" (diagnostics.h) instead, so that it is not lost;
// the cause has a line of its own there already.
void ShowErrorBox(const char* text, const std::string& cause = "");
