#pragma once

#include "app/setting_lines.h"
#include "app/setting_table.h"

#include <cstdio>
#include <string>

// The settings that options.txt may hold after its five numbers, one "name value" a line; each
// is a row of the setting table (setting_table.h), which gives its range and default.

// The flying speed stays within these bounds, whether set in the file or by the speed keys.
constexpr float kMinSpeed = static_cast<float>(kSpeedSetting.least);
constexpr float kMaxSpeed = static_cast<float>(kSpeedSetting.most);

// The ground clearance of a run that keeps none: the camera flies through the terrain.
constexpr float kGroundClearanceOff = kSettingOff;

// The settings as read at start-up, which the run does not change: what the run changes (the
// renderer F2 switches to, the speed the speed keys set) is kept in the application record.
struct Settings {
    // The renderer the run starts with.
    TerrainRenderer renderer = TerrainRenderer::Designed;
    // The largest screen-space error of the lod renderer, in pixels.
    float pixelError = static_cast<float>(kPixelErrorSetting.byDefault);
    // The flying speed the run starts with, in world units a second.
    float speed = static_cast<float>(kSpeedSetting.byDefault);
    // How far the camera keeps above the terrain under it, in world units; negative is off.
    float groundClearance = static_cast<float>(kGroundClearanceSetting.byDefault);
    // A sky behind the terrain and fog over the last part of the view depth.
    bool sky = false;
    // Where F12 writes its screenshots; empty for the user's pictures folder.
    std::string screenshotFolder;
    // The mouse turn is this many times the designed turn per pixel.
    float mouseSensitivity = static_cast<float>(kMouseSensitivitySetting.byDefault);
    // Moving the mouse up tilts the view down.
    bool invertMouse = false;
    // The perspective's vertical field of view, in degrees.
    float fieldOfView = static_cast<float>(kFieldOfViewSetting.byDefault);
    // The flying speed grows and shrinks with the eye's height above the ground
    // (app/height_speed.h).
    bool speedFollowsHeight = false;
    // The green reference grid at height 0, as designed.
    bool grid = true;
    // The memory a tiled scene's tiles may take, in megabytes.
    int memoryBudget = static_cast<int>(kMemoryBudgetSetting.byDefault);
    // How nodata is drawn in a scene that marks it; no sample is nodata in any other.
    NodataLook nodataLook = NodataLook::Grey;
    // A scale bar and a north arrow over a scene whose frame gives the ground's metres.
    bool scaleBar = false;
    // The scene's real-world frame, from its settings (none for a scene that gives none).
    RealWorldFrame frame;
    // The disk cache of tiles fetched from web servers, in megabytes (0: none).
    int tileCacheMb = static_cast<int>(kTileCacheSetting.byDefault);
    // The CA certificates web servers are verified against; empty for the system's.
    std::string tlsCaFile;
};

// The settings of options.txt, one for each row of the setting table that options.txt may give.
constexpr int kOptionsSettingCount = 16;
extern const SettingKind<Settings> kOptionsSettings[kOptionsSettingCount];

// Reads "name value" lines from `file` up to its end into `settings`; the first line read is
// line `firstLine` of options.txt. Blank lines are passed over. An unknown name or a bad value
// writes a warning naming the line (diagnostics.h) and leaves that setting as it was. Returns
// which settings the lines gave, for SettingGiven.
unsigned ReadSettings(std::FILE* file, int firstLine, Settings* settings);

// Whether the setting of `row` is among those `given` (a result of ReadSettings).
bool SettingGiven(unsigned given, const SettingRow& row);
