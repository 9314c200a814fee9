#pragma once

#include <cstdio>

// What the command line asks for before any window opens. The whole line is the scene file's
// path, as ever, or an elevation model's (ElevationModelKind), which the viewer imports
// (elevation_import.h); two lines end the run at once instead: `--help` and `--version` (alone
// on the line) print to `out` and give exit code 0. Returns true when the run ends here, with
// its exit code in `exitCode`.
bool AnswerCommandLine(const char* commandLine, std::FILE* out, int* exitCode);

// The kind of elevation model the file at `path` is ("a TIFF image", ...), recognised by its
// first bytes or, for headerless SRTM tiles, by its name; null for anything else, a file that
// cannot be opened included.
const char* ElevationModelKind(const char* path);
