/*
 * Keeps the latest frame rate measured for each renderer and decides when to warn that one is
 * slow. NoteFrame takes a rate when the timer publishes a new one, NoteSwitch marks the running
 * period as mixed and either warns from a known rate or waits for the next whole period, and
 * WarningLine shows the result until its time is up.
 */
#include "app/renderer_rates.h"

#include <cmath>
#include <cstdio>

namespace {

int IndexOf(TerrainRenderer renderer) {
    return static_cast<int>(renderer);
}

} // namespace

void RendererRates::NoteFrame(const FrameTimer& timer, TerrainRenderer current) {
    if (timer.lastPublishTime == seenPublication) {
        return;
    }
    // The timer's first publication closes no period, and one a switch fell in measures two
    // renderers at once.
    bool whole = seenPublication.has_value() && !periodMixed;
    seenPublication = timer.lastPublishTime;
    periodMixed = false;
    if (!whole) {
        return;
    }
    rate[IndexOf(current)] = timer.framesPerSecond;
    if (switchedTo == current) {
        switchedTo.reset();
        if (timer.framesPerSecond < kSlowFrameRate) {
            warned = current;
            warnedAt.reset();
        }
    }
}

void RendererRates::NoteSwitch(TerrainRenderer renderer) {
    periodMixed = true;
    warned.reset();
    warnedAt.reset();
    const std::optional<float>& known = rate[IndexOf(renderer)];
    if (known && *known < kSlowFrameRate) {
        warned = renderer;
        switchedTo.reset();
    } else {
        switchedTo = renderer;
    }
}

bool RendererRates::WarningLine(std::uint32_t now, char* line, int capacity) {
    if (!warned) {
        return false;
    }
    // The time runs from the first line shown, not from the switch.
    if (!warnedAt) {
        warnedAt = now;
    }
    // Unsigned subtraction stays right when the clock wraps: from 4294967000 to 704 is 1000
    // milliseconds.
    if (now - *warnedAt >= kSlowRendererWarningMilliseconds) {
        warned.reset();
        return false;
    }
    int frames = static_cast<int>(std::lround(*rate[IndexOf(*warned)]));
    std::snprintf(line, static_cast<std::size_t>(capacity),
                  "%s renderer: %d frame%s a second on this map", RendererName(*warned), frames,
                  frames == 1 ? "" : "s");
    return true;
}
