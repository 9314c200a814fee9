#include "platform/clock.h"
#include "platform/end_request.h"
#include "platform/sdl/sdl_video.h"

#include <cstdint>

namespace {

// The window's close waits in the system's queue until SDL reads it; a long frame reads the
// queue this often, so that looking costs nothing beside the drawing.
constexpr std::uint32_t kCloseLookIntervalMs = 100;
std::uint32_t lastLook = 0;

bool IsCloseInTheQueue() {
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) {
        return true;
    }
    SDL_Event events[32];
    int count = SDL_PeepEvents(events, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int e = 0; e < count; ++e) {
        if (events[e].window.event == SDL_WINDOWEVENT_CLOSE) {
            return true;
        }
    }
    return false;
}

// Whether SDL has a close of the window or a quit waiting, left in its queue for the message
// loop, which ends the program on it: once seen, the rest of the frame draws no terrain.
bool IsCloseWaiting() {
    static bool seen = false;
    std::uint32_t now = PlatformReadMillisecondClock();
    if (seen || now - lastLook < kCloseLookIntervalMs) {
        return seen;
    }
    lastLook = now;
    seen = IsCloseInTheQueue();
    if (seen) {
        PlatformStartEndDeadline();
    }
    return seen;
}

} // namespace

void WatchEndRequests() {
    PlatformWatchEndingSignals();
    PlatformSetCloseLook(IsCloseWaiting);
}

void NoteMessagesRead() {
    lastLook = PlatformReadMillisecondClock();
}
