#pragma once

#include <string>
#include <vector>

// Runs another program in this one's place, in the folder `folder`, with `arguments` (the
// program's path first) passed as they are, through no shell: on Linux the process becomes
// the program (execvp: a bare name is looked up in PATH); on Windows the program is started
// (CreateProcessW, each argument quoted as the C run-time reads it back; a bare name is looked
// up as the system looks up a command, PATH last) and this process
// waits for it and ends with its exit code. Returns only when the program cannot be started,
// with `why` saying why in a user's words.
void PlatformBecomeProgram(const std::string& folder, const std::vector<std::string>& arguments,
                           std::string* why);

// Whether standard error reaches someone: a terminal, or on Windows a console. A program
// started from the desktop's menu or a file manager's "Open with" has neither, and shows what
// it must say some other way.
bool PlatformIsErrorOutputSeen();

// A program started beside this one by PlatformStartProgram, whose standard output and standard
// error this one reads.
struct PlatformProgram;

// Starts the program at the path `arguments[0]` in this program's working folder, with the
// arguments passed as they are, through no shell (posix_spawn; on Windows CreateProcessW, each
// argument quoted as above, with no console window of its own), its standard input empty and
// its standard output and error each in a pipe to this program. Null, with `why` saying why in
// a user's words, when it cannot be started.
PlatformProgram* PlatformStartProgram(const std::vector<std::string>& arguments, std::string* why);

// Adds to `output` and `errors` what the program wrote to its standard output and error since
// the last call, waiting at most `waitMs` milliseconds for something to read. True while the
// program runs; once it has ended and all it wrote has been read, false with its exit code in
// `exitCode` (128 and the signal's number on Linux for a program a signal ended).
bool PlatformReadProgram(PlatformProgram* program, int waitMs, std::string* output,
                         std::string* errors, int* exitCode);

// Ends the program if it still runs (SIGTERM, which lets it tidy up; on Windows TerminateProcess),
// waits for it and lets the record go.
void PlatformEndProgram(PlatformProgram* program);
