#include "app/main_window.h"

#include "app/app_context.h"
#include "app/error_box.h"
#include "app/rendering_context.h"
#include "app/run_time_keys.h"
#include "media/diagnostics.h"
#include "media/escaped_text.h"
#include "platform/display_mode.h"
#include "platform/end_request.h"
#include "platform/input.h"
#include "platform/messages.h"

#include <string>

PlatformWindow* OpenMainWindow(const char* title, int width, int height, bool fullScreen) {
    PlatformRegisterWindowClass(kWindowTitle, HandleWindowMessage);
    if (fullScreen) {
        SwitchDisplayMode();
        PlatformShowCursor(false);
    }
    WindowRequest request{kWindowTitle, title,      width,
                          height,       fullScreen, MakePixelFormatRequest(appContext.colourBits)};
    std::string why;
    PlatformWindow* window = PlatformOpenWindow(request, &why);
    if (window == nullptr) {
        // The system's account may quote outside text (a display's name).
        WriteDiagnostic("the window cannot be made: %s", EscapedText(why).c_str());
        return nullptr;
    }
    int madeWidth = 0;
    int madeHeight = 0;
    PlatformReadClientSize(window, &madeWidth, &madeHeight);
    if (!fullScreen && (madeWidth < width || madeHeight < height)) {
        WriteDiagnostic("a window of %d x %d pixels does not fit on the screen; it is made %d x %d",
                        width, height, madeWidth, madeHeight);
    }
    return window;
}

void SwitchDisplayMode() {
    DisplayMode mode;
    if (!PlatformReadDesktopDisplayMode(&mode)) {
        ShowErrorBox("Could Not Enum Display Settings");
        return;
    }
    mode.width = appContext.windowWidth;
    mode.height = appContext.windowHeight;
    if (!PlatformChangeDisplayMode(mode)) {
        // Named by the colour bits that options.txt asks for, not by the desktop's depth, which
        // each system counts its own way (32 bits on Windows for a 24-bit display).
        WriteDiagnostic("the display has no mode of %d x %d pixels at %d bits for full screen; the "
                        "viewer ends",
                        mode.width, mode.height, appContext.colourBits);
        ShowErrorBox("Display Mode Not Compatible");
        PlatformPostQuitRequest(kStartUpFailedExitCode);
    }
}

// Closing the window only asks the loop to quit; the window itself goes at process exit.
int HandleWindowMessage(PlatformWindow* window, const WindowMessage& message) {
    switch (message.kind) {
    case MessageKind::Size:
        if (!appContext.fullScreen) {
            ConfigureProjection(message.width, message.height, appContext.viewDepth);
            int width = 0;
            int height = 0;
            PlatformReadClientSize(window, &width, &height);
            appContext.clientRect = ClientRect{0, 0, width, height};
        }
        return 0;
    case MessageKind::Close:
        PlatformPostQuitRequest(0);
        return 0;
    case MessageKind::KeyPress:
        HandleKeyPress(message.key);
        return 0;
    case MessageKind::Wheel:
        HandleWheel(message.wheelSteps);
        return 0;
    case MessageKind::Clicked:
        appContext.mouseHold.Retake();
        return 0;
    case MessageKind::Paint:
    case MessageKind::Quit:
        return 0;
    }
    return 0;
}

namespace {

void RestoreTheDesktop() {
    if (appContext.fullScreen) {
        PlatformRestoreDisplayMode();
        PlatformShowCursor(true);
    }
}

} // namespace

void ShutDown() {
    // Asked to end, the program has a deadline (end_request.h), and letting the context go
    // waits for the drawing it was given, which can outlast it: the desktop's display mode and
    // cursor come back first.
    bool endAsked = PlatformIsEndAsked();
    if (endAsked) {
        RestoreTheDesktop();
    }
    if (appContext.renderingContext != nullptr) {
        // The font's texture is given back while its context is still current; at process exit
        // there is no context left to delete it in.
        appContext.font.ReleaseTexture();
        PlatformMakeGLContextCurrent(nullptr, nullptr);
        PlatformDeleteGLContext(appContext.renderingContext);
    }
    if (!endAsked) {
        RestoreTheDesktop();
    }
    PlatformUnregisterWindowClass(kWindowTitle);
}
