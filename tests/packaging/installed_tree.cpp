/*
 * Installs the Release build into a staging folder and lists, records or moves the result. The
 * constructor keeps only whether the install succeeded; Paths() and Snapshot() walk the disk
 * afresh from the current root, which Move() changes. ReadContents() uses none of this state.
 */
#include "tests/packaging/installed_tree.h"
#include "tests/support/file_contents.h"

#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

// The class must declare folder before root, because root is computed from it.
InstalledTree::InstalledTree() : root(folder.File("stage")) {
    std::string command = "DESTDIR=" + Quoted(root) + " cmake --install " +
                          Quoted(VELTRA_RELEASE_BUILD) + " --prefix /usr >/dev/null";
    installed = RunShell(command).exitCode == 0;
}

bool InstalledTree::Move() {
    std::string moved = folder.File("moved");
    std::error_code error;
    fs::rename(root, moved, error);
    if (error) {
        return false;
    }
    // Changed only after the rename succeeds, so a failed move leaves root at the old place.
    root = moved;
    return true;
}

std::set<std::string> InstalledTree::Paths() const {
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        std::string path = fs::relative(entry.path(), root).string();
        paths.insert(entry.is_directory() ? path + "/" : path);
    }
    return paths;
}

std::map<std::string, std::string> InstalledTree::Snapshot() const {
    std::map<std::string, std::string> snapshot;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // Folders are recorded by time alone, so adding or removing a file also shows in its
        // parent's entry.
        std::string state = std::to_string(entry.last_write_time().time_since_epoch().count());
        if (entry.is_regular_file()) {
            state += " " + std::to_string(entry.file_size());
        }
        snapshot[fs::relative(entry.path(), root).string()] = state;
    }
    return snapshot;
}

namespace {

std::string ReadCompressed(const std::string& path) {
    std::string text;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) {
        return text;
    }
    std::array<char, 65536> chunk;
    int read = 0;
    // gzread gives 0 at the end and -1 on an error; either ends the loop, keeping the text read so
    // far.
    while ((read = gzread(file, chunk.data(), chunk.size())) > 0) {
        text.append(chunk.data(), static_cast<std::size_t>(read));
    }
    gzclose(file);
    return text;
}

} // namespace

std::string ReadContents(const std::string& path) {
    if (path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0) {
        return ReadCompressed(path);
    }
    return FileContents(path);
}
