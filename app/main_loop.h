#pragma once

// Handles every waiting message and, whenever none waits, runs one frame: the frame timer, the
// camera's input and the drawing. While the window is minimised it draws nothing and waits for
// messages; while another window has the keyboard focus it draws at most 30 frames a second,
// waiting for messages between them. Returns the quit request's exit code after shutting down.
int RunMessageLoop();
