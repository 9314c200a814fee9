#include "platform/message_box.h"

#include "platform/scripted/platform_script.h"

// The scripted user dismisses every box at once.
void ShowErrorBox(const char* text) {
    Script().errorBoxes.push_back(text);
}
