#pragma once

#include <cstddef>
#include <cstdio>

// What the command line asks for before any window opens. The whole line is the scene file's
// path, as ever, or an elevation model's (ElevationModelKind), which the viewer imports
// (elevation_import.h); three lines end the run at once instead: `--help` and `--version`
// (alone on the line) print to `out` and give exit code 0, and `--error-box TEXT` shows TEXT
// (escaped, at most kMostErrorBoxText bytes) in the start-up error box (error_box.h) and gives
// exit code 1, which is how veltra-import --view started from the desktop shows its refusal
// where standard error reaches nobody. Returns true when the run ends here, with its exit code
// in `exitCode`.
// The option that shows its text in the error box, and the most of the text the box shows.
constexpr char kErrorBoxOption[] = "--error-box";
constexpr std::size_t kMostErrorBoxText = 2000;

bool AnswerCommandLine(const char* commandLine, std::FILE* out, int* exitCode);

// The kind of elevation model the file at `path` is ("a TIFF image", ...), recognised by its
// first bytes or, for headerless SRTM tiles, by its name; null for anything else, a file that
// cannot be opened included.
const char* ElevationModelKind(const char* path);
