#include "media/diagnostics.h"

#include "media/escaped_text.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// One call, so that the line reaches an unbuffered standard error whole.
void WriteToStandardError(const char* line) {
    std::fprintf(stderr, "%s\n", line);
}

DiagnosticsDestination destination = WriteToStandardError;

} // namespace

DiagnosticsDestination SetDiagnosticsDestination(DiagnosticsDestination next) {
    DiagnosticsDestination previous = destination;
    destination = next != nullptr ? next : WriteToStandardError;
    return previous;
}

void WriteDiagnostic(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string line = kDiagnosticsPrefix;
    if (length > 0) {
        std::size_t start = line.size();
        line.resize(start + static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&line[start], static_cast<std::size_t>(length) + 1, format, arguments);
        line.resize(start + static_cast<std::size_t>(length));
    }
    va_end(arguments);
    destination(line.c_str());
}

// The path comes from the user or from a file's bytes, so it is escaped before it is echoed.
void ReportFileProblem(const char* what, const char* path, const std::string& cause) {
    WriteDiagnostic("%s", FileProblemText(what, path, cause).c_str());
}

std::string FileProblemText(const char* what, const char* path, const std::string& cause) {
    return std::string(what) + " \"" + EscapedPath(path) + "\": " + cause;
}
