#pragma once

#include <cstdio>

// The settings that options.txt may hold after its five numbers, one "name value" a line.

enum class TerrainRenderer { Designed, Lod };

// The flying speed stays within these bounds, whether set in the file or by the speed keys.
constexpr float kMinSpeed = 0.001f;
constexpr float kMaxSpeed = 1000000.0f;

struct Settings {
    TerrainRenderer renderer = TerrainRenderer::Designed;
    // The largest screen-space error of the lod renderer, in pixels.
    float pixelError = 1.0f;
    // Flying speed in world units a second.
    float speed = 50.0f;
};

// Reads "name value" lines from `file` up to its end into `settings`; the first line read is
// line `firstLine` of options.txt. Blank lines are passed over. An unknown name or a bad value
// writes a warning naming the line to `warnings` and leaves that setting as it was. Returns
// which settings the lines gave, for SettingGiven.
unsigned ReadSettings(std::FILE* file, int firstLine, Settings* settings, std::FILE* warnings);

// Whether the setting called `name` is among those `given` (a result of ReadSettings).
bool SettingGiven(unsigned given, const char* name);

// Reads a renderer's name as the files spell it; false for any other word.
bool ParseRendererName(const char* word, TerrainRenderer* renderer);

// The name of a renderer as the file spells it.
const char* RendererName(TerrainRenderer renderer);
