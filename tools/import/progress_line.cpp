/*
 * Keeps one line on standard error up to date, skipping calls that would print the same stage and
 * percentage again.
 */
#include "tools/import/progress_line.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr auto kQuietTime = std::chrono::seconds(1);

} // namespace

void ProgressLine::Show(const char* currentStage, double fraction) {
    int percent = static_cast<int>(fraction * 100.0);
    bool sameLine = stage != nullptr && std::strcmp(stage, currentStage) == 0;
    if (sameLine && percent == shownPercent) {
        return;
    }
    // The wait applies only until the first print; a call dropped here records nothing, so the
    // next is judged afresh.
    if (!shown && std::chrono::steady_clock::now() - start < kQuietTime) {
        return;
    }
    stage = currentStage;
    shownPercent = percent;
    shown = true;
    // Padding the stage to 20 columns overwrites what a longer name left behind.
    std::fprintf(stderr, "\rveltra-import: %-20s %3d%%", currentStage, percent);
    std::fflush(stderr);
}

void ProgressLine::Finish() {
    if (shown) {
        std::fputs("\n", stderr);
        shown = false;
    }
}
