#include "platform/entry.h"
#include "platform/win32/error_output.h"
#include "platform/win32/win32_window.h"

// The system's entry point of a Windows program. The command line is the text after the
// program's name and the blanks that follow it, as the system gives it, quotes and all. The
// previous instance and the show command play no part: the window is always shown normally.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    KeepProgramInstance(instance);
    SendStandardErrorToTheDebuggerWithoutOne();
    return ProgramMain(commandLine);
}
