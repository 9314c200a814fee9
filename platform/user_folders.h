#pragma once

#include <string>

// The user's folders, the program's own and whether a path names a folder
// (linux/user_folders.cpp, win32/user_folders.cpp).

// The folder the user's desktop keeps pictures in, or "" when the system names none: on Linux
// `xdg-user-dir PICTURES`, where an answer that is only the home folder, which is what it says
// when no pictures folder is set up, counts as none; on Windows the known Pictures folder.
std::string PlatformPicturesFolder();

// The user's home folder ($HOME; on Windows %USERPROFILE%), or "" when it is not set.
std::string PlatformHomeFolder();

// The folder the user's programs keep their caches in, or "" when the system names none: on
// Linux $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache; on Windows
// %XDG_CACHE_HOME% when it is set (as the tests under Wine set it), else the local application
// data folder.
std::string PlatformUserCacheFolder();

// The folder that holds the running program's executable (Linux: /proc/self/exe; Windows:
// GetModuleFileNameW), or "" when the system does not say.
std::string PlatformProgramFolder();

// Whether `path` names a folder.
bool PlatformIsFolder(const std::string& path);

// Whether anything at all has the name `path` (a file, a folder, a link, a FIFO...).
bool PlatformExists(const std::string& path);
