#pragma once

#include <cstdio>
#include <string>

// The settings that options.txt may hold after its five numbers, one "name value" a line.

// The terrain renderers by the names the files give them: "designed" and "lod". What each does
// is its row of the renderer table (app/renderer_table.h), in this order.
enum class TerrainRenderer { Designed, Lod };
constexpr int kRendererNameCount = 2;

// The flying speed stays within these bounds, whether set in the file or by the speed keys.
constexpr float kMinSpeed = 0.001f;
constexpr float kMaxSpeed = 1000000.0f;

// The ground clearance of a run that keeps none: the camera flies through the terrain.
constexpr float kGroundClearanceOff = -1.0f;

// The perspective's vertical field of view as designed, in degrees.
constexpr float kDesignedFieldOfView = 45.0f;

struct Settings {
    TerrainRenderer renderer = TerrainRenderer::Designed;
    // The largest screen-space error of the lod renderer, in pixels.
    float pixelError = 1.0f;
    // Flying speed in world units a second.
    float speed = 50.0f;
    // How far the camera keeps above the terrain under it, in world units; negative is off.
    float groundClearance = kGroundClearanceOff;
    // A sky behind the terrain and fog over the last part of the view depth.
    bool sky = false;
    // Where F12 writes its screenshots; empty for the user's pictures folder.
    std::string screenshotFolder;
    // The mouse turn is this many times the designed turn per pixel.
    float mouseSensitivity = 1.0f;
    // Moving the mouse up tilts the view down.
    bool invertMouse = false;
    // The perspective's vertical field of view, in degrees.
    float fieldOfView = kDesignedFieldOfView;
};

// Reads "name value" lines from `file` up to its end into `settings`; the first line read is
// line `firstLine` of options.txt. Blank lines are passed over. An unknown name or a bad value
// writes a warning naming the line (diagnostics.h) and leaves that setting as it was. Returns
// which settings the lines gave, for SettingGiven.
unsigned ReadSettings(std::FILE* file, int firstLine, Settings* settings);

// Whether the setting called `name` is among those `given` (a result of ReadSettings).
bool SettingGiven(unsigned given, const char* name);

// Reads a renderer's name as the files spell it; false for any other word.
bool ParseRendererName(const char* word, TerrainRenderer* renderer);

// Reads a ground clearance as the files spell it: "off" or a number of units from 0 to 1000000;
// false for any other word.
bool ParseGroundClearanceValue(const char* word, float* clearance);

// Reads "on" or "off"; false for any other word.
bool ParseOnOff(const char* word, bool* on);

// The name of a renderer as the file spells it.
const char* RendererName(TerrainRenderer renderer);
