#pragma once

#include "platform/window.h"

#include <string>

// A file given to the viewer that is an elevation model rather than a scene file (by its first
// bytes, ElevationModelKind in command_line.h) is imported by veltra-import, when it stands
// beside the viewer, as `veltra-import --view` imports it: into the same cache folder, an
// unchanged earlier import re-used. The importer decides whether it reads the file; the path
// reaches it as one argument after `--`, through no shell.

// veltra-import for this viewer: beside it (an installation's bin/, the Windows zip), or in the
// build beside the viewer's; "" when neither holds it.
std::string FindImporter();

enum class ImportOutcome {
    Imported, // the working folder is the import's cache folder, the scene is in `scenePath`
    Refused,  // the cause is told: on standard error, and in the box for an unreadable scene
    Ended,    // the window was closed (or the program asked to end) during the import
};

// The main window's title while the file at `path` is imported: "Importing NAME...", NAME the
// file's name without its folders.
std::string ImportingTitle(const char* path);

// Imports the elevation model at `path`, of kind `kind`, with `importer` (FindImporter; ""
// refuses it with the cause), while `window`, opened with the ImportingTitle, waits with its
// messages taken (a close ends the importer); the importer's lines are passed on to standard
// error. The window's title is the viewer's own again when the import ends.
ImportOutcome ImportElevationModel(PlatformWindow* window, const std::string& importer,
                                   const char* path, const char* kind, std::string* scenePath);
