#include "platform/gl_context.h"
#include "platform/input.h"
#include "platform/messages.h"
#include "platform/win32/error_output.h"
#include "platform/window.h"
#include "tests/platform/backend_checks.h"

#include <windows.h>

#include "platform/gl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

// The Win32 backend in-process under Wine: its window, its rendering context, and the system's
// messages and key state as the program's.

namespace {

// What RecordingProcedure saw since DispatchWaiting last cleared it.
std::vector<WindowMessage> handled;

// Only records: a Close is not acted upon here, and the cases after it go on posting to the same
// window.
int RecordingProcedure(PlatformWindow*, const WindowMessage& message) {
    handled.push_back(message);
    return 0;
}

const WindowRequest kRequest{"Win32BackendTest", "Win32BackendTest", 160, 120, false,
                             {24, 24, true}};

// One window for the whole program, as the viewer has; null when no display can show it.
PlatformWindow* TestWindow() {
    // Runs once, on the first call. A failed opening is remembered too, so later tests skip
    // without trying again. The class is registered first, so that the procedure is in place when
    // the window opens.
    static PlatformWindow* window = [] {
        PlatformRegisterWindowClass(kRequest.className, RecordingProcedure);
        return PlatformOpenWindow(kRequest, nullptr);
    }();
    return window;
}

// Finds the system's handle by class and title and ignores its argument, which works because the
// program opens a single window of this class.
HWND HandleOf(PlatformWindow*) {
    return FindWindowA(kRequest.className, kRequest.title);
}

// Dispatches every waiting message, then returns those the procedure saw.
std::vector<WindowMessage> DispatchWaiting() {
    // Messages handled before this call are dropped; the returned copy outlives the next clearing.
    handled.clear();
    WindowMessage message{};
    while (PlatformPeekMessage(&message)) {
        PlatformDispatchMessage(message);
    }
    return handled;
}

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in: in a
// helper it would leave the helper, and the test would run on with a null window.
#define OPEN_TEST_WINDOW(window)                                                                   \
    PlatformWindow* window = TestWindow();                                                         \
    if (window == nullptr) {                                                                       \
        GTEST_SKIP() << "no window can be opened (no display)";                                    \
    }

TEST(Win32Backend, OpensTheDesignedWindowWithARealRenderingContext) {
    OPEN_TEST_WINDOW(window);
    HWND handle = HandleOf(window);
    ASSERT_NE(handle, nullptr);
    DWORD styles = WS_OVERLAPPEDWINDOW | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    // Masked, since the system may set further style bits, such as WS_VISIBLE; the class style
    // below must match exactly.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(handle, GWL_STYLE)) & styles, styles);
    EXPECT_EQ(GetClassLongPtrA(handle, GCL_STYLE), static_cast<ULONG_PTR>(CS_HREDRAW | CS_VREDRAW));
    int format = ExpectRequestedClientAreaAndPixelFormat(window, kRequest);
    ASSERT_NE(format, 0);
    PIXELFORMATDESCRIPTOR chosen{};
    DescribePixelFormat(GetDC(handle), format, sizeof chosen, &chosen);
    EXPECT_NE(chosen.dwFlags & PFD_DOUBLEBUFFER, 0u);
    EXPECT_GE(chosen.cDepthBits, 24);

    PlatformGLContext* context = PlatformCreateGLContext(window);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(PlatformMakeGLContextCurrent(window, context));
    ExpectCompatibilityContextWithBufferObjects();
    // A name that no driver has must give null, so that callers can test for a missing function.
    EXPECT_EQ(PlatformGetGLProcAddress("glNoSuchFunctionVeltra"), nullptr);
    // The swap comes while the context is still current; it is released next and only then
    // deleted.
    PlatformSwapWindowBuffers(window);
    EXPECT_TRUE(PlatformMakeGLContextCurrent(nullptr, nullptr));
    PlatformDeleteGLContext(context);
}

TEST(Win32Backend, TheSystemsMessagesBecomeTheWindowsMessages) {
    OPEN_TEST_WINDOW(window);
    HWND handle = HandleOf(window);
    ASSERT_NE(handle, nullptr);
    DispatchWaiting();
    constexpr LPARAM kRepeat = 1L << 30;
    struct Case {
        const char* what;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::vector<MessageKind> kinds; // what the procedure sees
        PressedKey key;
        int wheelSteps;
    };
    const std::vector<Case> cases = {
        {"close box or Alt+F4", WM_CLOSE, 0, 0, {MessageKind::Close}, PressedKey::None, 0},
        {"F2 pressed", WM_KEYDOWN, VK_F2, 0, {MessageKind::KeyPress}, PressedKey::F2, 0},
        {"F2 held down", WM_KEYDOWN, VK_F2, kRepeat, {}, PressedKey::None, 0},
        {"Page Up", WM_KEYDOWN, VK_PRIOR, 0, {MessageKind::KeyPress}, PressedKey::PageUp, 0},
        {"Page Down", WM_KEYDOWN, VK_NEXT, 0, {MessageKind::KeyPress}, PressedKey::PageDown, 0},
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0, {MessageKind::KeyPress}, PressedKey::Escape, 0},
        {"Home", WM_KEYDOWN, VK_HOME, 0, {MessageKind::KeyPress}, PressedKey::Home, 0},
        {"F1", WM_KEYDOWN, VK_F1, 0, {MessageKind::KeyPress}, PressedKey::F1, 0},
        {"F3", WM_KEYDOWN, VK_F3, 0, {MessageKind::KeyPress}, PressedKey::F3, 0},
        {"F12", WM_KEYDOWN, VK_F12, 0, {MessageKind::KeyPress}, PressedKey::F12, 0},
        {"F12 held down", WM_KEYDOWN, VK_F12, kRepeat, {}, PressedKey::None, 0},
        {"R, taller", WM_KEYDOWN, 'R', 0, {MessageKind::KeyPress}, PressedKey::R, 0},
        {"R held down", WM_KEYDOWN, 'R', kRepeat, {}, PressedKey::None, 0},
        {"F, flatter", WM_KEYDOWN, 'F', 0, {MessageKind::KeyPress}, PressedKey::F, 0},
        {"O, orbit", WM_KEYDOWN, 'O', 0, {MessageKind::KeyPress}, PressedKey::O, 0},
        {"E, read as held", WM_KEYDOWN, 'E', 0, {}, PressedKey::None, 0},
        {"W, a movement key read as held", WM_KEYDOWN, 'W', 0, {}, PressedKey::None, 0},
        {"one wheel notch away",
         WM_MOUSEWHEEL,
         MAKEWPARAM(0, WHEEL_DELTA),
         0,
         {MessageKind::Wheel},
         PressedKey::None,
         1},
        {"two notches toward the user",
         WM_MOUSEWHEEL,
         MAKEWPARAM(0, static_cast<WORD>(-2 * WHEEL_DELTA)),
         0,
         {MessageKind::Wheel},
         PressedKey::None,
         -2},
        {"a click", WM_LBUTTONDOWN, 0, 0, {MessageKind::Clicked}, PressedKey::None, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(PostMessageA(handle, c.message, c.wParam, c.lParam), 0);
        std::vector<MessageKind> kinds;
        std::vector<WindowMessage> seen = DispatchWaiting();
        for (const WindowMessage& message : seen) {
            if (message.kind != MessageKind::Paint) {
                kinds.push_back(message.kind);
                EXPECT_EQ(message.window, window);
                EXPECT_EQ(message.key, c.key);
                EXPECT_EQ(message.wheelSteps, c.wheelSteps);
            }
        }
        EXPECT_EQ(kinds, c.kinds);
    }
    // A new size reaches the procedure as the new client size.
    RECT outer{0, 0, 200, 100};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(handle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    bool sized = false;
    for (const WindowMessage& message : DispatchWaiting()) {
        if (message.kind == MessageKind::Size) {
            sized = true;
            int width = 0;
            int height = 0;
            PlatformReadClientSize(window, &width, &height);
            EXPECT_EQ(message.width, width);
            EXPECT_EQ(message.height, height);
            EXPECT_EQ(width, 200);
        }
    }
    EXPECT_TRUE(sized);
}

TEST(Win32Backend, EveryKeyIsMappedAndTheMovementKeysAreHeldByTheKeyState) {
    ExpectEveryKeyMapped();
    OPEN_TEST_WINDOW(window);
    BYTE keys[256]{};
    keys['W'] = 0x80;
    keys[VK_LEFT] = 0x80;
    ASSERT_NE(SetKeyboardState(keys), 0);
    EXPECT_TRUE(PlatformIsKeyHeld(Key::W));
    EXPECT_TRUE(PlatformIsKeyHeld(Key::Left));
    EXPECT_FALSE(PlatformIsKeyHeld(Key::S));
    EXPECT_FALSE(PlatformIsKeyHeld(Key::Up));
    keys['W'] = 0;
    keys[VK_LEFT] = 0;
    SetKeyboardState(keys);
    EXPECT_FALSE(PlatformIsKeyHeld(Key::W));
}

// The centre of the test window's client area on the screen, where it is now.
POINT ClientCentreOnScreen(HWND handle) {
    RECT client;
    GetClientRect(handle, &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(handle, &centre);
    return centre;
}

// The mouse's motion is read from the centre of the client area, wherever the window stands,
// and the cursor is held there again; after the window moves, at its new centre.
TEST(Win32Backend, TheMouseMotionIsTakenFromTheWindowsCentreWhereverTheWindowIs) {
    OPEN_TEST_WINDOW(window);
    HWND handle = HandleOf(window);
    for (POINT corner : {POINT{40, 30}, POINT{300, 200}}) {
        SetWindowPos(handle, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        DispatchWaiting();
        POINT centre = ClientCentreOnScreen(handle);
        SCOPED_TRACE("centre " + std::to_string(centre.x) + ", " + std::to_string(centre.y));
        PlatformHoldCursor(window);
        POINT cursor{};
        ASSERT_NE(GetCursorPos(&cursor), 0);
        EXPECT_EQ(cursor.x, centre.x);
        EXPECT_EQ(cursor.y, centre.y);

        SetCursorPos(centre.x + 30, centre.y - 20);
        MouseMotion motion{};
        ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
        EXPECT_EQ(motion.x, 30);
        EXPECT_EQ(motion.y, -20);
        ASSERT_NE(GetCursorPos(&cursor), 0);
        EXPECT_EQ(cursor.x, centre.x) << "held at the centre again";
        EXPECT_EQ(cursor.y, centre.y);
        ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
        EXPECT_EQ(motion.x, 0);
        EXPECT_EQ(motion.y, 0);
    }
}

// What OutputDebugStringA gave the debugger: it raises DBG_PRINTEXCEPTION_C with the text,
// which a vectored handler sees before anyone else.
std::mutex debugOutputLock;
// Guarded by debugOutputLock, since the handler may run on another thread than the test that reads
// this.
std::string debugOutput;

// The first value is the text's length with its closing zero, the second its address: "ab" comes
// with 3, and 2 characters are appended. Continuing execution ends the search for other handlers;
// every other exception is passed on.
LONG CALLBACK CollectDebugOutput(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != DBG_PRINTEXCEPTION_C || record.NumberParameters < 2) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    std::lock_guard<std::mutex> hold(debugOutputLock);
    debugOutput.append(reinterpret_cast<const char*>(record.ExceptionInformation[1]),
                       record.ExceptionInformation[0] - 1);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// Looks every 20 ms for up to 5 seconds. On a timeout it returns what has come so far, so that the
// caller's comparison shows the difference.
std::string DebugOutputOnceItHolds(const std::string& wanted) {
    for (int waited = 0; waited < 5000; waited += 20) {
        {
            std::lock_guard<std::mutex> hold(debugOutputLock);
            if (debugOutput.find(wanted) != std::string::npos) {
                break;
            }
        }
        // The inner block has released the lock by now; held through the sleep, it would keep the
        // handler from adding text.
        Sleep(20);
    }
    std::lock_guard<std::mutex> hold(debugOutputLock);
    return debugOutput;
}

// Started from Explorer the program has no standard error; what it writes there then reaches
// the debugger output, a whole line at a time; with one, nothing changes. (Last, since stderr
// stays redirected.)
TEST(Win32Backend, WithoutAStandardErrorItsLinesGoToTheDebuggerOutput) {
    // The 1 puts the handler first in the chain. It is added before any redirection, so no output
    // is missed.
    PVOID handler = AddVectoredExceptionHandler(1, CollectDebugOutput);
    // Standard error still exists here, so the line printed next must not turn up in the exact
    // comparison at the end.
    SendStandardErrorToTheDebuggerWithoutOne();
    std::fprintf(stderr, "with a standard error nothing changes\n");
    // Takes away the process's standard error handle, so that the next call finds none.
    ASSERT_NE(SetStdHandle(STD_ERROR_HANDLE, nullptr), 0);
    SendStandardErrorToTheDebuggerWithoutOne();
    // The second line is split over two writes and must still arrive joined.
    std::fprintf(stderr, "veltra: options file \"options.txt\": is a folder\nveltra: half ");
    std::fprintf(stderr, "a line, then the rest\n");
    std::string output = DebugOutputOnceItHolds("the rest");
    RemoveVectoredExceptionHandler(handler);
    // In the text mode of Windows' files, each line ends with a carriage return and a line feed.
    EXPECT_EQ(output, "veltra: options file \"options.txt\": is a folder\r\n"
                      "veltra: half a line, then the rest\r\n");
}

} // namespace
