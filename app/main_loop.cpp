#include "app/main_loop.h"

#include "app/app_context.h"
#include "app/frame.h"
#include "app/ground_clearance.h"
#include "app/main_window.h"
#include "app/orbit_view.h"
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
        // The cursor is held at the centre of the client area as it is now, which a resize of
        // the window changes.
        int width = appContext.clientRect.right;
        int height = appContext.clientRect.bottom;
        bool looking = appContext.mouseHold.LooksThisFrame(
            appContext.window, appContext.fullScreen, PlatformHasKeyboardFocus(appContext.window),
            width, height);
        if (appContext.runTimeView.orbiting) {
            UpdateOrbit(looking);
        } else {
            appContext.camera.UpdateFromInput(appContext.window, looking);
        }
        KeepAboveGround(appContext.camera, terrain, appContext.settings.groundClearance,
                        appContext.verticalScale.Factor(), appContext.runTimeView.orbiting);
        DrawFrame();
    }
    ShutDown();
    return message.exitCode;
}
