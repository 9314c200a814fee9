#pragma once

// Handles every waiting message and, whenever none waits, runs one frame: the frame timer, the
// camera's input and the drawing. Returns the quit request's exit code after shutting down.
int RunMessageLoop();
