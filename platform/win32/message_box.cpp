#include "platform/message_box.h"

#include <windows.h>

#include <cstdio>

void PlatformShowErrorBox(const char* text) {
    if (MessageBoxA(nullptr, text, "Error", MB_OK) == 0) {
        std::fprintf(stderr, "Error: %s\n", text);
    }
}
