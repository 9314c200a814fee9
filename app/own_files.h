#pragma once

#include <string>

// Where the viewer finds the files it reads by name. The working folder comes first, as it
// always has; the viewer's own files (the font image and the default landscape's heightmap and
// texture) that it lacks come from the program's scene folder, so that the viewer started in
// any folder draws its text and its landscape; and the files a scene file names are found
// beside the scene file.

// `name` when the working folder has it; else its path in the first of the program's scene
// folders that has it (on Linux the installed one, share/veltra beside the program's bin
// folder, then a build's, data beside its app folder; on Windows the program's own folder);
// else `name` unchanged, so that a refusal names the file the viewer looked for first.
std::string OwnFile(const std::string& name);

// The file `name` that the scene file at `scenePath` names: beside the scene file when the
// scene was named with a folder and the file is there; else `name` in the working folder,
// where the viewer always looked (and which a refusal then names). An absolute name, or a
// scene named without a folder, keeps `name`.
std::string SceneNamedFile(const std::string& scenePath, const std::string& name);
