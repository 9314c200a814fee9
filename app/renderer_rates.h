#pragma once

#include "app/setting_table.h"
#include "view/frame_timer.h"

#include <cstdint>
#include <optional>

// The frame rate each renderer has had on this map, counted by the frame timer over periods
// that one renderer drew alone, and the one-line warning that a renderer is slower than
// kSlowFrameRate here: shown when F2 switches to a renderer already measured so slow, or as
// soon as the first whole period of the renderer switched to measures it so.

constexpr float kSlowFrameRate = 5.0f;
constexpr int kMeasuredRenderers = 2; // one for each TerrainRenderer
// How long the warning stays in the window, from the first frame that shows it.
constexpr std::uint32_t kSlowRendererWarningMilliseconds = 5000;

struct RendererRates {
    // The latest rate of each renderer on this map; empty before a whole period of its own.
    std::optional<float> rate[kMeasuredRenderers];
    // The frame timer's publication seen last, and whether a switch fell in the period since.
    std::optional<std::uint32_t> seenPublication;
    bool periodMixed = false;
    // The renderer F2 switched to last, while its warning is still to be decided.
    std::optional<TerrainRenderer> switchedTo;
    // The warning in force: the renderer and the clock reading of the first frame that showed
    // it (empty before that frame).
    std::optional<TerrainRenderer> warned;
    std::optional<std::uint32_t> warnedAt;

    // After each frame's tick: keeps the rate of a period that `current` drew alone, and warns
    // of the renderer switched to once it measures slow.
    void NoteFrame(const FrameTimer& timer, TerrainRenderer current);
    // F2 switched to `renderer`: warns at once where it has been measured slow on this map.
    void NoteSwitch(TerrainRenderer renderer);
    // The warning's line ("designed renderer: 1 frame a second on this map") into `line`
    // while one is due at the clock reading `now`; false when none is.
    bool WarningLine(std::uint32_t now, char* line, int capacity);
};
