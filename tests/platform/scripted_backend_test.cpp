#include "platform/input.h"
#include "platform/messages.h"
#include "platform/scripted/platform_script.h"
#include "platform/window.h"
#include "tests/platform/backend_checks.h"

#include <gtest/gtest.h>

namespace {

const WindowRequest kRequest{"ScriptedBackendTest", "ScriptedBackendTest", 64, 48, false,
                             {24, 24, true}};

int SizeProcedure(PlatformWindow*, const WindowMessage& message) {
    return message.width;
}

// A reset starts the next test from nothing: no window of an earlier test receives its
// messages, and an earlier quit request does not end its loop.
TEST(ScriptedBackend, ResetClosesEveryOpenWindowAndForgetsThePendingQuit) {
    ResetPlatformScript();
    PlatformRegisterWindowClass(kRequest.className, SizeProcedure);
    ASSERT_NE(PlatformOpenWindow(kRequest, nullptr), nullptr);
    ASSERT_NE(PlatformOpenWindow(kRequest, nullptr), nullptr);
    PlatformPostQuitRequest(3);

    ResetPlatformScript();
    EXPECT_EQ(LastOpenedWindow(), nullptr);
    WindowMessage message{};
    EXPECT_FALSE(PlatformPeekMessage(&message));
    Script().waitingMessages = {WindowMessage{nullptr, MessageKind::Size, 10, 20, 0}};
    ASSERT_TRUE(PlatformPeekMessage(&message));
    EXPECT_EQ(message.window, nullptr);
    EXPECT_EQ(PlatformDispatchMessage(message), 0);

    PlatformWindow* window = PlatformOpenWindow(kRequest, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(LastOpenedWindow(), window);
    Script().waitingMessages = {WindowMessage{nullptr, MessageKind::Size, 10, 20, 0}};
    ASSERT_TRUE(PlatformPeekMessage(&message));
    EXPECT_EQ(message.window, window);
    EXPECT_EQ(PlatformDispatchMessage(message), 10);
    PlatformUnregisterWindowClass(kRequest.className);
}

// The shared part delivers a quit request after the waiting messages and on every later look,
// and the scripted backend records the request and each dispatch in order.
TEST(ScriptedBackend, QuitComesAfterTheWaitingMessagesAndIsRecorded) {
    ResetPlatformScript();
    Script().waitingMessages = {WindowMessage{nullptr, MessageKind::Paint, 0, 0, 0}};
    PlatformPostQuitRequest(5);
    WindowMessage message{};
    ASSERT_TRUE(PlatformPeekMessage(&message));
    EXPECT_EQ(message.kind, MessageKind::Paint);
    PlatformDispatchMessage(message);
    for (int look = 0; look < 2; ++look) {
        ASSERT_TRUE(PlatformPeekMessage(&message));
        EXPECT_EQ(message.kind, MessageKind::Quit);
        EXPECT_EQ(message.exitCode, 5);
    }
    EXPECT_EQ(Script().quitRequests, std::vector<int>{5});
    EXPECT_EQ(Script().events, std::vector<std::string>{"dispatch Paint"});
}

// The scripted backend names each key in its record of a key press, through its key table.
TEST(ScriptedBackend, EveryKeyIsMappedAndAKeyPressIsRecordedByItsName) {
    ExpectEveryKeyMapped();
    ResetPlatformScript();
    WindowMessage press{nullptr, MessageKind::KeyPress, 0, 0, 0};
    press.key = PressedKey::PageDown;
    Script().waitingMessages = {press};
    WindowMessage message{};
    ASSERT_TRUE(PlatformPeekMessage(&message));
    PlatformDispatchMessage(message);
    EXPECT_EQ(Script().events, std::vector<std::string>{"dispatch KeyPress PageDown"});
}

// The cursor rests at a point of the window's client area: the motion is its offset from the
// centre of the client size as it is now (half of it, rounded down), and a motion holds the
// cursor at the centre again. An unreadable cursor gives no motion and is left alone.
TEST(ScriptedBackend, TheMouseMotionIsTheCursorsOffsetFromTheWindowsCentre) {
    ResetPlatformScript();
    PlatformWindow* window = PlatformOpenWindow(kRequest, nullptr);
    ASSERT_NE(window, nullptr);
    PlatformHoldCursor(window);
    ASSERT_EQ(Script().cursorMoves.size(), 1u);
    EXPECT_EQ(Script().cursorMoves[0].x, 32);
    EXPECT_EQ(Script().cursorMoves[0].y, 24);

    Script().cursor = {40, 20};
    MouseMotion motion{};
    ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
    EXPECT_EQ(motion.x, 8);
    EXPECT_EQ(motion.y, -4);
    ASSERT_EQ(Script().cursorMoves.size(), 2u);
    EXPECT_EQ(Script().cursor.x, 32);
    EXPECT_EQ(Script().cursor.y, 24);
    ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
    EXPECT_EQ(motion.x, 0);
    EXPECT_EQ(motion.y, 0);
    EXPECT_EQ(Script().cursorMoves.size(), 2u) << "a cursor at the centre is not moved";

    Script().waitingMessages = {WindowMessage{window, MessageKind::Size, 101, 51, 0}};
    WindowMessage message{};
    ASSERT_TRUE(PlatformPeekMessage(&message));
    ASSERT_TRUE(PlatformTakeMouseMotion(window, &motion));
    EXPECT_EQ(motion.x, -18);
    EXPECT_EQ(motion.y, -1);
    EXPECT_EQ(Script().cursor.x, 50);
    EXPECT_EQ(Script().cursor.y, 25);

    Script().cursorReadable = false;
    Script().cursor = {0, 0};
    motion = MouseMotion{7, 7};
    EXPECT_FALSE(PlatformTakeMouseMotion(window, &motion));
    EXPECT_EQ(motion.x, 7);
    EXPECT_EQ(Script().cursor.x, 0);
}

} // namespace
