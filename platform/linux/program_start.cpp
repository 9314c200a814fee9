#include "platform/program_start.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

void PlatformBecomeProgram(const std::string& folder, const std::vector<std::string>& arguments,
                           std::string* why) {
    if (chdir(folder.c_str()) != 0) {
        *why = std::string("cannot be started: its folder cannot be entered (") +
               std::strerror(errno) + ")";
        return;
    }
    std::vector<char*> vector;
    for (const std::string& argument : arguments) {
        vector.push_back(const_cast<char*>(argument.c_str()));
    }
    vector.push_back(nullptr);
    execvp(vector[0], vector.data());
    *why = std::string("cannot be started (") + std::strerror(errno) + ")";
}
