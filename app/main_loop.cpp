#include "app/main_loop.h"

#include "app/app_context.h"
#include "app/frame.h"
#include "app/ground_clearance.h"
#include "app/height_speed.h"
#include "app/main_window.h"
#include "app/orbit_view.h"
#include "platform/clock.h"
#include "platform/messages.h"

#include <cstdint>
#include <optional>

namespace {

// Minimised, nothing drawn can be seen: the loop waits for the window's messages, looking
// again this often for a request to end that comes as a signal rather than as a message.
constexpr std::uint32_t kMinimisedLookMs = 100;

// Behind another window's focus the picture is seen but not flown: frames start this far
// apart at least, at most 30 a second.
constexpr std::uint32_t kUnfocusedFrameMs = 34;

// How long to wait before the next frame: none while the window has the focus (the clock is
// not even read then, so the focused run stays as it always was).
std::uint32_t WaitBeforeFrame(std::optional<std::uint32_t>* unfocusedFrameAt) {
    if (appContext.window == nullptr || PlatformHasKeyboardFocus(appContext.window)) {
        return 0;
    }
    std::uint32_t now = PlatformReadMillisecondClock();
    if (*unfocusedFrameAt && now - **unfocusedFrameAt < kUnfocusedFrameMs) {
        return kUnfocusedFrameMs - (now - **unfocusedFrameAt);
    }
    *unfocusedFrameAt = now;
    return 0;
}

void RunFrame() {
    appContext.frameTimer.Tick();
    appContext.renderers.rates.NoteFrame(appContext.frameTimer, appContext.renderers.current);
    // The cursor is held at the centre of the client area as it is now, which a resize of
    // the window changes.
    int width = appContext.clientRect.right;
    int height = appContext.clientRect.bottom;
    bool looking = appContext.mouseHold.LooksThisFrame(appContext.window, appContext.fullScreen,
                                                       PlatformHasKeyboardFocus(appContext.window),
                                                       width, height);
    if (appContext.settings.speedFollowsHeight) {
        FollowHeightWithSpeed(appContext.camera, terrain, appContext.speedReferenceHeight,
                              appContext.verticalScale.Factor());
    }
    if (appContext.runTimeView.orbiting) {
        UpdateOrbit(looking);
    } else {
        appContext.camera.UpdateFromInput(appContext.window, looking);
    }
    KeepAboveGround(appContext.camera, terrain, appContext.settings.groundClearance,
                    appContext.verticalScale.Factor(), appContext.runTimeView.orbiting);
    DrawFrame();
}

} // namespace

int RunMessageLoop() {
    WindowMessage message{};
    std::optional<std::uint32_t> unfocusedFrameAt;
    for (;;) {
        if (PlatformPeekMessage(&message)) {
            if (message.kind == MessageKind::Quit) {
                break;
            }
            PlatformDispatchMessage(message);
            continue;
        }
        if (PlatformIsMinimised(appContext.window)) {
            PlatformWaitForMessage(kMinimisedLookMs);
            continue;
        }
        if (std::uint32_t wait = WaitBeforeFrame(&unfocusedFrameAt)) {
            PlatformWaitForMessage(wait);
            continue;
        }
        RunFrame();
    }
    ShutDown();
    return message.exitCode;
}
