#include "platform/user_folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The first line a command prints, without its line end; "" when it cannot be run.
std::string FirstLineOf(const char* command) {
    std::FILE* pipe = popen(command, "r");
    if (pipe == nullptr) {
        return "";
    }
    std::string line;
    for (int c = std::fgetc(pipe); c != EOF && c != '\n'; c = std::fgetc(pipe)) {
        line += static_cast<char>(c);
    }
    while (std::fgetc(pipe) != EOF) {
    }
    pclose(pipe);
    return line;
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string PlatformPicturesFolder() {
    std::string folder = WithoutTrailingSlashes(FirstLineOf("xdg-user-dir PICTURES 2>/dev/null"));
    std::string home = WithoutTrailingSlashes(PlatformHomeFolder());
    return folder == home ? "" : folder;
}

std::string PlatformHomeFolder() {
    const char* home = std::getenv("HOME");
    return home == nullptr ? "" : home;
}

std::string PlatformWorkingFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) == nullptr ? "" : buffer;
}

bool PlatformIsFolder(const std::string& path) {
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool PlatformCanMakeFilesIn(const std::string& path) {
    if (!PlatformIsFolder(path)) {
        return false;
    }
    std::string probe = path + "/.veltra-write-probe-" + std::to_string(getpid());
    int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file < 0) {
        return false;
    }
    close(file);
    unlink(probe.c_str());
    return true;
}

std::string PlatformProgramFolder() {
    char path[4096];
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    std::string program(path, static_cast<std::size_t>(length));
    std::size_t slash = program.find_last_of('/');
    return slash == std::string::npos ? "" : program.substr(0, slash == 0 ? 1 : slash);
}
