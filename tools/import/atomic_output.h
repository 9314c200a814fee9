#pragma once

#include <string>
#include <vector>

// The files of one import, each written under a temporary name in the output folder and
// renamed to its own name only when every one is complete. Until then, when the import fails,
// and when SIGINT, SIGTERM, SIGHUP or SIGXFSZ (a file-size limit) ends the tool while it
// writes, the temporary files are removed and nothing that was there before is touched.
// Replacing a scene is all or nothing: the previous files stay (under a second, hidden name)
// until the last new file is in place, and are put back when a rename fails. One output is
// active at a time.
struct AtomicOutput {
    struct StagedFile {
        std::string temporary;
        std::string final;
        // The hidden second name the file `final` names before the commit has while it is
        // replaced; whether there is such a file, and whether it left `final` for that name
        // (where the folder allows no hard links) rather than having both.
        std::string previous;
        bool kept = false;
        bool previousMoved = false;
    };
    std::string folder;
    std::vector<StagedFile> files;
    bool committed = false;

    // Takes over the four signals that are not ignored, to remove the staged files before the
    // tool ends with the signal.
    explicit AtomicOutput(std::string folder);
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    // Removes the staged files unless committed, and gives the signals back.
    ~AtomicOutput();

    // The temporary path to write the file `name` to.
    std::string Stage(const std::string& name);
    // Renames every staged file to its name, in staging order (stage the scene file last, so
    // that it names files that are already in place), with the four signals held off. False
    // with the reason on failure, the previous files back under their names.
    bool Commit(std::string* reason);
};

// False with the reason when `folder` is not a folder this process can write to.
bool IsWritableFolder(const std::string& folder, std::string* reason);
