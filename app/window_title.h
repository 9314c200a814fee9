#pragma once

// The main window's title, which is also its window class name. The end-to-end tests find the
// viewer's window by it.
inline constexpr char kWindowTitle[] = "Veltra v0.1";
