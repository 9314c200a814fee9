#pragma once

#include <string>

// The viewer's one diagnostics output. Every line it writes for the user outside its boxes (a
// refused file, an ignored setting, a screenshot written, a start-up failure) goes through
// here, one whole line at a time, starting with kDiagnosticsPrefix. Text that came from outside
// the program (a path, a file's bytes, a system's message) is passed through EscapedText
// (escaped_text.h) before it is formatted in, as ReportFileProblem does for its path.

constexpr const char* kDiagnosticsPrefix = "veltra: ";

// Where the lines go: a function given each whole line, prefix included, without its line end.
// By default they go to standard error, each in one write.
using DiagnosticsDestination = void (*)(const char* line);

// Sends the lines to `destination` from now on (null: standard error again) and returns the
// destination it replaces, so that a test can capture the lines and put the old one back.
DiagnosticsDestination SetDiagnosticsDestination(DiagnosticsDestination destination);

// Writes one line: the prefix, then `format` filled in as printf fills it in, of any length.
#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void WriteDiagnostic(const char* format, ...);

// Writes FileProblemText's line. A cause that quotes outside text escapes it itself.
void ReportFileProblem(const char* what, const char* path, const std::string& cause);

// `<what> "<path>": <cause>`, the path escaped (EscapedPath), as ReportFileProblem writes it
// and a box gives it as its second line.
std::string FileProblemText(const char* what, const char* path, const std::string& cause);
