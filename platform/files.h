#pragma once

#include <cstdio>
#include <string>

// Opening the files the user names, refusing what is not a regular file.

// Opens the file for reading, in binary. Null when it cannot be opened or is not a regular
// file: a FIFO, a device, a pipe or a folder is refused before anything is read from it, so
// that it cannot block the viewer. When `why` is not null it then says which, in a user's
// words.
std::FILE* PlatformOpenRegularFile(const char* path, std::string* why);
