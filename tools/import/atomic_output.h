#pragma once

#include "platform/ending_signals.h"

#include <string>
#include <vector>

// The files of one import, each written under a temporary name in the output folder and
// renamed to its own name only when every one is complete. Until then, when the import fails,
// and when an ending signal (platform/ending_signals.h: SIGINT, SIGTERM, SIGHUP or SIGXFSZ, on
// Windows the console's Ctrl+C and close) ends the tool while it writes, the temporary files
// are removed and nothing that was there before is touched.
// Replacing a scene is all or nothing: the previous files stay (under a second, hidden name)
// until the last new file is in place, and are put back when a rename fails. Once the last file
// is in place the scene is complete, and those signals no longer end the tool: it goes on to
// report the scene. One output is active at a time.
//
// The hidden names carry the importing process's id: ".NAME.PID.tmp" for the file NAME while it
// is written, ".NAME.PID.old" for the previous NAME while it is replaced. While it runs, the
// import holds the lock of ".veltra-import.PID.lock" in the folder (platform/file_lock.h),
// which the system lets go when the process ends however it ends, a kill included: hidden
// files whose lock nobody holds were left by an import that was killed.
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
    // Files of the import that are never renamed into place (a file written on the way, GDAL's
    // overviews while it builds them): removed with the staged files, and at the commit.
    std::vector<std::string> scratch;
    bool committed = false;
    // This import's lock in the folder, and its handle (-1 where the folder takes no locks).
    std::string lockPath;
    int lockHandle = -1;

    // Takes over the ending signals that are not ignored, to remove the staged files before the
    // tool ends with the signal, and takes this import's lock in `folder`.
    explicit AtomicOutput(std::string folder);
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;
    // Removes the staged files unless committed and lets the lock go. The signals go back to
    // what they were, unless committed: then they stay with a handler that lets them go.
    ~AtomicOutput();

    // Deals with the hidden files that imports which were killed left in the folder (those of
    // the scene files whose names end in one of `endings`), before anything is staged: their
    // temporary files are removed; a previous file is put back under its name when that name is
    // free, its hidden name removed when it is a second name of the file in place, and kept (and
    // said so) when the file in place is another one, for then it is the only copy of that previous
    // file. Files of imports that still run are not touched. Returns a line for the user about each
    // thing done, the folder first ("FOLDER: removed
    // ..."), outside names escaped; none when there was nothing to do or the folder takes no
    // locks.
    std::vector<std::string> TidyAfterKilledImports(const std::vector<std::string>& endings);
    // The temporary path to write the file `name` to.
    std::string Stage(const std::string& name);
    // Takes `path`, a file in the folder that GDAL or the import writes on the way, as one of
    // the import's own: removed when the import fails or a signal ends it, and at the commit.
    // Its name is a staged file's temporary path and ".ovr.tmp" (GDAL's), or StageScratch's,
    // so that the next import recognises it when a kill left it.
    void Scratch(const std::string& path);
    // The hidden path of a scratch file of the import named `name` (as a staged file's, never
    // renamed into place), taken as Scratch takes one.
    std::string StageScratch(const std::string& name);
    // Renames every staged file to its name, in staging order (stage the scene file last, so
    // that it names files that are already in place), with the ending signals held off. False
    // with the reason on failure, the previous files back under their names.
    bool Commit(std::string* reason);
};

// The reason IsWritableFolder gives for a folder this process may not write to.
constexpr char kUnwritableFolder[] = "is not writable";

// False with the reason when `folder` is not a folder this process can write to.
bool IsWritableFolder(const std::string& folder, std::string* reason);
