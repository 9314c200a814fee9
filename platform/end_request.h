#pragma once

// Whether the user has asked the program to end: SIGTERM or SIGINT, or the window's close.
// A frame's drawing asks between its parts (the designed renderer between the octree's
// leaves, the lod renderer between its walk and its drawing) and draws no more terrain once it
// is true, so that even a frame of many seconds ends soon after the request. The request
// itself reaches the message loop as the window's Close message (a signal's once the frame is
// done), which ends the program as a close always does.
//
// The window's close is the backend's to see (PlatformSetCloseLook). The Win32 backend sets
// no look: there the close waits in the thread's queue until the frame is done, and the
// console's Ctrl+C ends the process at once through the system's own handler.
bool PlatformIsEndAsked();

// For the backends. Sets the function that tells whether the window's close waits (null:
// none).
void PlatformSetCloseLook(bool (*look)());
// Linux: SIGTERM and SIGINT set the request from now on, in place of any handler (SDL sets its
// own only where none is set); a signal the program was started with ignored stays ignored.
// From the first ending signal the program has kEndDeadlineMs to reach exit(); past that it
// ends there and then with exit status 0.
void PlatformWatchEndingSignals();

// How long after an ending signal the program ends at the latest, on Linux.
constexpr long kEndDeadlineMs = 500;

// Linux: starts the same deadline for a request to end that is not a signal (the window's
// close seen during a frame); nothing once a deadline runs, or before the signals are watched.
void PlatformStartEndDeadline();
// Linux: true once, for the first ending signal that came, for the backend to turn into the
// window's Close.
bool PlatformTakeEndingSignal();
