#pragma once

#include <string>
#include <vector>

// The files of one import, each written under a temporary name in the output folder and
// renamed to its own name only when every one is complete. Until then, or when the import
// fails, the temporary files are removed and nothing that was there before is touched.
struct AtomicOutput {
    struct StagedFile {
        std::string temporary;
        std::string final;
    };
    std::string folder;
    std::vector<StagedFile> files;
    bool committed = false;

    explicit AtomicOutput(std::string folder);
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    ~AtomicOutput();

    // The temporary path to write the file `name` to.
    std::string Stage(const std::string& name);
    // Renames every staged file to its name, in staging order (stage the scene file last, so
    // that it names files that are already in place). False with the reason on failure.
    bool Commit(std::string* reason);
};

// False with the reason when `folder` is not a folder this process can write to.
bool IsWritableFolder(const std::string& folder, std::string* reason);
