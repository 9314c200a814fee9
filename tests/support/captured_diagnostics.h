#pragma once

#include "media/diagnostics.h"

#include <string>
#include <vector>

// Takes the diagnostics lines (diagnostics.h) written while it lives, each whole with its
// prefix and without its line end, in place of where they went before, and puts that
// destination back when it goes. One made inside another's life takes the lines until it goes.
class CapturedDiagnostics {
public:
    CapturedDiagnostics() : previous(SetDiagnosticsDestination(Keep)), previousCapture(Active()) {
        Active() = this;
    }
    ~CapturedDiagnostics() {
        Active() = previousCapture;
        SetDiagnosticsDestination(previous);
    }
    CapturedDiagnostics(const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator=(const CapturedDiagnostics&) = delete;

    const std::vector<std::string>& Lines() const { return lines; }
    // Every line, each followed by a line end, as standard error would have shown them.
    std::string Text() const {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        return text;
    }

private:
    static CapturedDiagnostics*& Active() {
        static CapturedDiagnostics* active = nullptr;
        return active;
    }
    static void Keep(const char* line) { Active()->lines.push_back(line); }

    DiagnosticsDestination previous;
    CapturedDiagnostics* previousCapture;
    std::vector<std::string> lines;
};
