#include "tools/import/atomic_output.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// The signals that end the tool while it writes, its files removed first.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

// The output whose staged files a signal removes. Its list only changes with the signals held
// off, so the handler never sees it half changed.
const AtomicOutput* activeOutput = nullptr;
struct sigaction previousActions[kSignalCount];
bool takenOver[kSignalCount];

// Removes the staged files, then ends the tool with the signal's own status: the default
// action, delivered as soon as the handler returns (the signal is held off until then).
extern "C" void RemoveStagedFilesAndEnd(int signal) {
    if (activeOutput != nullptr) {
        for (const AtomicOutput::StagedFile& file : activeOutput->files) {
            unlink(file.temporary.c_str());
        }
    }
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigaction(signal, &byDefault, nullptr);
    raise(signal);
}

// Holds the ending signals off for its lifetime.
struct HeldSignals {
    sigset_t previous;

    HeldSignals() {
        sigset_t held;
        sigemptyset(&held);
        for (int signal : kEndingSignals) {
            sigaddset(&held, signal);
        }
        sigprocmask(SIG_BLOCK, &held, &previous);
    }
    ~HeldSignals() { sigprocmask(SIG_SETMASK, &previous, nullptr); }
};

// Gives the file at `final`, if any, its hidden second name while it is replaced: a second
// hard link, or the file itself moved there where the folder has no hard links. A folder in
// the way is not kept; its rename fails.
bool KeepPrevious(AtomicOutput::StagedFile* file, std::string* reason) {
    struct stat status {};
    if (lstat(file->final.c_str(), &status) != 0 || S_ISDIR(status.st_mode)) {
        return true;
    }
    if (link(file->final.c_str(), file->previous.c_str()) != 0) {
        if (std::rename(file->final.c_str(), file->previous.c_str()) != 0) {
            *reason = file->final + " cannot be kept while it is replaced: " + std::strerror(errno);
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
        return std::rename(file.previous.c_str(), file.final.c_str()) == 0;
    }
    return unlink(file.previous.c_str()) == 0;
}

// Puts back every file; the first `replaced` were already replaced by their new ones.
void PutBackAll(const std::vector<AtomicOutput::StagedFile>& files, std::size_t replaced,
                std::string* reason) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!PutBack(files[i], i < replaced)) {
            *reason += files[i].kept
                           ? "; the previous " + files[i].final + " is kept as " + files[i].previous
                           : "; the new " + files[i].final + " cannot be removed";
        }
    }
}

} // namespace

AtomicOutput::AtomicOutput(std::string outputFolder) : folder(std::move(outputFolder)) {
    HeldSignals held;
    activeOutput = this;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action {};
        action.sa_handler = RemoveStagedFilesAndEnd;
        sigemptyset(&action.sa_mask);
        sigaction(kEndingSignals[i], nullptr, &previousActions[i]);
        // An ignored signal stays ignored (nohup's SIGHUP; SIGXFSZ then fails the write).
        takenOver[i] = previousActions[i].sa_handler != SIG_IGN;
        if (takenOver[i]) {
            sigaction(kEndingSignals[i], &action, nullptr);
        }
    }
}

AtomicOutput::~AtomicOutput() {
    HeldSignals held;
    if (!committed) {
        for (const StagedFile& file : files) {
            std::remove(file.temporary.c_str());
        }
    }
    for (int i = 0; i < kSignalCount; ++i) {
        if (takenOver[i]) {
            sigaction(kEndingSignals[i], &previousActions[i], nullptr);
        }
    }
    activeOutput = nullptr;
}

std::string AtomicOutput::Stage(const std::string& name) {
    // A hidden name that no other import or scene uses: the process id keeps two imports into
    // one folder apart.
    std::string hidden = folder + "/." + name + "." + std::to_string(getpid());
    HeldSignals held;
    files.push_back(StagedFile{hidden + ".tmp", folder + "/" + name, hidden + ".old"});
    return files.back().temporary;
}

bool AtomicOutput::Commit(std::string* reason) {
    HeldSignals held;
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (!KeepPrevious(&files[i], reason)) {
            PutBackAll(files, 0, reason);
            return false;
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (std::rename(files[i].temporary.c_str(), files[i].final.c_str()) != 0) {
            *reason = "cannot be renamed to " + files[i].final + ": " + std::strerror(errno) +
                      " (the previous files are kept)";
            PutBackAll(files, i, reason);
            return false;
        }
    }
    for (const StagedFile& file : files) {
        if (file.kept) {
            unlink(file.previous.c_str());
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
