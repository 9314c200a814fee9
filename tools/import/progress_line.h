#pragma once

#include <chrono>

// An import's progress on standard error, for the tool: nothing during the first second, then
// one line rewritten in place with the stage and its percentage.
struct ProgressLine {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const char* stage = nullptr;
    int shownPercent = -1;
    bool shown = false;

    // `fraction` of `stage` is done.
    void Show(const char* stage, double fraction);
    // Ends the line, if one was shown.
    void Finish();

    // Show on the ProgressLine `line` points to, as an ImportProgressFunction.
    static void ShowOn(void* line, const char* stage, double fraction) {
        static_cast<ProgressLine*>(line)->Show(stage, fraction);
    }
};
