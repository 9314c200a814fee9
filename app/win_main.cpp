#include "app/win_main.h"

#include "app/app_context.h"
#include "app/command_line.h"
#include "app/configuration.h"
#include "app/elevation_import.h"
#include "app/error_box.h"
#include "app/frame.h"
#include "app/height_speed.h"
#include "app/main_loop.h"
#include "app/main_window.h"
#include "app/own_files.h"
#include "app/remote_scene.h"
#include "app/renderer_table.h"
#include "app/rendering_context.h"
#include "app/run_time_keys.h"
#include "app/scene_address.h"
#include "app/setting_lines.h"
#include "app/start_on_map.h"
#include "media/diagnostics.h"
#include "platform/gl.h"
#include "terrain/heightmap_format.h"
#include "view/start_view.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The caller owns the new[] array, which does not depend on the storage of the text passed in.
char* CopyOfText(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

// The box of a refused heightmap or texture: a program started from the desktop has no
// standard error that anyone sees, and the picture alone (no terrain, a white one) does not
// say which file is at fault.
const char* const kCantReadHeightmapMessage = "Can't Read Heightmap File, drawing no terrain.";
const char* const kCantReadTextureMessage = "Can't Read Texture File, drawing the terrain plain.";

// A heightmap that is refused, or that loads but will not look as meant, is named on standard
// error with the cause, a refused one in a box too; the terrain is then drawn as it came out
// (nothing, when refused).
void LoadTerrain(const SceneDescription& scene) {
    const char* path = scene.heightmapFile.c_str();
    std::string why;
    // A heightmap on a web server is shown without its credentials, and its problems in the
    // box too: the viewer may have been started from a link, with no standard error in sight.
    bool remote = IsWebAddress(path);
    std::string shown = ShownScenePath(path);
    if (remote && !IsTiledHeightmapName(scene.heightmapFile)) {
        std::string cause = "is on a web server, from which the viewer reads only a tiled "
                            "scene's heights (a .tif file); no terrain is drawn";
        ReportFileProblem("heightmap", shown.c_str(), cause);
        ShowErrorBox(kCantReadHeightmapMessage, FileProblemText("heightmap", shown.c_str(), cause));
        return;
    }
    if (IsTiledHeightmapName(scene.heightmapFile)) {
        TiledSceneDrawing& tiled = appContext.renderers.tiled;
        std::size_t budget = static_cast<std::size_t>(appContext.settings.memoryBudget) << 20;
        if (!OpenTiledScene(scene, budget, &tiled, &why)) {
            std::string cause = why + "; no terrain is drawn";
            ReportFileProblem("heightmap", shown.c_str(), cause);
            if (remote) {
                ShowErrorBox(kCantReadHeightmapMessage,
                             FileProblemText("heightmap", shown.c_str(), cause));
            }
            return;
        }
        terrain.tiledHeights = tiled.state;
        terrain.tiledHeightAt = tiled.heightAt;
        return;
    }
    terrain.marksNodata = scene.settings.nodata.has_value();
    bool loaded = RendererEntryOf(appContext.settings.renderer).drawsFromMesh
                      ? terrain.LoadMesh(path, scene.width, scene.height, scene.step, &why)
                      : terrain.LoadSamples(path, scene.width, scene.height, scene.step, &why);
    if (!loaded) {
        std::string cause = why + "; no terrain is drawn";
        ReportFileProblem("heightmap", path, cause);
        ShowErrorBox(kCantReadHeightmapMessage, FileProblemText("heightmap", path, cause));
        return;
    }
    if (const char* warning = MeshStepWarning(scene.step)) {
        ReportFileProblem("heightmap", path, warning);
    }
    if (terrain.patchesAcross == 0 || terrain.patchesDown == 0) {
        std::string cause = "is too small for one patch at step " + std::to_string(scene.step) +
                            "; no terrain is drawn";
        ReportFileProblem("heightmap", path, cause);
        ShowErrorBox(kCantReadHeightmapMessage, FileProblemText("heightmap", path, cause));
    }
}

// A texture that is refused leaves the terrain plain white, named on standard error and in a
// box.
void ApplyTerrainTexture(const SceneDescription& scene) {
    const char* path = scene.textureFile.c_str();
    std::string why;
    terrain.ApplyTexture(path, terrain.patchesAcross, terrain.patchesDown, false, &why);
    if (!why.empty()) {
        ShowErrorBox(kCantReadTextureMessage, FileProblemText("texture", path, why));
    }
}

// A map of more samples than this (2048 x 2048) takes a second or more to build, mesh and
// renderer: its first frame, before the build, says that it is loading. The default landscape
// and the shipped scenes are well below it, so their frames stay as they are.
constexpr long long kLoadingFrameSamples = 2048LL * 2048LL;

bool ShowsLoadingFrame(const SceneDescription& scene) {
    return !IsTiledHeightmapName(scene.heightmapFile) &&
           static_cast<long long>(scene.width) * scene.height > kLoadingFrameSamples;
}

// What a start view's correction says of the setting that made it.
const char* StartViewCorrection(StartAim aim) {
    switch (aim) {
    case StartAim::NoDirection:
        return "makes the start position and the start target one point, from which the view "
               "has no direction; it looks north instead";
    case StartAim::TooSteepDown:
        return "makes the start view look down more steeply than 89 degrees, which the view "
               "cannot turn from; it looks 89 degrees below the horizon instead";
    default:
        return "makes the start view look up more steeply than 89 degrees, which the view "
               "cannot turn from; it looks 89 degrees above the horizon instead";
    }
}

// A start view straight down or up, or at its own eye, gives the look-at no direction and the
// picture stays black; it is corrected, and the scene line that set its direction named: the
// target's, or the position's when the scene moved only the eye.
void AimTheStartView(const SceneSettings& settings) {
    StartAim aim = AimShortOfVertical(&appContext.startView);
    if (aim == StartAim::Kept) {
        return;
    }
    bool byTarget = settings.startTarget.has_value();
    WarnSettingCorrected(ShownScenePath(sceneFilePath).c_str(),
                         byTarget ? settings.startTargetLine : settings.startPositionLine,
                         byTarget ? "start-target" : "start-position", StartViewCorrection(aim));
}

// A scene's start view from beside the map that shows none of it is moved onto the map
// (start_on_map.h), with a warning that names the scene file's line and the new eye.
void BringTheStartViewOntoTheMap(const SceneSettings& settings) {
    bool sceneGaveIt = settings.startPosition.has_value() || settings.startTarget.has_value();
    const ClientRect& client = appContext.clientRect;
    PictureShape shape{appContext.settings.fieldOfView,
                       static_cast<float>(client.right) /
                           static_cast<float>(std::max(client.bottom, 1)),
                       static_cast<float>(NearPlaneFor(appContext.viewDepth)),
                       static_cast<float>(appContext.viewDepth)};
    StartView& start = appContext.startView;
    if (!sceneGaveIt || !BringOntoTheMap(terrain, shape, &start)) {
        return;
    }
    // The line named is the eye's, or the target's when the scene moved only the target.
    bool byPosition = settings.startPosition.has_value();
    char correction[256];
    std::snprintf(correction, sizeof correction,
                  "puts the start view beside the map, looking where none of it is; the eye is "
                  "moved onto the map's edge, to x %g y %g z %g, and the point it looks at with it",
                  static_cast<double>(start.eye.x), static_cast<double>(start.eye.y),
                  static_cast<double>(start.eye.z));
    WarnSettingCorrected(ShownScenePath(sceneFilePath).c_str(),
                         byPosition ? settings.startPositionLine : settings.startTargetLine,
                         byPosition ? "start-position" : "start-target", correction);
}

} // namespace

