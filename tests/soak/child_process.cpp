/*
 * Looks through /proc for this process's child that runs a given program, and reads a process's
 * resident memory; both answer -1 when they find nothing.
 */
#include "tests/soak/child_process.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The parent's id from /proc/PID/stat: the fourth field, counted after the command name in
// parentheses, which may itself hold blanks and parentheses.
pid_t ParentOf(const std::filesystem::path& processFolder) {
    std::ifstream file(processFolder / "stat");
    std::string stat;
    std::getline(file, stat);
    // The last parenthesis ends the name: "12 (a) b) S 7" leaves " S 7", state S and parent 7.
    std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
        return -1;
    }
    std::istringstream fields(stat.substr(nameEnd + 1));
    char state = 0;
    pid_t parent = -1;
    fields >> state >> parent;
    return fields ? parent : -1;
}

} // namespace

pid_t FindChildRunning(const std::string& path) {
    std::error_code error;
    // Links are resolved because the exe link compared below names the real file.
    std::filesystem::path program = std::filesystem::canonical(path, error);
    if (error) {
        return -1;
    }
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos ||
            ParentOf(entry.path()) != getpid()) {
            continue;
        }
        // A process may end during the search; the failed read then gives an empty path, which
        // matches no program.
        std::error_code unreadable;
        if (std::filesystem::read_symlink(entry.path() / "exe", unreadable) == program) {
            return static_cast<pid_t>(std::atoi(name.c_str()));
        }
    }
    return -1;
}

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // The number ends at the unit: "VmRSS:  1234 kB" gives 1234.
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}
