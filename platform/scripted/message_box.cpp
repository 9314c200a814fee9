#include "platform/message_box.h"

#include "platform/scripted/platform_script.h"

// The scripted user dismisses every box at once.
void PlatformShowErrorBox(const char* text) {
    Script().errorBoxes.push_back(text);
}