int ProgramMain(const char* commandLine) {
    int exitCode = 0;
    if (AnswerCommandLine(commandLine, stdout, &exitCode)) {
        return exitCode;
    }
    bool given = commandLine != nullptr && commandLine[0] != '\0';
    bool remote = given && IsWebAddress(commandLine);
    const char* elevationModel = given && !remote ? ElevationModelKind(commandLine) : nullptr;
    if (given && elevationModel == nullptr) {
        sceneFilePath = CopyOfText(commandLine);
    }
    std::string title = elevationModel != nullptr ? ImportingTitle(commandLine)
                        : remote                  ? RemoteSceneTitle(commandLine)
                                                  : kWindowTitle;
    PlatformWindow* window = OpenConfiguredWindow(title.c_str());
    if (window == nullptr) {
        return kStartUpFailedExitCode;
    }
    if (elevationModel != nullptr) {
        std::string scenePath;
        ImportOutcome imported =
            ImportElevationModel(window, FindImporter(), commandLine, elevationModel, &scenePath);
        if (imported == ImportOutcome::Ended) {
            ShutDown();
            return 0;
        }
        if (imported == ImportOutcome::Imported) {
            sceneFilePath = CopyOfText(scenePath.c_str());
        }
    }
    PrepareScene(window);
    int ended = RunMessageLoop();
    StopTiledScene(&appContext.renderers.tiled);
    StopRunWebFiles();
    return ended;
}

