/*
 * Blocks until the ownerless error box is dismissed; false means it failed.
 */
#include "platform/message_box.h"

#include <windows.h>

bool PlatformShowErrorBox(const char* text) {
    return MessageBoxA(nullptr, text, "Error", MB_OK) != 0;
}
