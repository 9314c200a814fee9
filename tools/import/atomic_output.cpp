#include "tools/import/atomic_output.h"

#include "media/escaped_text.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "tools/import/test_pause.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The output whose staged files an ending signal removes. Its list only changes with the
// signals held off, so the handler never sees it half changed.
const AtomicOutput* activeOutput = nullptr;

// Removes the staged and scratch files and the lock before the tool ends with the signal. Once the
// scene is committed it is complete: the signal is let go and the tool reports it.
bool RemoveStagedFiles() {
    if (activeOutput == nullptr) {
        return true;
    }
    if (activeOutput->committed) {
        return false;
    }
    for (const AtomicOutput::StagedFile& file : activeOutput->files) {
        unlink(file.temporary.c_str());
    }
    for (const std::string& path : activeOutput->scratch) {
        unlink(path.c_str());
    }
    unlink(activeOutput->lockPath.c_str());
    return true;
}

// Whether something other than a folder has the name `path`, a link counting as itself.
bool ExistsAndIsNoFolder(const std::string& path) {
    std::error_code error;
    fs::file_type type = fs::symlink_status(path, error).type();
    return type != fs::file_type::not_found && type != fs::file_type::none &&
           type != fs::file_type::directory;
}

// Gives the file at `final`, if any, its hidden second name while it is replaced: a second
// hard link, or the file itself moved there where the folder has no hard links. A folder in
// the way is not kept; its rename fails.
bool KeepPrevious(AtomicOutput::StagedFile* file, std::string* reason) {
    if (!ExistsAndIsNoFolder(file->final)) {
        return true;
    }
    if (!PlatformLinkFile(file->final.c_str(), file->previous.c_str())) {
        if (std::rename(file->final.c_str(), file->previous.c_str()) != 0) {
            *reason = EscapedText(file->final) +
                      " cannot be kept while it is replaced: " + std::strerror(errno);
            return false;
        }
        file->previousMoved = true;
    }
    file->kept = true;
    return true;
}

// Puts the previous file back under its name (replacing the new one when `replaced`), or
// removes the new one when there was none. False when the previous file stays hidden.
bool PutBack(const AtomicOutput::StagedFile& file, bool replaced) {
    if (!file.kept) {
        return !replaced || unlink(file.final.c_str()) == 0;
    }
    if (replaced || file.previousMoved) {
        return PlatformReplaceFile(file.previous.c_str(), file.final.c_str());
    }
    return unlink(file.previous.c_str()) == 0;
}

// Puts back every file; the first `replaced` were already replaced by their new ones.
void PutBackAll(const std::vector<AtomicOutput::StagedFile>& files, std::size_t replaced,
                std::string* reason) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!PutBack(files[i], i < replaced)) {
            *reason += files[i].kept
                           ? "; the previous " + EscapedText(files[i].final) + " is kept as " +
                                 EscapedText(files[i].previous)
                           : "; the new " + EscapedText(files[i].final) + " cannot be removed";
        }
    }
}

// The hidden name of the file `name` of the import `pid` before its ending (".tmp", ".old").
std::string HiddenName(const std::string& name, long pid) {
    return "." + name + "." + std::to_string(pid);
}

