#pragma once

#include <cstdio>

// What the command line asks for before any window opens. The whole line is the scene file's
// path, as ever; three lines end the run at once instead: `--help` and `--version` (alone on
// the line) print to `out` and give exit code 0, and a path that names an elevation model
// rather than a scene file (a TIFF, PNG, ASCII grid or SRTM height file) is refused in one
// diagnostics line (diagnostics.h) that names the import command which views it, with exit
// code 1. Returns true when the run ends here, with its exit code in `exitCode`.
bool AnswerCommandLine(const char* commandLine, std::FILE* out, int* exitCode);

// The kind of elevation model the file at `path` is ("a TIFF image", ...), recognised by its
// first bytes or, for headerless SRTM tiles, by its name; null for anything else, a file that
// cannot be opened included.
const char* ElevationModelKind(const char* path);
