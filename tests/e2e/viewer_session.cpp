#include "tests/e2e/viewer_session.h"

#include "app/window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

ViewerSession::ViewerSession(bool withShippedScene, const std::string& options,
                             std::pair<int, int> cursorAtStart) {
    if (withShippedScene) {
        CopyShippedScene(folder.Path());
    }
    folder.Write("options.txt", options);
    RunCommand("xdotool mousemove " + std::to_string(cursorAtStart.first) + " " +
               std::to_string(cursorAtStart.second));
    viewer = std::make_unique<ViewerProcess>(folder.Path(), std::vector<std::string>{});
    // Placed, so that its position is worth a click.
    window = FindPlacedWindow(kWindowTitle, 20000);
}

ViewerSession::~ViewerSession() {
    if (window) {
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(viewer->WaitForExit(10000), 0);
    }
}
