#pragma once

#include <string>
#include <vector>

// The output folder as a scene folder the viewer can be started in: made when missing, given
// the viewer's own options.txt and font image when it lacks them, and the command that views
// the scene there.

// Makes `folder` and its parents when missing; false with the reason when that fails or a file
// stands in its place.
bool MakeOutputFolder(const std::string& folder, std::string* reason);

// The folder of the viewer's shipped files: the installed scene folder relative to this
// program's own location, or the build's data folder when the program runs from the build;
// empty when neither holds them.
std::string FindViewerDataFolder();

// The viewer next to this program (installed, or in the build); VELTRA_VIEWER, when set, wins.
std::string FindViewerProgram();

// Copies options.txt and baseFont.tga from `dataFolder` into `folder` where they are missing,
// never replacing a file that is there. Returns the names it could not supply.
std::vector<std::string> AddViewerFiles(const std::string& folder, const std::string& dataFolder);

// How a pasted command calls `viewer` (an absolute path, or "veltra" when none was found):
// "veltra" when the first veltra in `searchPath` (PATH, folders split at ':') is that program,
// else its path as a shell word (ShellWord, media/escaped_text.h), so that a viewer that is not
// installed on PATH (one in the build, or in a moved installation) is still the one that starts.
std::string ViewerCommandWord(const std::string& viewer, const char* searchPath);

// The command that shows `sceneFile` of `folder` when pasted into a shell anywhere: cd to the
// folder's absolute path, then the viewer beside this program, called as ViewerCommandWord
// says.
std::string ViewCommand(const std::string& folder, const std::string& sceneFile);
