#include "platform/message_box.h"

#include "platform/win32/wide_text.h"
#include "platform/win32/win32_window.h"

#include <windows.h>

// A box with an owner window stays above it, and the owner takes no input while the box is
// open, so a click on the window brings the box back rather than hiding it.
bool PlatformShowErrorBox(const char* text, PlatformWindow* owner) {
    HWND ownerHandle = owner != nullptr ? owner->handle : nullptr;
    return MessageBoxW(ownerHandle, WideOf(text).c_str(), L"Error", MB_OK) != 0;
}