PlatformWindow* OpenConfiguredWindow(const char* title) {
    SetDefaults();
    ReadOptionsFile();
    return OpenMainWindow(title, appContext.windowWidth, appContext.windowHeight,
                          appContext.fullScreen);
}

void PrepareScene(PlatformWindow* window) {
    appContext.window = window;
    int width = 0;
    int height = 0;
    PlatformReadClientSize(window, &width, &height);
    appContext.clientRect = ClientRect{0, 0, width, height};
    CreateRenderingContext(appContext.clientRect.right, appContext.clientRect.bottom,
                           appContext.viewDepth);
    PlaceAtStartView(appContext.camera, appContext.startView);
    SceneDescription scene = DecideScene(sceneFilePath);
    if (ApplySceneSettings(scene.settings)) {
        ConfigureProjection(appContext.clientRect.right, appContext.clientRect.bottom,
                            appContext.viewDepth);
    }
    GiveTheCameraItsSettings();
    WarnOfAMovedNearPlane(appContext.viewDepth);
    AimTheStartView(scene.settings);
    PlaceAtStartView(appContext.camera, appContext.startView);
    // The font that says a big map is loading is the font of every frame, built once.
    bool loadingShown = ShowsLoadingFrame(scene);
    if (loadingShown) {
        appContext.font.Build(OwnFile("baseFont.tga").c_str(), 16, 16);
        DrawLoadingFrame(scene.heightmapFile);
    }
    // The heightmap and the texture serve every renderer (and the heights under the camera);
    // the structures of the starting renderer alone are built, the others' at their first F2.
    LoadTerrain(scene);
    BringTheStartViewOntoTheMap(scene.settings);
    PlaceAtStartView(appContext.camera, appContext.startView);
    if (appContext.settings.speedFollowsHeight) {
        appContext.speedReferenceHeight =
            SpeedReferenceHeight(appContext.camera, terrain, appContext.verticalScale.Factor());
    }
    if (!IsTiledHeightmapName(scene.heightmapFile)) {
        ApplyTerrainTexture(scene);
    }
    StartRenderer();
    if (!loadingShown) {
        appContext.font.Build(OwnFile("baseFont.tga").c_str(), 16, 16);
    }
    appContext.runTimeView.hintArmed = appContext.settingsGiven;
    if (appContext.lighting) {
        glEnable(GL_LIGHT0);
        glEnable(GL_LIGHTING);
    }
    glEnable(GL_COLOR_MATERIAL);
}
