#pragma once

// Where the program has no standard error (started from Explorer, which gives a program of
// the windows subsystem no console), what it writes there goes to the debugger output instead,
// one call of OutputDebugStringA a line, so that the reasons for refused files can still be
// read (in a debugger, or a viewer of debug output). With a standard error, nothing changes.
void SendStandardErrorToTheDebuggerWithoutOne();
