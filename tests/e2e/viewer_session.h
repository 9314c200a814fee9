#pragma once

#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/support/temp_folder.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a session starts its viewer: the program (the built Linux viewer when empty) with its
// arguments, the folder whose files are copied in as the scene (the shipped scene's when
// empty), how long its window may take to appear and whether its frame is waited for to
// settle (SettledViewerWindow).
struct ViewerLaunch {
    std::string program;
    std::vector<std::string> arguments;
    std::string sceneFolder;
    int windowTimeoutMs = 20000;
    bool settled = false;
    // The window's title when it is not the viewer's own (a scene on a web server's).
    std::string title = std::string();
};

// A scene whose heightmap is nowhere, with the shipped texture beside it: the viewer, which
// takes the default landscape from its own scene folder wherever it starts, draws the
// reference grid alone on it, after the one box that names the heightmap. (One box: a key
// press repeated on a box that has just gone would answer the next one unseen.) Written into
// `folder` under the name kSceneWithoutTerrain, which a command line then names.
constexpr const char* kSceneWithoutTerrain = "no-terrain.scene";
void WriteSceneWithoutTerrain(const TempFolder& folder);

// The viewer running windowed at 800 x 600 with a view depth of 1000, in a working folder of
// its own, holding the shipped scene, or else started on the scene without terrain, so that it
// draws the reference grid alone once the heightmap's box is answered. The cursor
// rests at the centre point before the viewer starts, or where `cursorAtStart` says. When the
// session ends the window is closed as a user would, and the viewer must end with exit code 0.
class ViewerSession {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    static constexpr const char* kOptions = "800 600 1000 24 0";

    // `options` is the whole of options.txt; it must keep the window at kWidth x kHeight.
    explicit ViewerSession(bool withShippedScene, const std::string& options = kOptions,
                           std::pair<int, int> cursorAtStart = {kWidth / 2, kHeight / 2});
    // The viewer that `launch` names, with its scene when `withScene` is set.
    ViewerSession(const ViewerLaunch& launch, bool withScene, const std::string& options = kOptions,
                  std::pair<int, int> cursorAtStart = {kWidth / 2, kHeight / 2});
    ~ViewerSession();
    ViewerSession(const ViewerSession&) = delete;
    ViewerSession& operator=(const ViewerSession&) = delete;

    // The viewer's window once the window manager has placed it, or nothing when it did not
    // appear.
    const std::optional<XWindow>& Window() const { return window; }
    const TempFolder& Folder() const { return folder; }
    std::string ErrorOutput() const { return viewer->ErrorOutput(); }
    // The process group the viewer runs in (its own process id), with what it started.
    pid_t ProcessGroup() const { return viewer->Pid(); }

private:
    TempFolder folder;
    std::unique_ptr<ViewerProcess> viewer;
    std::optional<XWindow> window;
};
