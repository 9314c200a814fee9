#include "platform/messages.h"
#include "platform/scripted/platform_script.h"
#include "platform/window.h"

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

} // namespace
