#pragma once

#include <windows.h>

#include <string>

// A system error of a file or program operation in the words the C library uses for the same
// failure on POSIX ("No such file or directory"), so that a message reads alike on both;
// "system error N" for one without such words.
std::string PosixWordsFor(DWORD error);
