#include "app/win_main.h"

#include <string>

// The command line is the arguments joined with single blanks, as the shell left them.
int main(int argc, char** argv) {
    std::string commandLine;
    for (int index = 1; index < argc; ++index) {
        if (index > 1) {
            commandLine += ' ';
        }
        commandLine += argv[index];
    }
    return ProgramMain(commandLine.c_str());
}
