#pragma once

// The process-wide values of the view outside the application record, defined together in
// view_globals.cpp: the camera's pitchAccumulator (camera.h) and the move-interval clock's
// moveInterval and lastMoveTime (move_interval.h).

// Puts all of them back to their values at process start, so that each test starts from the
// state the viewer starts in.
void ResetViewGlobals();
