#include "tests/e2e/viewer_session.h"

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
    window = FindViewerWindow(20000);
}

ViewerSession::~ViewerSession() {
    if (window) {
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(viewer->WaitForExit(10000), 0);
    }
}
