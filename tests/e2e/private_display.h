#pragma once

#include <optional>
#include <string>

// Every test program that drives windows has an X display of its own: a virtual one (Xvfb,
// 1024 x 768 at 24 bits) with the openbox window manager, started before its first test and
// ended with the program. Tests therefore run side by side without sharing a mouse, a keyboard
// or a focus. DISPLAY names it for the test and every program the test starts.
//
// Programs run under Wine are the exception: every Wine program of one Wine prefix talks to the
// prefix's one desktop process, which stays on the display it was started on. Their tests set
// VELTRA_TEST_DISPLAY=shared and run one at a time on the run's display (DISPLAY as given,
// scripts/with_display.sh).

// Why the program has no display, or nothing when it has: Xvfb or openbox is not installed or
// did not start in time; with a shared display, DISPLAY is not set or does not answer.
std::optional<std::string> WhyNoPrivateDisplay();
