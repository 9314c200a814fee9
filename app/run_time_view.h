#pragma once

#include <cstdint>
#include <string>

// What the keys that act once have asked the frame to show or do.
struct RunTimeView {
    // F1: the panel that lists the keys.
    bool keysShown = false;
    // F3: the line with the position, the heights, the heading and the speed, and the
    // renderer's status line above the frame rate.
    bool positionShown = false;
    // F12: the next frame is written to a PNG file before its buffers are swapped.
    bool screenshotAsked = false;
    // O: the camera orbits the point it looks at instead of flying (orbit_view.h).
    bool orbiting = false;
    // The file name of the last screenshot written ("" for none) and the clock reading
    // (milliseconds) when it was, for "Saved NAME" in the window for a while after.
    std::string savedName;
    std::uint32_t savedAt = 0;
    // The "F1: keys" hint of a run with settings: shown from the first frame that draws it,
    // whose clock reading (milliseconds) is kept, for a few seconds.
    bool hintArmed = false;
    bool hintStarted = false;
    std::uint32_t hintStart = 0;
};