// The lock the import `pid` holds in `folder` while it runs.
std::string LockPath(const std::string& folder, long pid) {
    return folder + "/" + HiddenName("veltra-import", pid) + ".lock";
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() > ending.size() &&
           text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A hidden file of an import found in its folder: a temporary file, a previous file or the
// lock, and for the first two the name of the file it stands for.
struct HiddenFile {
    enum Kind { Temporary, Previous, Lock };
    std::string path;
    std::string name;
    Kind kind;
};

// Reads ".NAME.PID.tmp", ".NAME.PID.tmp.ovr.tmp" (GDAL's overviews of one while it builds
// them), ".NAME.PID.old" (NAME of the characters a scene's name keeps and one
// of `endings`) or ".veltra-import.PID.lock"; false for any other name, so that no other hidden
// file in the folder is ever taken for an import's.
bool ReadHiddenName(const std::string& entry, const std::vector<std::string>& endings,
                    HiddenFile* file, long* pid) {
    const std::pair<const char*, HiddenFile::Kind> kKinds[] = {
        {".tmp.ovr.tmp", HiddenFile::Temporary},
        {".tmp", HiddenFile::Temporary},
        {".old", HiddenFile::Previous},
        {".lock", HiddenFile::Lock}};
    for (const auto& [suffix, kind] : kKinds) {
        if (entry[0] != '.' || !EndsWith(entry, suffix)) {
            continue;
        }
        std::string stem = entry.substr(1, entry.size() - 1 - std::strlen(suffix));
        std::size_t dot = stem.find_last_of('.');
        std::string digits = dot == std::string::npos ? "" : stem.substr(dot + 1);
        if (digits.empty() || digits.size() > 9 ||
            digits.find_first_not_of("0123456789") != std::string::npos) {
            return false;
        }
        file->name = stem.substr(0, dot);
        file->kind = kind;
        *pid = std::stol(digits);
        if (kind == HiddenFile::Lock) {
            return file->name == "veltra-import";
        }
        std::size_t safe = file->name.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_");
        return safe != 0 && safe != std::string::npos &&
               std::any_of(endings.begin(), endings.end(), [&](const std::string& ending) {
                   return file->name.compare(safe, std::string::npos, ending) == 0;
               });
    }
    return false;
}

// The hidden files of `folder`, by the process id of the import they belong to.
std::map<long, std::vector<HiddenFile>>
HiddenFilesByImport(const std::string& folder, const std::vector<std::string>& endings) {
    std::map<long, std::vector<HiddenFile>> byImport;
    std::error_code error;
    // Stepped with an error code: the folder's listing fails quietly rather than throwing.
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        HiddenFile file;
        long pid = 0;
        std::string name = entry->path().filename().string();
        if (ReadHiddenName(name, endings, &file, &pid)) {
            file.path = folder + "/" + name;
            byImport[pid].push_back(file);
        }
    }
    return byImport;
}

// "5 bytes", "12.5 KiB", "134 MiB".
std::string SizeInWords(double bytes) {
    constexpr double kKiB = 1024.0;
    char words[64];
    if (bytes < kKiB) {
        std::snprintf(words, sizeof words, "%.0f bytes", bytes);
    } else if (bytes < kKiB * kKiB) {
        std::snprintf(words, sizeof words, "%.3g KiB", bytes / kKiB);
    } else {
        std::snprintf(words, sizeof words, "%.3g MiB", bytes / (kKiB * kKiB));
    }
    return words;
}

// What tidying found and did, for the lines that say so.
struct Tidied {
    int temporaryFiles = 0;
    // The killed imports whose temporary files were removed.
    int imports = 0;
    double temporaryBytes = 0.0;
    std::vector<std::string> lines;
};

// Gives the hidden file `path` the name `final`, never replacing a file that came there
// meanwhile: a hard link and the hidden name removed, or a rename where the folder has no hard
// links. False with errno set when it cannot.
bool PutBackUnderItsName(const std::string& path, const std::string& final) {
    if (PlatformLinkFile(path.c_str(), final.c_str())) {
        unlink(path.c_str());
        return true;
    }
    return errno != EEXIST && std::rename(path.c_str(), final.c_str()) == 0;
}

// The previous file of a killed import, put back under its name where that name is free,
// removed where it is a second name of the file in place, and otherwise kept: the file in
// place is another one, and this is the only copy of the previous one.
void DealWithPrevious(const std::string& folder, const HiddenFile& file, Tidied* tidied) {
    std::string final = folder + "/" + file.name;
    std::string where = EscapedText(folder) + ": ";
    std::string hidden = fs::path(file.path).filename().string();
    std::error_code missing;
    if (fs::symlink_status(final, missing).type() == fs::file_type::not_found) {
        if (PutBackUnderItsName(file.path, final)) {
            tidied->lines.push_back(where + "put back " + file.name +
                                    ", which an import that was killed had left as " + hidden);
            return;
        }
        if (errno != EEXIST) {
            tidied->lines.push_back(where + "kept " + hidden + ", the only copy of the previous " +
                                    file.name +
                                    ", which an import that was killed left: it "
                                    "cannot be put back (" +
                                    std::strerror(errno) + ")");
            return;
        }
    }
    std::error_code error;
    if (fs::equivalent(file.path, final, error)) {
        unlink(file.path.c_str());
        return;
    }
    tidied->lines.push_back(where + "kept " + hidden + ", the only copy of the previous " +
                            file.name +
                            ", which an import that was killed had replaced; remove it when it "
                            "is not needed");
}

// Removes the temporary files of a killed import and deals with its previous files. Only
// regular files are touched.
void TidyFilesOf(const std::string& folder, const std::vector<HiddenFile>& files, Tidied* tidied) {
    for (const HiddenFile& file : files) {
        std::error_code error;
        if (file.kind == HiddenFile::Lock ||
            fs::symlink_status(file.path, error).type() != fs::file_type::regular) {
            continue;
        }
        std::uintmax_t size = fs::file_size(file.path, error);
        if (file.kind == HiddenFile::Previous) {
            DealWithPrevious(folder, file, tidied);
        } else if (unlink(file.path.c_str()) == 0) {
            ++tidied->temporaryFiles;
            tidied->temporaryBytes += error ? 0.0 : static_cast<double>(size);
        }
    }
}

} // namespace

