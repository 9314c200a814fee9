#pragma once

#include <string>

// The user's folders and the questions asked of a folder before a file is written into it
// (linux/user_folders.cpp, win32/user_folders.cpp).

// The folder the user's desktop keeps pictures in, or "" when the system names none: on Linux
// `xdg-user-dir PICTURES`, where an answer that is only the home folder, which is what it says
// when no pictures folder is set up, counts as none; on Windows the known Pictures folder.
std::string PlatformPicturesFolder();

// The user's home folder ($HOME; on Windows %USERPROFILE%), or "" when it is not set.
std::string PlatformHomeFolder();

// The program's working folder, or "" when it cannot be read (it was removed, say).
std::string PlatformWorkingFolder();

// Whether `path` names a folder.
bool PlatformIsFolder(const std::string& path);

// Whether a file can be made in the folder `path` now: one is made and removed again, since a
// folder's permission bits do not say (the superuser writes past them; a read-only or removed
// folder refuses even the superuser).
bool PlatformCanMakeFilesIn(const std::string& path);

// The folder that holds this program's executable (/proc/self/exe; GetModuleFileName), or ""
// when the system does not say.
std::string PlatformProgramFolder();
