/*
 * Prepares a folder, starts the viewer in it and waits for its window, then closes that window
 * when the session ends. Scene, options and cursor have to be in place before the process starts,
 * as they shape its start-up view.
 */
#include "tests/e2e/viewer_session.h"

#include "app/window_title.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

ViewerSession::ViewerSession(bool withShippedScene, const std::string& options,
                             std::pair<int, int> cursorAtStart)
    : ViewerSession(ViewerLaunch{}, withShippedScene, options, cursorAtStart) {}

ViewerSession::ViewerSession(const ViewerLaunch& launch, bool withScene, const std::string& options,
                             std::pair<int, int> cursorAtStart) {
    if (withScene) {
        CopySceneFiles(launch.sceneFolder.empty() ? ShippedDataFolder() : launch.sceneFolder,
                       folder.Path());
    }
    // Written after the copy, so it replaces any options.txt that came with the scene.
    folder.Write("options.txt", options);
    RunCommand("xdotool mousemove " + std::to_string(cursorAtStart.first) + " " +
               std::to_string(cursorAtStart.second));
    if (launch.program.empty()) {
        viewer = std::make_unique<ViewerProcess>(folder.Path(), launch.arguments);
    } else {
        viewer =
            std::make_unique<ViewerProcess>(launch.program, folder.Path(), launch.arguments, false);
    }
    // Placed, so that its position is worth a click.
    window = launch.settled ? SettledViewerWindow(launch.windowTimeoutMs)
                            : FindPlacedWindow(kWindowTitle, launch.windowTimeoutMs);
}

ViewerSession::~ViewerSession() {
    // Without a window the process is left to the ViewerProcess destructor. A time-out yields an
    // empty optional, which fails the comparison with 0 too.
    if (window) {
        EXPECT_TRUE(CloseAsUser(*window));
        EXPECT_EQ(viewer->WaitForExit(10000), 0);
    }
}
