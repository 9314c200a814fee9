#pragma once

#include "app/run_time_view.h"
#include "app/settings.h"
#include "media/bitmap_font.h"
#include "platform/gl_context.h"
#include "platform/window.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "view/camera.h"
#include "view/frame_timer.h"
#include "view/frustum.h"
#include "view/start_view.h"

// The client rectangle of the main window; left and top are always 0.
struct ClientRect {
    int left;
    int top;
    int right;
    int bottom;
};

// The one application record: the settings from options.txt, the window and its rendering
// context, the render flags and the objects that every frame uses.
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
    // The settings after the five numbers of options.txt, with the scene's taken in; their
    // defaults hold before SetDefaults too, for the parts run without it. The renderer changes
    // with the renderer key. The camera takes the speed and the mouse settings when they are
    // read and keeps its own from then on: the speed keys change the camera's speed.
    Settings settings;
    // Whether options.txt or the scene gave any setting, so that the run shows the keys hint.
    bool settingsGiven = false;
    // What the run-time keys show and ask for (run_time_keys.h).
    RunTimeView runTimeView;
    BitmapFont font;
    FrameTimer frameTimer;
    Frustum frustum;
    Camera camera;
    // Where the camera starts, and where the Home key takes it back to: the designed start
    // view, or the scene's.
    StartView startView;
};

extern AppContext appContext;

// The program's copy of the command line: the path of the scene description file, or null.
extern char* sceneFilePath;

// The landscape, constructed after the application record and destroyed before it.
extern Terrain terrain;

// The level-of-detail renderer over the terrain's mesh, built when it is first asked for.
extern TerrainLod terrainLod;
