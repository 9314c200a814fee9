#pragma once

#include <cstdint>
#include <optional>

// Counts frames and, once per counting period of more than one second, publishes the count of
// that period for the frame-rate overlay.
struct FrameTimer {
    // Ticks in the latest completed period, the closing tick included.
    float framesPerSecond;
    // Ticks since the latest publication.
    float frameCount;
    // Clock reading in milliseconds at the latest publication; empty before the first.
    std::optional<std::uint32_t> lastPublishTime;

    FrameTimer();

    // Counts one frame; called once per frame, first thing.
    void Tick();
};
