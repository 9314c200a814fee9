#pragma once

#include <chrono>

// Progress of long work on standard error: nothing during the first second, then one line
// rewritten in place with the stage and its percentage.
struct ImportProgress {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    const char* stage = nullptr;
    int shownPercent = -1;
    bool shown = false;

    // `fraction` of `stage` is done.
    void Report(const char* stage, double fraction);
    // Ends the progress line, if one was shown.
    void Finish();
};
