/*
 * Resolves file names by testing candidate paths in order of preference; when no candidate exists
 * the name comes back as given, so the caller's open is what fails.
 */
#include "app/own_files.h"

#include "platform/files.h"
#include "platform/user_folders.h"

namespace {

// The scene folders relative to the program's folder, set by the build (app/CMakeLists.txt).
const char* const kSceneFoldersFromProgram[] = {VELTRA_SCENE_FOLDERS_FROM_PROGRAM};

// "" as the relative folder is the folder itself.
std::string InFolder(const std::string& folder, const std::string& name) {
    return name.empty() ? folder : folder + kPathSeparator + name;
}

} // namespace

std::string OwnFile(const std::string& name) {
    if (PlatformExists(name)) {
        return name;
    }
    std::string program = PlatformProgramFolder();
    // With an empty program folder, InFolder would build paths beginning with the separator.
    if (program.empty()) {
        return name;
    }
    for (const char* relative : kSceneFoldersFromProgram) {
        std::string candidate = InFolder(InFolder(program, relative), name);
        if (PlatformExists(candidate)) {
            return candidate;
        }
    }
    return name;
}

std::string SceneNamedFile(const std::string& scenePath, const std::string& name) {
    std::string folder = PlatformFolderPart(scenePath);
    if (folder.empty() || PlatformIsAbsolutePath(name)) {
        return name;
    }
    // Joined without a separator, so this relies on PlatformFolderPart leaving the trailing one on
    // the folder.
    std::string beside = folder + name;
    return PlatformExists(beside) ? beside : name;
}
