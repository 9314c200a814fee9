#pragma once

#include "media/web_file.h"

#include <string>

// Scenes and their files named by web addresses: `veltra URL` opens a scene file on a web
// server, whose items name files beside it on the same server (or by URLs of their own), and a
// scene file on disk may name its tiled scene's files by URLs.

// The address of the item `item` of the scene read from `sceneUrl`: an http(s) URL as it is,
// any other item relative to the scene's folder on its server. False with `why`, in a user's
// words, for an item that names a file of this computer (an absolute path, a drive, another
// scheme): a server's scene must not make the viewer open the user's files.
bool ResolveSceneItem(const std::string& sceneUrl, const std::string& item, std::string* address,
                      std::string* why);
