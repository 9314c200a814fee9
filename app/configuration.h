#pragma once

#include "app/scene_file.h"
#include "app/settings.h"

#include <cstddef>

// The two text files that configure a run: options.txt and the scene description file.

// The text shown for an options or scene file that cannot be used.
extern const char* const kCantReadOptionsMessage;

// Sets the application record's settings and render flags to their defaults and clears its
// handles; the camera's speed and mouse settings go back to their defaults.
void SetDefaults();

// Hands the camera the speed and the mouse settings it flies and turns by, once the settings
// are read: the speed keys change the camera's speed during the run, never the setting's.
void GiveTheCameraItsSettings();

// Overrides the defaults from options.txt in the working directory: up to five integers,
// window width, window height, view depth, colour bits and the full-screen switch (1 = full
// screen). Shows a message when the file cannot be opened or does not start with a number.
// Lines of settings may follow the numbers (settings.h); they give warnings on standard
// error, never a message box.
void ReadOptionsFile();

// The longest path of a scene file that the command line may give: the longest Linux takes.
// Windows starts no program whose command line is longer than 32767 characters.
constexpr std::size_t kMaxScenePath = 4095;

// The scene named by `path` (the default scene for a null path, its files from the viewer's
// own scene folder where the working folder lacks them: own_files.h). Items missing from the
// file keep their defaults; the heightmap and texture it names are looked up beside it when
// it was named with a folder (own_files.h); a file that cannot be opened or read, or a path
// longer than kMaxScenePath, shows a message that names the scene file and why under its
// designed text, and gives the default scene. The scene's settings are read too
// (scene_file.h); bad ones give warnings on standard error. A `path` that is an http:// or
// https:// URL names a scene file on a web server (remote_scene.h), refused the same way.
SceneDescription DecideScene(const char* path);

// Takes the scene's settings into the application record: a setting that options.txt gave wins
// over the scene's (the renderer, the ground clearance, the sky, the look of nodata), the
// scene's over the defaults; any scene setting makes the run one with settings (the keys hint);
// the start view's eye and target each replace the designed one; the view depth grows to the
// scene's when that is larger. True when the view depth grew, so that the projection must be set
// again.
bool ApplySceneSettings(const SceneSettings& settings);
