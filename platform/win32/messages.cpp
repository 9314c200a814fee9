#include "platform/backend.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/win32_window.h"

#include <deque>

namespace {

// The window's messages that the window procedure made from the system's, in order, until
// BackendTakeMessage hands them on to the shared dispatch.
std::deque<WindowMessage>& Translated() {
    static std::deque<WindowMessage> messages;
    return messages;
}

void Leave(HWND handle, MessageKind kind, int width = 0, int height = 0) {
    Translated().push_back(WindowMessage{WindowOfHandle(handle), kind, width, height, 0});
}

// A press of one of the keys that act once; bit 30 of the long parameter marks a held-down
// repeat, which is passed over.
bool LeaveKeyPress(HWND handle, WPARAM virtualKey, LPARAM lParam) {
    PressedKey key = PressedKeyOf(virtualKey);
    if (key == PressedKey::None) {
        return false;
    }
    if ((lParam & (1L << 30)) == 0) {
        WindowMessage message{WindowOfHandle(handle), MessageKind::KeyPress, 0, 0, 0};
        message.key = key;
        Translated().push_back(message);
    }
    return true;
}

// Whole notches only: a wheel that reports finer steps adds up to a notch first.
void LeaveWheel(HWND handle, WPARAM wParam) {
    static int pending = 0;
    pending += GET_WHEEL_DELTA_WPARAM(wParam);
    int steps = pending / WHEEL_DELTA;
    pending -= steps * WHEEL_DELTA;
    if (steps != 0) {
        WindowMessage message{WindowOfHandle(handle), MessageKind::Wheel, 0, 0, 0};
        message.wheelSteps = steps;
        Translated().push_back(message);
    }
}

} // namespace

// Painting only validates the window: every frame draws the whole of it. Closing only asks
// the program to quit, so the default handling, which would destroy the window, is not called.
// Alt+F4 reaches here as WM_CLOSE through the default handling of the system keys.
LRESULT CALLBACK TranslateWindowMessage(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        Leave(handle, MessageKind::Size, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(handle, &paint);
        EndPaint(handle, &paint);
        Leave(handle, MessageKind::Paint);
        return 0;
    }
    case WM_CLOSE:
        Leave(handle, MessageKind::Close);
        return 0;
    case WM_KEYDOWN:
        if (LeaveKeyPress(handle, wParam, lParam)) {
            return 0;
        }
        break;
    case WM_MOUSEWHEEL:
        LeaveWheel(handle, wParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        Leave(handle, MessageKind::Clicked);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(handle, message, wParam, lParam);
}

// The system's queue is drained through TranslateMessage and DispatchMessageA until the window
// procedure has left a message of the window's; the program never posts WM_QUIT to it, since
// the quit request belongs to the shared part.
bool BackendTakeMessage(WindowMessage* message) {
    MSG system;
    while (Translated().empty() && PeekMessageA(&system, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&system);
        DispatchMessageA(&system);
    }
    if (Translated().empty()) {
        return false;
    }
    *message = Translated().front();
    Translated().pop_front();
    return true;
}

// MWMO_INPUTAVAILABLE ends the wait for input already in the queue too, which a PeekMessage
// has seen but not removed.
void BackendWaitForMessage(std::uint32_t milliseconds) {
    if (Translated().empty()) {
        MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

const char* BackendClassNameOf(const PlatformWindow* window) {
    return window->className.c_str();
}

// The program's icon (the standard application icon in a program without it, such as a test's)
// and the arrow cursor, the system window colour behind, no menu.
void BackendRegisterWindowClass(const char* className) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = TranslateWindowMessage;
    windowClass.hInstance = ProgramInstance();
    windowClass.hIcon = LoadIconA(ProgramInstance(), MAKEINTRESOURCEA(VELTRA_ICON_RESOURCE));
    if (windowClass.hIcon == nullptr) {
        windowClass.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
    }
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = className;
    RegisterClassA(&windowClass);
}

void BackendUnregisterWindowClass(const char* className) {
    UnregisterClassA(className, ProgramInstance());
}

// The real backend keeps no record of what the program did.
void BackendNoteDispatch(const WindowMessage&) {}

void BackendNoteQuitRequest(int) {}
