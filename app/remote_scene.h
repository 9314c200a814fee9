#pragma once

#include "media/range_reader.h"

#include <cstdint>
#include <string>

struct SceneDescription;

// The viewer's files on web servers (media/web_file.h): one HTTP transport for the run, started
// by the first file opened, and the options every file opens with: the run's tls-ca-file, the
// disk cache of tile-cache-mb megabytes under the user's cache folder (veltra/tiles) and the
// run's problems named, so that a server that does not answer is named once for the run.

// Starts the run's transport unless it runs already; false with `why` when it cannot start.
// Files may then be opened on several threads at once.
bool StartRunWebFiles(std::string* why);

// Opens the file at `url` (http:// or https://) into `reader`, starting the run's transport
// first if need be; false with `why`, in a user's words, when it cannot.
bool OpenRunWebFile(const std::string& url, RangeReader* reader, std::string* why);

// Stops the run's transport; every web file must be closed before.
void StopRunWebFiles();

// The most bytes a scene file on a web server may hold: a scene file is a line of items and a
// few settings, and the viewer reads it whole before anything else.
constexpr std::uint64_t kMostRemoteSceneBytes = 1 << 20;

// Reads the scene file at `url` into `scene`: its items and settings as from a file on disk
// (scene_file.h; warnings name the URL as shown), its heightmap and texture items resolved
// against the URL (scene_address.h). False with `why` when it cannot be fetched, is larger than
// kMostRemoteSceneBytes, is refused as a scene file is, or names a file of this computer.
bool ReadRemoteScene(const char* url, SceneDescription* scene, std::string* why);

// The name messages give the scene at `path`: a URL without its credentials, a path as it is.
std::string ShownScenePath(const char* path);

// The window's title for the scene at `url`: the URL as shown, then the viewer's name.
std::string RemoteSceneTitle(const char* url);
