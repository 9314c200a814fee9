#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// A start-and-close of the viewer under LeakSanitizer: what the viewer keeps until exit stays
// reachable from its globals, so the only unreachable blocks at exit would be leaks. The
// suppression file covers the system libraries' own blocks.
TEST(ViewerLeaks, StartDrawAndCloseLeaveNoLeak) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* options; // null: the shipped options.txt
        bool box;            // a box over the window, owned by it, is answered first
    };
    const std::vector<Case> cases = {
        {"the default scene", {}, nullptr, false},
        {"a scene description file", {"valley.scene"}, nullptr, false},
        {"the lod renderer", {}, "800 600 1000 24 0\nrenderer lod\n", false},
        {"a scene whose heightmap is missing", {"missing.scene"}, nullptr, true},
    };
    // Unwatched __tls_get_addr, as in the test programs (tests/support/leak_suppressions.cpp):
    // watched, the leak check can scan a made-up range of a library's thread-local block and
    // crash at exit.
    setenv("ASAN_OPTIONS", "detect_leaks=1:intercept_tls_get_addr=0", 1);
    setenv("LSAN_OPTIONS", "suppressions=" VELTRA_LEAK_SUPPRESSIONS, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        CopyShippedScene(folder.Path());
        if (c.options != nullptr) {
            folder.Write("options.txt", c.options);
        }
        folder.Write("missing.scene", "Missing.raw 1024 1024 4 Terrain.tga");
        RunCommand("xdotool mousemove 400 300");
        ViewerProcess viewer(folder.Path(), c.arguments);
        auto window = FindViewerWindow(20000);
        ASSERT_TRUE(window) << viewer.ErrorOutput();
        if (c.box) {
            auto box = FindWindow("Error", 20000);
            ASSERT_TRUE(box) << viewer.ErrorOutput();
            ASSERT_TRUE(AnswerBox(*box));
        }
        ASSERT_TRUE(SettledPicture(*window, kPictureTimeoutMs));
        ASSERT_TRUE(WaitForFocus(*window, kPictureTimeoutMs));
        MoveMouseBy(30, 10);
        // Held for a moment: a little flight.
        HoldKey("w");
        SleepMs(500);
        ReleaseKey("w");
        // Both renderers draw, whichever the viewer started with. The viewer takes its input in
        // order: once the cursor is back at the centre after a move made after F2, the frame
        // that took the move runs with the other renderer and draws before the close comes.
        PressKey("F2");
        MoveMouseBy(30, 10);
        std::optional<XWindow> placed = FindViewerWindow(0);
        ASSERT_TRUE(placed);
        EXPECT_TRUE(MouseArrivesAt(ClientCentre(*placed), kPictureTimeoutMs))
            << "no frame took the move after F2";
        CloseAsUser(*window);
        // The leak report, when there is one, turns the exit code into 1.
        EXPECT_EQ(viewer.WaitForExit(20000), 0) << viewer.ErrorOutput();
        EXPECT_EQ(viewer.ErrorOutput().find("LeakSanitizer"), std::string::npos)
            << viewer.ErrorOutput();
    }
}

} // namespace
