#pragma once

#include "app/app_context.h"
#include "app/configuration.h"
#include "app/main_window.h"
#include "app/mouse_hold.h"
#include "app/rendering_context.h"
#include "platform/scripted/platform_script.h"
#include "platform/window_classes.h"
#include "tests/support/app_globals.h"
#include "view/start_view.h"

#include <gtest/gtest.h>

// The shell after start-up on the scripted platform: the process-wide state of a fresh
// process, defaults, a main window with a real rendering context and the camera at its start
// position, the cursor resting at the centre.
class ShellFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 150;

    void SetUp() override {
        ResetPlatformScript();
        ResetAppGlobals();
        SetDefaults();
        appContext.viewDepth = 1000;
        appContext.window = OpenMainWindow(kWindowTitle, kWidth, kHeight, false);
        ASSERT_NE(appContext.window, nullptr);
        appContext.clientRect = ClientRect{0, 0, kWidth, kHeight};
        CreateRenderingContext(kWidth, kHeight, appContext.viewDepth);
        PlaceAtStartView(appContext.camera);
        Script().cursor = {appContext.windowWidth / 2, appContext.windowHeight / 2};
    }

    void TearDown() override {
        if (PlatformIsWindowClassRegistered(kWindowTitle)) {
            ShutDown();
        }
    }
};
