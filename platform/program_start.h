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
