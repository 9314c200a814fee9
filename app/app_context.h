#pragma once

#include "app/mouse_hold.h"
#include "app/renderer_rates.h"
#include "app/run_time_view.h"
#include "app/settings.h"
#include "app/tiled_scene.h"
#include "media/bitmap_font.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "view/camera.h"
#include "view/frame_timer.h"
#include "view/frustum.h"
#include "view/start_view.h"
#include "view/vertical_scale.h"

// The client rectangle of the main window; left and top are always 0.
struct ClientRect {
    int left;
    int top;
    int right;
    int bottom;
};

// The terrain renderers' state: which one draws now, and the structures of those that keep
// their own over the terrain's mesh, each built when it is first asked for.
struct Renderers {
    // The renderer of the settings once start-up has built it, then the one F2 switched to.
    TerrainRenderer current = TerrainRenderer::Designed;
    // The level-of-detail renderer over the global terrain.
    TerrainLod lod;
    // In a tiled scene, what the lod renderer's row draws instead of `lod`: only it draws
    // such a scene.
    TiledSceneDrawing tiled;
    // The frame rate each has had on this map, for the warning of a slow one after F2.
    RendererRates rates;
};

// The one application record: the settings from options.txt, the window and its rendering
// context, the render flags, the run's own state and the objects that every frame uses. What
// the program keeps for the run lives here, so that a fresh record is a fresh run.
struct AppContext {
    int windowWidth;
    int windowHeight;
    int viewDepth;
    int colourBits;
    bool fullScreen;
    PlatformWindow* window;
    ClientRect clientRect;
    PlatformGLContext* renderingContext;
    // The render flags keep their defaults for the whole run.
    bool showFrameRate;
    bool lighting;
    bool texturing;
    // The settings after the five numbers of options.txt, with the scene's taken in, as read at
    // start-up; their defaults hold before SetDefaults too, for the parts run without it. The
    // run changes none of them: the renderers record which renderer draws now, and the camera
    // flies at its own speed, which starts at the setting's and changes with the speed keys.
    Settings settings;
    // Which settings options.txt gave (ReadSettings), which win over the scene's.
    unsigned optionsGiven = 0;
    // Whether options.txt or the scene gave any setting, so that the run shows the keys hint.
    bool settingsGiven = false;
    // What the run-time keys show and ask for (run_time_keys.h).
    RunTimeView runTimeView;
    Renderers renderers;
    // Whether the mouse is the viewer's to turn the view with.
    MouseHold mouseHold;
    BitmapFont font;
    FrameTimer frameTimer;
    Frustum frustum;
    Camera camera;
    // Where the camera starts, and where the Home key takes it back to: the designed start
    // view, or the scene's.
    StartView startView;
    // The vertical exaggeration of the run, which R and F change and Home puts back to 1; the
    // camera's heights and the start view's follow it (run_time_keys.h).
    VerticalScale verticalScale;
    // With speed-follows-height on, the start view's height above the ground, at which the
    // camera flies at its own speed (app/height_speed.h); 0: the speed does not follow.
    float speedReferenceHeight = 0.0f;
};

extern AppContext appContext;

// The program's copy of the command line: the path of the scene description file, or null.
extern char* sceneFilePath;

// The landscape, constructed after the application record and destroyed before it.
extern Terrain terrain;