AtomicOutput::AtomicOutput(std::string outputFolder)
    : folder(std::move(outputFolder)), lockPath(LockPath(folder, getpid())) {
    // Taken before the signals, so that a wait for it can be interrupted as any other.
    if (PlatformTakeFileLock(lockPath, true, &lockHandle) != FileLockResult::Taken) {
        lockHandle = -1;
    }
    HeldEndingSignals held;
    activeOutput = this;
    // An ignored signal stays ignored (nohup's SIGHUP; SIGXFSZ then fails the write).
    PlatformCatchEndingSignals(RemoveStagedFiles);
}

AtomicOutput::~AtomicOutput() {
    HeldEndingSignals held;
    if (!committed) {
        for (const StagedFile& file : files) {
            std::remove(file.temporary.c_str());
        }
    }
    for (const std::string& path : scratch) {
        std::remove(path.c_str());
    }
    if (lockHandle >= 0) {
        PlatformDropFileLock(lockHandle, lockPath);
    }
    if (committed) {
        PlatformLetEndingSignalsGo();
    } else {
        PlatformRestoreEndingSignals();
    }
    activeOutput = nullptr;
}

std::vector<std::string>
AtomicOutput::TidyAfterKilledImports(const std::vector<std::string>& endings) {
    Tidied tidied;
    if (lockHandle < 0) {
        return tidied.lines;
    }
    for (const auto& [pid, hidden] : HiddenFilesByImport(folder, endings)) {
        // Files under this process's own id are its own from now on, or will be overwritten.
        int handle = -1;
        if (pid == getpid() ||
            PlatformTakeFileLock(LockPath(folder, pid), false, &handle) != FileLockResult::Taken) {
            continue;
        }
        int removedBefore = tidied.temporaryFiles;
        TidyFilesOf(folder, hidden, &tidied);
        tidied.imports += tidied.temporaryFiles > removedBefore ? 1 : 0;
        PlatformDropFileLock(handle, LockPath(folder, pid));
    }
    if (tidied.temporaryFiles > 0) {
        std::string size = " (" + SizeInWords(tidied.temporaryBytes) + ")";
        tidied.lines.insert(
            tidied.lines.begin(),
            EscapedText(folder) + ": removed " + std::to_string(tidied.temporaryFiles) +
                (tidied.temporaryFiles == 1 ? " temporary file" : " temporary files") + size +
                (tidied.imports == 1 ? " that an import which was killed left"
                                     : " that imports which were killed left"));
    }
    return tidied.lines;
}

std::string AtomicOutput::Stage(const std::string& name) {
    // A hidden name that no other import or scene uses: the process id keeps two imports into
    // one folder apart.
    std::string hidden = folder + "/" + HiddenName(name, getpid());
    HeldEndingSignals held;
    files.push_back(StagedFile{hidden + ".tmp", folder + "/" + name, hidden + ".old"});
    return files.back().temporary;
}

void AtomicOutput::Scratch(const std::string& path) {
    HeldEndingSignals held;
    scratch.push_back(path);
}

std::string AtomicOutput::StageScratch(const std::string& name) {
    std::string path = folder + "/" + HiddenName(name, getpid()) + ".tmp";
    Scratch(path);
    return path;
}

bool AtomicOutput::Commit(std::string* reason) {
    HeldEndingSignals held;
    for (const std::string& path : scratch) {
        std::remove(path.c_str());
    }
    PauseForTests("committing");
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!KeepPrevious(&files[i], reason)) {
            PutBackAll(files, 0, reason);
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!PlatformReplaceFile(files[i].temporary.c_str(), files[i].final.c_str())) {
            *reason = "cannot be renamed to " + EscapedText(files[i].final) + ": " +
                      std::strerror(errno) + " (the previous files are kept)";
            PutBackAll(files, i, reason);
            return false;
        }
    }
    committed = true;
    PauseForTests("renamed");
    for (const StagedFile& file : files) {
        if (file.kept) {
            unlink(file.previous.c_str());
        }
    }
    return true;
}

bool IsWritableFolder(const std::string& folder, std::string* reason) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        *reason = "is not a folder";
        return false;
    }
    if (access(folder.c_str(), W_OK | X_OK) != 0) {
        *reason = kUnwritableFolder;
        return false;
    }
    return true;
}
