#pragma once

#include "app/scene_file.h"

// The start view an imported scene opens with: the whole map seen from the south, looking
// north (away from the viewer, x to the right) and down, with the far plane beyond all of it.

// The window shape the view is framed for: the shipped options.txt's 800 x 600. A wider window
// shows more at the sides, a narrower one may cut them.
constexpr double kFramedAspect = 800.0 / 600.0;

struct FramedView {
    float eye[3];
    float target[3];
    // The far plane that reaches the farthest corner from the eye, with room to fly back.
    int viewDepth;
};

// Frames the box x 0 to extentX, z 0 to extentZ, y 0 to highest (world units) so that its eight
// corners lie inside the picture of a window of `aspect` under the viewer's perspective, as
// large as the tilts tried allow.
FramedView FrameWholeMap(double extentX, double extentZ, double highest, double aspect);

// The settings of an imported scene over x 0 to extentX, z 0 to extentZ, y 0 to highest: the
// start view framing it all, the far plane that reaches all of it, `renderer`, a ground
// clearance, the sky, a speed that crosses the map in a few seconds and follows the height
// above the ground, no reference grid and, when the heights mark nodata (`marksNodata`), how
// it is drawn.
SceneSettings ImportedSceneSettings(double extentX, double extentZ, double highest,
                                    TerrainRenderer renderer, bool marksNodata);
