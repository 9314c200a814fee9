#include "platform/backend.h"
#include "platform/clock.h"
#include "platform/gl.h"
#include "platform/gl_context.h"
#include "platform/messages.h"
#include "platform/sdl/sdl_video.h"
#include "platform/window.h"
#include "tests/platform/backend_checks.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Written by CountingProcedure and read by the dispatch test, which zeroes the count first.
int handledMessages = 0;
MessageKind lastKind = MessageKind::Quit;

// Returns 7 so that its answer can be told from the 0 that a dispatch without a procedure gives.
int CountingProcedure(PlatformWindow*, const WindowMessage& message) {
    handledMessages++;
    lastKind = message.kind;
    return 7;
}

const WindowRequest kRequest{"SdlBackendTest", "SdlBackendTest", 160, 120, false, {24, 24, true}};

// A quit request stays posted, so that the queue is never empty again: each test starts with
// none, whichever ran before it.
class SdlBackend : public testing::Test {
protected:
    void SetUp() override { PlatformForgetQuitRequest(); }
};

TEST_F(SdlBackend, OpensAWindowWithARealRenderingContextWhenOffscreenIsAskedFor) {
    PlatformWindow* window = PlatformOpenWindow(kRequest, nullptr);
    ASSERT_NE(window, nullptr);
    ExpectRequestedClientAreaAndPixelFormat(window, kRequest);
    // The window was opened for {24, 24, true}; a request for {16, 16, true} must find no format,
    // which is 0.
    EXPECT_EQ(PlatformChoosePixelFormat(window, PixelFormatRequest{16, 16, true}), 0);

    PlatformGLContext* context = PlatformCreateGLContext(window);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(PlatformMakeGLContextCurrent(window, context));
    GLint depthBits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depthBits);
    // A driver may give more depth bits than were asked for, so only the lower bound is checked.
    EXPECT_GE(depthBits, 24);
    ExpectCompatibilityContextWithBufferObjects();
    // The context is released before it is deleted, so that no deleted context stays current.
    EXPECT_TRUE(PlatformMakeGLContextCurrent(nullptr, nullptr));
    PlatformDeleteGLContext(context);
}

TEST_F(SdlBackend, DispatchesToTheProcedureOfTheWindowsClass) {
    PlatformRegisterWindowClass(kRequest.className, CountingProcedure);
    PlatformWindow* window = PlatformOpenWindow(kRequest, nullptr);
    ASSERT_NE(window, nullptr);
    // Zeroed only after the window is open, so that anything handled during the opening is not
    // counted.
    handledMessages = 0;
    EXPECT_EQ(PlatformDispatchMessage(WindowMessage{window, MessageKind::Paint, 0, 0, 0}), 7);
    EXPECT_EQ(handledMessages, 1);
    EXPECT_EQ(lastKind, MessageKind::Paint);
    PlatformUnregisterWindowClass(kRequest.className);
    // The window is still open, but its class has no procedure now: the dispatch gives 0 and the
    // count stays at 1.
    EXPECT_EQ(PlatformDispatchMessage(WindowMessage{window, MessageKind::Paint, 0, 0, 0}), 0);
    EXPECT_EQ(handledMessages, 1);
}

TEST_F(SdlBackend, AQuitRequestKeepsTheQueueFromEverBeingEmpty) {
    ASSERT_NE(PlatformOpenWindow(kRequest, nullptr), nullptr);
    WindowMessage message{};
    // Empties the queue of what the opening left. A Quit here would come back on every look and
    // the loop would not end, hence the ASSERT inside it.
    while (PlatformPeekMessage(&message)) {
        ASSERT_NE(message.kind, MessageKind::Quit);
    }
    PlatformPostQuitRequest(0);
    for (int look = 0; look < 3; ++look) {
        ASSERT_TRUE(PlatformPeekMessage(&message));
        EXPECT_EQ(message.kind, MessageKind::Quit);
        EXPECT_EQ(message.exitCode, 0);
    }
}

