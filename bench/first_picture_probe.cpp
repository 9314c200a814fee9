// The viewer's road to its first picture, in a fresh process and a real window, as WinMain
// takes it: defaults and options.txt, the main window, PrepareScene (rendering context,
// heightmap, octree, texture, font), then the first DrawFrame, which ends with the buffer
// swap; glFinish makes sure the picture is done. Run in the scene data folder, which holds
// options.txt, the texture and the font. With "lod" after the scene file the viewer starts with
// the lod renderer, as "renderer lod" in options.txt makes it. Then F2, which builds the other
// renderer's structures at this first switch, and the frame drawn with it. Prints the
// milliseconds "window prepare frame total switch".
//     first_picture_probe DATA_FOLDER SCENE_FILE [lod]

#include "app/app_context.h"
#include "app/frame.h"
#include "app/main_window.h"
#include "app/run_time_keys.h"
#include "app/win_main.h"
#include "platform/gl.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsBetween(Clock::time_point start, Clock::time_point end) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

} // namespace

int main(int argc, char** argv) {
    bool lod = argc == 4 && std::string(argv[3]) == "lod";
    if ((argc != 3 && !lod) || chdir(argv[1]) != 0) {
        std::fprintf(stderr, "usage: %s DATA_FOLDER SCENE_FILE [lod]\n", argv[0]);
        return 2;
    }
    std::string scene = argv[2];
    sceneFilePath = scene.data();
    Clock::time_point start = Clock::now();
    PlatformWindow* window = OpenConfiguredWindow();
    if (window == nullptr) {
        return 1;
    }
    Clock::time_point opened = Clock::now();
    if (lod) {
        appContext.settings.renderer = TerrainRenderer::Lod;
    }
    PrepareScene(window);
    Clock::time_point prepared = Clock::now();
    DrawFrame();
    glFinish();
    Clock::time_point pictured = Clock::now();
    // Only the starting renderer's structures are built: the octree with the designed one, the
    // lod renderer's grid with it.
    bool loaded =
        terrain.textureName != -1 && (lod ? appContext.renderers.current == TerrainRenderer::Lod &&
                                                appContext.renderers.lod.IsBuilt()
                                          : terrain.root != nullptr);
    TerrainRenderer first = appContext.renderers.current;
    HandleKeyPress(PressedKey::F2);
    DrawFrame();
    glFinish();
    Clock::time_point switched = Clock::now();
    loaded = loaded && appContext.renderers.current != first;
    std::printf("%.2f %.2f %.2f %.2f %.2f\n", MillisecondsBetween(start, opened),
                MillisecondsBetween(opened, prepared), MillisecondsBetween(prepared, pictured),
                MillisecondsBetween(start, pictured), MillisecondsBetween(pictured, switched));
    ShutDown();
    sceneFilePath = nullptr;
    return loaded ? 0 : 1;
}
