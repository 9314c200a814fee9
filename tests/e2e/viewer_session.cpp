/*
 * Brings the viewer up for a test and closes it again at the end. The constructor fills the folder
 * and places the cursor before it starts the process, then answers the box if there is no terrain,
 * and only then looks for the window. Whether that window was found decides if the destructor
 * checks the ending.
 */
#include "tests/e2e/viewer_session.h"

#include "app/window_title.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

ViewerSession::ViewerSession(bool withShippedScene, const std::string& options,
                             std::pair<int, int> cursorAtStart)
    : ViewerSession(ViewerLaunch{}, withShippedScene, options, cursorAtStart) {}

void WriteSceneWithoutTerrain(const TempFolder& folder) {
    folder.Write(kSceneWithoutTerrain, "Missing.raw 1024 1024 4 Terrain.tga\n");
    // Throws if the texture is already there, so the folder must not hold one yet.
    std::filesystem::copy_file(ShippedDataFolder() + "/Terrain.tga", folder.File("Terrain.tga"));
}

ViewerSession::ViewerSession(const ViewerLaunch& launch, bool withScene, const std::string& options,
                             std::pair<int, int> cursorAtStart) {
    std::vector<std::string> arguments = launch.arguments;
    if (withScene) {
        CopySceneFiles(launch.sceneFolder.empty() ? ShippedDataFolder() : launch.sceneFolder,
                       folder.Path());
    } else {
        WriteSceneWithoutTerrain(folder);
        arguments.push_back(kSceneWithoutTerrain);
    }
    // Written after the copy, which overwrites: an options.txt among the scene's files would
    // otherwise replace this one.
    folder.Write("options.txt", options);
    RunCommand("xdotool mousemove " + std::to_string(cursorAtStart.first) + " " +
               std::to_string(cursorAtStart.second));
    if (launch.program.empty()) {
        viewer = std::make_unique<ViewerProcess>(folder.Path(), arguments);
    } else {
        viewer = std::make_unique<ViewerProcess>(launch.program, folder.Path(), arguments, false);
    }
    if (!withScene) {
        std::optional<XWindow> box = FindWindow("Error", launch.windowTimeoutMs);
        if (!box || !AnswerBox(*box)) {
            ADD_FAILURE() << "the heightmap's box was not answered\n" << viewer->ErrorOutput();
            // The window stays empty, so the destructor expects no clean exit, and the process
            // ends with its ViewerProcess.
            return;
        }
    }
    // Placed, so that its position is worth a click.
    std::string title = launch.title.empty() ? kWindowTitle : launch.title;
    window = launch.settled ? SettledViewerWindow(launch.windowTimeoutMs, title)
                            : FindPlacedWindow(title, launch.windowTimeoutMs);
}

ViewerSession::~ViewerSession() {
    if (window) {
        EXPECT_TRUE(CloseAsUser(*window));
        // A timeout gives no value, which is unequal to 0 and fails too. The process member goes
        // before the folder it runs in.
        EXPECT_EQ(viewer->WaitForExit(10000), 0);
    }
}
