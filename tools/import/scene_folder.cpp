/*
 * Readies the folder an import writes to and words the shell command that opens the result in the
 * viewer. The lookups join fixed relative paths to the program's own folder and take the first
 * that exists on disk. ViewCommand ties them together: it gets the program from FindViewerProgram
 * and lets ViewerCommandWord choose between the bare name and a path. The lookups pass an
 * error_code, so a path that cannot be queried counts as not found instead of throwing.
 */
#include "tools/import/scene_folder.h"

#include "media/escaped_text.h"
#include "platform/user_folders.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The files the viewer reads from its working folder besides the scene's own.
const char* const kViewerFiles[] = {"options.txt", "baseFont.tga"};

fs::path ProgramFolder() {
    return PlatformProgramFolder();
}

bool HoldsViewerFiles(const fs::path& folder) {
    std::error_code error;
    for (const char* name : kViewerFiles) {
        if (!fs::is_regular_file(folder / name, error)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool MakeOutputFolder(const std::string& folder, std::string* reason) {
    std::error_code error;
    if (fs::is_directory(folder, error)) {
        return true;
    }
    if (fs::exists(folder, error)) {
        *reason = "is not a folder";
        return false;
    }
    // create_directories also returns false when it had nothing to create, so a folder that stands
    // there by now still counts as made.
    if (!fs::create_directories(folder, error) && !fs::is_directory(folder)) {
        *reason = "cannot be made (" + error.message() + ")";
        return false;
    }
    return true;
}

std::string FindViewerDataFolder() {
    fs::path here = ProgramFolder();
    // Joined to an empty path, the relative ones below would be looked up in the working folder.
    if (here.empty()) {
        return "";
    }
    for (const char* relative : {VELTRA_DATA_FROM_TOOL, VELTRA_BUILD_DATA_FROM_TOOL}) {
        fs::path folder = (here / relative).lexically_normal();
        if (HoldsViewerFiles(folder)) {
            return folder.string();
        }
    }
    return "";
}

std::string FindViewerProgram() {
    const char* given = std::getenv("VELTRA_VIEWER");
    if (given != nullptr && *given != '\0') {
        return given;
    }
    fs::path here = ProgramFolder();
    std::error_code error;
    for (const char* relative : {VELTRA_VIEWER_NAME, VELTRA_BUILD_VIEWER_FROM_TOOL}) {
        fs::path viewer = (here / relative).lexically_normal();
        if (!here.empty() && fs::is_regular_file(viewer, error)) {
            return viewer.string();
        }
    }
    return VELTRA_VIEWER_NAME;
}

std::vector<std::string> AddViewerFiles(const std::string& folder, const std::string& dataFolder) {
    std::vector<std::string> missing;
    for (const char* name : kViewerFiles) {
        fs::path target = fs::path(folder) / name;
        std::error_code error;
        if (fs::exists(target, error)) {
            continue;
        }
        // A file that appears after the check above is kept, and copy_file then returns false; the
        // second look at the target keeps it from being reported missing.
        bool copied = !dataFolder.empty() && fs::copy_file(fs::path(dataFolder) / name, target,
                                                           fs::copy_options::skip_existing, error);
        if (!copied && !fs::exists(target, error)) {
            missing.push_back(name);
        }
    }
    return missing;
}

std::string ViewerCommandWord(const std::string& viewer, const char* searchPath) {
    if (viewer == "veltra") {
        return viewer;
    }
    std::error_code error;
    std::string folders = searchPath == nullptr ? "" : searchPath;
    std::size_t start = 0;
    // The last entry ends at the string's size, which moves start one past it and ends the loop:
    // "/a:/b" gives "/a" from 0 to 2, "/b" from 3 to 5, then start is 6.
    while (start <= folders.size()) {
        std::size_t end = std::min(folders.find(':', start), folders.size());
        // An empty entry is the working folder, which changes once the line is pasted.
        fs::path folder = folders.substr(start, end - start);
        if (!folder.empty() && fs::is_regular_file(folder / "veltra", error)) {
            // The shell takes the first veltra on PATH: only this viewer may be called by name.
            return fs::equivalent(folder / "veltra", viewer, error) ? "veltra" : ShellWord(viewer);
        }
        start = end + 1;
    }
    return ShellWord(viewer);
}

std::string ViewCommand(const std::string& folder, const std::string& sceneFile) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error).lexically_normal();
    std::string where = error ? folder : absolute.string();
    if (where.size() > 1 && where.back() == '/') {
        where.pop_back();
    }
    std::string viewer = FindViewerProgram();
    fs::path absoluteViewer = fs::absolute(viewer, error).lexically_normal();
    // The command changes folder first, so a relative path must be made absolute here. The bare
    // fallback name stays bare, or it would turn into a path in the current folder.
    if (viewer != VELTRA_VIEWER_NAME && !error) {
        viewer = absoluteViewer.string();
    }
    return "cd " + ShellWord(where) + " && " + ViewerCommandWord(viewer, std::getenv("PATH")) +
           " " + ShellWord(sceneFile);
}
