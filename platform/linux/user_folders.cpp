/*
 * Finds the user's folders and the program's own from the environment, the xdg-user-dir command
 * and /proc, and tests what a path names. A folder that cannot be determined comes back as an
 * empty string, which callers have to check for.
 */
#include "platform/user_folders.h"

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
    // Reading the rest lets the command finish writing before its pipe closes, which could
    // otherwise end it with SIGPIPE.
    while (std::fgetc(pipe) != EOF) {
    }
    pclose(pipe);
    return line;
}

std::string WithoutTrailingSlashes(std::string path) {
    // The size check keeps the root folder "/" from becoming empty.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

} // namespace

std::string PlatformPicturesFolder() {
    std::string folder = WithoutTrailingSlashes(FirstLineOf("xdg-user-dir PICTURES 2>/dev/null"));
    std::string home = WithoutTrailingSlashes(PlatformHomeFolder());
    // xdg-user-dir answers with the home folder when no pictures folder is set, so that answer
    // counts as none.
    return folder == home ? "" : folder;
}

std::string PlatformHomeFolder() {
    const char* home = std::getenv("HOME");
    return home == nullptr ? "" : home;
}

// The XDG base directory rules ignore a relative path.
std::string PlatformUserCacheFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return WithoutTrailingSlashes(cache);
    }
    std::string home = WithoutTrailingSlashes(PlatformHomeFolder());
    return home.empty() ? home : home + "/.cache";
}

std::string PlatformProgramFolder() {
    char buffer[4096];
    // readlink adds no terminating null, so the string is built from `length`.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) {
        return "";
    }
    std::string path(buffer, static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    // "/usr/bin/app" gives "/usr/bin", while "/app" gives "/".
    return slash == std::string::npos ? "" : path.substr(0, slash == 0 ? 1 : slash);
}

bool PlatformIsFolder(const std::string& path) {
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

bool PlatformExists(const std::string& path) {
    struct stat status;
    // lstat does not follow links, so a link whose target is gone still exists here.
    return !path.empty() && lstat(path.c_str(), &status) == 0;
}
