#include "platform/win32/win32_window.h"

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFullScreenStyle = WS_POPUP | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
constexpr DWORD kWindowedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

HINSTANCE programInstance = nullptr;

std::vector<std::unique_ptr<PlatformWindow>>& OpenWindows() {
    static std::vector<std::unique_ptr<PlatformWindow>> windows;
    return windows;
}

// The outer size whose client area is width x height for the style; a popup has no frame.
SIZE OuterSize(int width, int height, DWORD style) {
    RECT rectangle{0, 0, width, height};
    AdjustWindowRect(&rectangle, style, FALSE);
    return SIZE{rectangle.right - rectangle.left, rectangle.bottom - rectangle.top};
}

std::string NoWindowReason() {
    return "the system refused it (error " +
           std::to_string(static_cast<unsigned long>(GetLastError())) + ")";
}

} // namespace

HINSTANCE ProgramInstance() {
    return programInstance != nullptr ? programInstance : GetModuleHandleA(nullptr);
}

void KeepProgramInstance(HINSTANCE instance) {
    programInstance = instance;
}

PlatformWindow* AddOpenWindow(const char* className) {
    OpenWindows().push_back(
        std::make_unique<PlatformWindow>(PlatformWindow{className, nullptr, nullptr}));
    return OpenWindows().back().get();
}

// A window whose handle is not known yet is the one being made: CreateWindowExA sends it
// messages before it returns the handle.
PlatformWindow* WindowOfHandle(HWND handle) {
    for (const auto& window : OpenWindows()) {
        if (window->handle == handle) {
            return window.get();
        }
    }
    for (const auto& window : OpenWindows()) {
        if (window->handle == nullptr) {
            window->handle = handle;
            return window.get();
        }
    }
    return nullptr;
}

PlatformWindow* FirstOpenWindow() {
    return OpenWindows().empty() ? nullptr : OpenWindows().front().get();
}

// A full-screen window covers the display mode's width x height from the screen's top-left
// corner; a windowed one has that client area, with its frame and caption around it.
PlatformWindow* PlatformOpenWindow(const WindowRequest& request, std::string* why) {
    DWORD style = request.fullScreen ? kFullScreenStyle : kWindowedStyle;
    SIZE outer = OuterSize(request.clientWidth, request.clientHeight, style);
    PlatformWindow* window = AddOpenWindow(request.className);
    HWND handle = CreateWindowExA(0, request.className, request.title, style, 0, 0, outer.cx,
                                  outer.cy, nullptr, nullptr, ProgramInstance(), nullptr);
    if (handle == nullptr) {
        if (why != nullptr) {
            *why = NoWindowReason();
        }
        OpenWindows().pop_back();
        return nullptr;
    }
    window->handle = handle;
    window->deviceContext = GetDC(handle);
    ShowWindow(handle, SW_SHOWNORMAL);
    UpdateWindow(handle);
    SetFocus(handle);
    return window;
}

void PlatformReadClientSize(PlatformWindow* window, int* width, int* height) {
    RECT client{};
    GetClientRect(window->handle, &client);
    *width = client.right;
    *height = client.bottom;
}

bool PlatformHasKeyboardFocus(PlatformWindow* window) {
    return window != nullptr && GetFocus() == window->handle;
}
