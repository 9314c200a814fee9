#include "app/win_main.h"

#include "app/app_context.h"
#include "app/configuration.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/rendering_context.h"
#include "app/run_time_keys.h"

#include <GL/gl.h>

#include <cstring>

namespace {

char* CopyOfText(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

} // namespace

int WinMain(const char* commandLine) {
    if (commandLine != nullptr && commandLine[0] != '\0') {
        sceneFilePath = CopyOfText(commandLine);
    }
    SetDefaults();
    ReadOptionsFile();
    PlatformWindow* window = OpenMainWindow(kWindowTitle, appContext.windowWidth,
                                            appContext.windowHeight, appContext.fullScreen);
    if (window == nullptr) {
        return 1;
    }
    PrepareScene(window);
    return RunMessageLoop();
}

void PrepareScene(PlatformWindow* window) {
    appContext.window = window;
    int width = 0;
    int height = 0;
    PlatformReadClientSize(window, &width, &height);
    appContext.clientRect = ClientRect{0, 0, width, height};
    CreateRenderingContext(appContext.clientRect.right, appContext.clientRect.bottom,
                           appContext.viewDepth);
    appContext.camera.Place(0.0f, 255.0f, 120.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    SceneDescription scene = DecideScene(sceneFilePath);
    terrain.LoadHeightmap(scene.heightmapFile.c_str(), scene.width, scene.height, scene.step);
    terrain.ApplyTexture(scene.textureFile.c_str(), terrain.patchesAcross, terrain.patchesDown,
                         true);
    if (appContext.renderer == TerrainRenderer::Lod) {
        UseRenderer(TerrainRenderer::Lod);
    }
    appContext.font.Build("baseFont.tga", 16, 16);
    if (appContext.lighting) {
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
    }
    glEnable(GL_COLOR_MATERIAL);
}
