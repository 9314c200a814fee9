#pragma once

#include "tests/support/temp_folder.h"

#include <functional>
#include <string>
#include <vector>

// The importer's table of input formats: one small asymmetric landscape written in each format
// it reads (and as raw samples), for the tests that import every format, on Linux and with the
// Windows program under Wine.

struct FormatCase {
    const char* name;
    // Writes the input into the folder; its path, or "" when it could not be written.
    std::function<std::string(const TempFolder&)> write;
    // The importer's options that the input needs beyond its path.
    std::vector<std::string> options;
};

void PrintTo(const FormatCase& format, std::ostream* out);

// Every format, each case named by `name`.
const std::vector<FormatCase>& FormatCases();
