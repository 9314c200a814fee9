#pragma once

#include "app/setting_lines.h"
#include "app/settings.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// The scene description file: five items separated by white space (the heightmap file name,
// its width and height, the mesh step and the texture file name), then optionally the scene's
// own settings, one "name value" a line as options.txt has them after its numbers:
//
//     start-position X Y Z     where the camera starts (world units)
//     start-target X Y Z       the point it looks at from there
//     view-depth D             the far plane lies at least D away
//     renderer designed|lod    the terrain's renderer
//     ground-clearance U|off   how far the camera keeps above the terrain
//     sky on|off               a sky and fog behind the terrain
//     speed U                  the flying speed, in units a second
//     speed-follows-height on|off  the speed grows and shrinks with the height above the ground
//     grid on|off              the green reference grid at height 0
//     nodata grey|hide         the 16-bit heightmap marks nodata, drawn so
//     frame-...                the real-world frame (real_world_frame.h): frame-ground-x and
//                              frame-ground-z M (metres a world unit along x and z),
//                              frame-height-scale M and frame-height-offset M (elevation in
//                              metres = world height x scale + offset), frame-crs NAME (the
//                              source's reference system), frame-point X Z LON LAT (one line a
//                              control point of the geographic grid)
//     scale-bar on|off         a scale bar and a north arrow over a scene with a frame
//
// Each setting is a row of the setting table (setting_table.h), which gives its range. A file
// holding only the items is read as it always was. This file pair is the one owner of
// the format: the viewer reads it, the scene generator, the importer and the tests write it.
// How the named heightmap stores its samples follows from its name alone, by the rule of
// terrain/heightmap_format.h (".r16": 16 bits a sample).

// The scene's settings, each a row of the setting table (setting_table.h); a setting not given
// leaves the viewer's own.
struct SceneSettings {
    std::optional<SettingPoint> startPosition;
    std::optional<SettingPoint> startTarget;
    std::optional<int> viewDepth;
    std::optional<TerrainRenderer> renderer;
    // Off is kGroundClearanceOff.
    std::optional<float> groundClearance;
    std::optional<bool> sky;
    std::optional<float> speed;
    std::optional<bool> speedFollowsHeight;
    std::optional<bool> grid;
    std::optional<int> memoryBudget;
    // Given: the heightmap's kNodataSample marks nodata (terrain/heightmap_format.h), drawn
    // this way unless options.txt says otherwise.
    std::optional<NodataLook> nodata;
    std::optional<float> frameGroundX;
    std::optional<float> frameGroundZ;
    std::optional<float> frameHeightScale;
    std::optional<float> frameHeightOffset;
    std::optional<std::string> frameCrs;
    // Empty: none given.
    std::vector<FramePoint> framePoints;
    std::optional<bool> scaleBar;
    // The lines of the file that gave the start position and target (0: not given), for a
    // warning about the start view they make together.
    int startPositionLine = 0;
    int startTargetLine = 0;

    // Whether the file gave any setting.
    bool AnyGiven() const;
};

// The settings of a scene file, one for each row of the setting table that a scene may give.
constexpr int kSceneSettingCount = 18;
extern const SettingKind<SceneSettings> kSceneSettings[kSceneSettingCount];

// What to load: the heightmap, its size and mesh step, the terrain texture and the settings.
struct SceneDescription {
    std::string heightmapFile = "Terrain.raw";
    int width = 1024;
    int height = 1024;
    int step = 16;
    std::string textureFile = "Terrain.tga";
    SceneSettings settings;
};

// A file name holds at most this many characters.
constexpr int kMaxSceneFileName = 254;

// The result of ReadSceneFile when it refuses the file: a file name that does not fit, or a
// number that a 32-bit integer cannot hold (never wrapped).
constexpr int kSceneRefused = -2;

// The largest view depth a scene may ask for.
constexpr int kMaxSceneViewDepth = static_cast<int>(kViewDepthSetting.most);

// Reads the five items in order into `scene`, each replacing what it held, and stops at the
// first that does not convert; after the fifth, reads the settings, warning (diagnostics.h, with
// `fileName` and the line) of an unknown name or a bad value. Returns how many items were read,
// EOF when the file ends before the first, or kSceneRefused with `why` (when not null) saying
// why in a user's words.
int ReadSceneFile(std::FILE* file, const char* fileName, SceneDescription* scene, std::string* why);

// The text of the scene file for `scene`: the items on the first line, then a line for each
// setting given (a line for each of the frame's points). ReadSceneFile reads it back to the same
// scene.
std::string FormatSceneFile(const SceneDescription& scene);
