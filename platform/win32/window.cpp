#include "platform/win32/win32_window.h"

#include <algorithm>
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

// A windowed window's client area no larger than fits, frame and all, on the work area of the
// screen (the screen less the task bar); CreateWindowExA would otherwise cut its outer size to
// the screen, leaving a client area of no size anybody asked for.
SIZE FittedClientArea(int width, int height, DWORD style) {
    RECT workArea{};
    if (SystemParametersInfoA(SPI_GETWORKAREA, 0, &workArea, 0) == 0) {
        return SIZE{width, height};
    }
    SIZE frame = OuterSize(0, 0, style);
    LONG roomWidth = workArea.right - workArea.left - frame.cx;
    LONG roomHeight = workArea.bottom - workArea.top - frame.cy;
    return SIZE{std::min<LONG>(width, std::max<LONG>(roomWidth, 1)),
                std::min<LONG>(height, std::max<LONG>(roomHeight, 1))};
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
// corner; a windowed one has that client area, with its frame and caption around it, as far as
// it fits on the work area.
PlatformWindow* PlatformOpenWindow(const WindowRequest& request, std::string* why) {
    DWORD style = request.fullScreen ? kFullScreenStyle : kWindowedStyle;
    SIZE client = request.fullScreen
                      ? SIZE{request.clientWidth, request.clientHeight}
                      : FittedClientArea(request.clientWidth, request.clientHeight, style);
    SIZE outer = OuterSize(client.cx, client.cy, style);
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

void PlatformSetWindowTitle(PlatformWindow* window, const char* title) {
    SetWindowTextA(window->handle, title);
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

bool PlatformIsMinimised(PlatformWindow* window) {
    return window != nullptr && IsIconic(window->handle) != 0;
}
