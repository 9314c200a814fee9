#include "tools/import/atomic_output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

AtomicOutput::AtomicOutput(std::string outputFolder) : folder(std::move(outputFolder)) {}

AtomicOutput::~AtomicOutput() {
    if (committed) {
        return;
    }
    for (const StagedFile& file : files) {
        std::remove(file.temporary.c_str());
    }
}

std::string AtomicOutput::Stage(const std::string& name) {
    // A hidden name that no other import or scene uses: the process id keeps two imports into
    // one folder apart.
    StagedFile file{folder + "/." + name + "." + std::to_string(getpid()) + ".tmp",
                    folder + "/" + name};
    files.push_back(file);
    return file.temporary;
}

bool AtomicOutput::Commit(std::string* reason) {
    for (const StagedFile& file : files) {
        if (std::rename(file.temporary.c_str(), file.final.c_str()) != 0) {
            *reason = "cannot be renamed to " + file.final + ": " + std::strerror(errno);
            return false;
        }
    }
    committed = true;
    return true;
}

bool IsWritableFolder(const std::string& folder, std::string* reason) {
    struct stat status {};
    if (stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        *reason = "is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *reason = "is not writable";
        return false;
    }
    return true;
}
