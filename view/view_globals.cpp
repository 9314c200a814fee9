/*
 * Defines and resets the view's shared state.
 */
#include "view/view_globals.h"

#include "view/camera.h"
#include "view/move_interval.h"

float pitchAccumulator = 0.0f;
float moveInterval = 0.0f;
std::optional<std::uint32_t> lastMoveTime;

void ResetViewGlobals() {
    pitchAccumulator = 0.0f;
    moveInterval = 0.0f;
    // Empty rather than 0, so the next update measures no interval.
    lastMoveTime.reset();
}
