/*
 * Makes CheckLine the destination for diagnostics, so every line sent there is checked as it is
 * reported.
 */
#include "fuzz/diagnostics_checks.h"

#include "fuzz/fuzz_input_file.h"
#include "media/diagnostics.h"

#include <cstring>

namespace {

void CheckLine(const char* line) {
    Require(std::strncmp(line, kDiagnosticsPrefix, std::strlen(kDiagnosticsPrefix)) == 0,
            "every diagnostics line begins with the prefix");
    for (const char* at = line; *at != '\0'; ++at) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the test without
        // this cast.
        unsigned char byte = static_cast<unsigned char>(*at);
        Require(byte >= 0x20 && byte != 0x7F, "no control character in a diagnostics line");
    }
}

} // namespace

void CheckDiagnosticsLines() {
    SetDiagnosticsDestination(CheckLine);
}