// A key going down in `window`, as SDL reports it: with the window's id, since earlier tests'
// windows stay open and an event of no window goes to the first of them.
void PushKey(PlatformWindow* window, SDL_Keycode key, int repeat) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = SDL_GetWindowID(window->window);
    event.key.keysym.sym = key;
    event.key.repeat = static_cast<Uint8>(repeat);
    SDL_PushEvent(&event);
}

// Queues a wheel turn of `y` steps. With `flipped`, SDL reports the opposite sign, so the message
// must turn it back: 1 flipped arrives as -1.
void PushWheel(PlatformWindow* window, int y, bool flipped) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.windowID = SDL_GetWindowID(window->window);
    event.wheel.y = y;
    event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

TEST_F(SdlBackend, EveryKeyIsMapped) {
    ExpectEveryKeyMapped();
}

TEST_F(SdlBackend, KeyPressesAndWheelTurnsBecomeMessagesOncePerPress) {
    PlatformWindow* window = PlatformOpenWindow(kRequest, nullptr);
    ASSERT_NE(window, nullptr);
    WindowMessage message{};
    while (PlatformPeekMessage(&message)) {
    }
    PushKey(window, SDLK_F2, 0);
    PushKey(window, SDLK_F2, 1); // held down: a repeat is no new press
    PushKey(window, SDLK_PAGEUP, 0);
    PushKey(window, SDLK_x, 0); // acts only while held, read as key state
    PushKey(window, SDLK_PAGEDOWN, 0);
    PushKey(window, SDLK_F1, 0);
    PushKey(window, SDLK_F3, 0);
    PushKey(window, SDLK_F12, 0);
    PushKey(window, SDLK_F12, 1);
    PushKey(window, SDLK_HOME, 0);
    PushKey(window, SDLK_r, 0);
    PushKey(window, SDLK_r, 1);
    PushKey(window, SDLK_f, 0);
    PushKey(window, SDLK_o, 0);
    PushWheel(window, 2, false);
    PushWheel(window, 1, true);
    PushWheel(window, 0, false);
    std::vector<std::string> seen;
    while (PlatformPeekMessage(&message)) {
        EXPECT_EQ(message.window, window);
        if (message.kind == MessageKind::KeyPress) {
            seen.push_back("key " + std::to_string(static_cast<int>(message.key)));
        } else if (message.kind == MessageKind::Wheel) {
            seen.push_back("wheel " + std::to_string(message.wheelSteps));
        }
    }
    const std::vector<std::string> expected = {
        "key " + std::to_string(static_cast<int>(PressedKey::F2)),
        "key " + std::to_string(static_cast<int>(PressedKey::PageUp)),
        "key " + std::to_string(static_cast<int>(PressedKey::PageDown)),
        "key " + std::to_string(static_cast<int>(PressedKey::F1)),
        "key " + std::to_string(static_cast<int>(PressedKey::F3)),
        "key " + std::to_string(static_cast<int>(PressedKey::F12)),
        "key " + std::to_string(static_cast<int>(PressedKey::Home)),
        "key " + std::to_string(static_cast<int>(PressedKey::R)),
        "key " + std::to_string(static_cast<int>(PressedKey::F)),
        "key " + std::to_string(static_cast<int>(PressedKey::O)),
        "wheel 2",
        "wheel -1"};
    EXPECT_EQ(seen, expected);
}

TEST_F(SdlBackend, MillisecondClockCountsRealTime) {
    std::uint32_t before = PlatformReadMillisecondClock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 it gives
    // 32.
    std::uint32_t elapsed = PlatformReadMillisecondClock() - before;
    EXPECT_GE(elapsed, 30u);
    // The upper bound leaves room for a busy machine but still catches a wrong unit: 30 ms counted
    // in microseconds would be 30000.
    EXPECT_LT(elapsed, 2000u);
}

} // namespace
