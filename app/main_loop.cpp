#include "app/main_loop.h"

#include "app/app_context.h"
#include "app/frame.h"
#include "app/ground_clearance.h"
#include "app/main_window.h"
#include "app/mouse_hold.h"
#include "platform/messages.h"

int RunMessageLoop() {
    WindowMessage message{};
    for (;;) {
        if (PlatformPeekMessage(&message)) {
            if (message.kind == MessageKind::Quit) {
                break;
            }
            PlatformDispatchMessage(message);
            continue;
        }
        appContext.frameTimer.Tick();
        bool looking = mouseHold.LooksThisFrame(appContext.fullScreen,
                                                PlatformHasKeyboardFocus(appContext.window),
                                                appContext.windowWidth, appContext.windowHeight);
        appContext.camera.UpdateFromInput(appContext.windowWidth, appContext.windowHeight, looking);
        KeepAboveGround(appContext.camera, terrain, appContext.groundClearance);
        DrawFrame();
    }
    ShutDown();
    return message.exitCode;
}
