#pragma once

// The program's own entry, defined above the platform layer and called with the command line:
// on Windows by the backend's WinMain, the system's entry point, on Linux by main().
//
// Keeps the command line as the scene file's path, reads options.txt, opens the main window,
// prepares the scene and runs the message loop. Returns 1 when no window can be made,
// otherwise the message loop's exit code.
int ProgramMain(const char* commandLine);
