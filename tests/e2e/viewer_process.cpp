/*
 * Forks a program into a process group of its own, with its standard error in a file the test can
 * read back, and finds windows by title. What the child needs is set between fork and exec, so the
 * test's own folder, streams and environment stay as they were. The pid serves waiting and
 * signalling until the exit is collected; the group stays known until the destructor ends it.
 */
#include "tests/e2e/viewer_process.h"

#include "app/window_title.h"
#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// In the child, before it becomes the viewer.
void LimitMemory(int megabytes) {
    // The options travel in the environment, which execv hands on. They go after those already
    // set, since the later of two equal options wins.
    if (kAddressSanitizer) {
        const char* options = std::getenv("ASAN_OPTIONS");
        std::string limited =
            std::string(options == nullptr ? "" : options) +
            ":allocator_may_return_null=1:max_allocation_size_mb=" + std::to_string(megabytes);
        setenv("ASAN_OPTIONS", limited.c_str(), 1);
        return;
    }
    // Widened before the shift: 2048 << 20 is 2147483648, too large for an int.
    rlim_t bytes = static_cast<rlim_t>(megabytes) << 20;
    struct rlimit limit {
        bytes, bytes
    };
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace

ViewerProcess::ViewerProcess(const std::string& workingFolder,
                             const std::vector<std::string>& arguments, bool withoutDisplay,
                             int memoryLimitMb)
    : ViewerProcess(VELTRA_VIEWER_PATH, workingFolder, arguments, withoutDisplay, memoryLimitMb) {}

ViewerProcess::ViewerProcess(const std::string& program, const std::string& workingFolder,
                             const std::vector<std::string>& arguments, bool withoutDisplay,
                             int memoryLimitMb)
    : errorFile(workingFolder + "/viewer-stderr.txt") {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // From here two processes run this code; the child never returns from the constructor.
    pid = ForkInOwnGroup();
    if (pid != 0) {
        group = pid;
        return;
    }
    // These point into argv's strings, which must not change before execv; the null ends the list.
    std::vector<char*> pointers;
    for (std::string& argument : argv) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    // Opened before chdir, which would make a relative path lead elsewhere.
    int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (chdir(workingFolder.c_str()) != 0 || error < 0) {
        // Unlike exit, this runs none of the exit handlers the child inherited from the test and
        // flushes none of its copied output.
        _exit(127);
    }
    dup2(error, STDERR_FILENO);
    // Nothing of the viewer's holds the test's own output, which its runner reads to the end.
    int nothing = open("/dev/null", O_RDWR);
    dup2(nothing, STDIN_FILENO);
    dup2(nothing, STDOUT_FILENO);
    if (withoutDisplay) {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    if (memoryLimitMb > 0) {
        LimitMemory(memoryLimitMb);
    }
    execv(pointers[0], pointers.data());
    // Reached only when execv fails.
    _exit(127);
}

ViewerProcess::~ViewerProcess() {
    // The group, not the pid: after WaitForExit the pid is -1, while processes the viewer started
    // may still run.
    if (group > 0) {
        EndProcessGroup(group);
    }
}

std::optional<int> ViewerProcess::WaitForExit(int timeoutMs) {
    std::optional<ProgramEnd> end = pid > 0 ? WaitForEnd(pid, timeoutMs) : std::nullopt;
    if (!end) {
        return std::nullopt;
    }
    // Once reaped, the number may go to another process, which Signal must not hit. After a
    // timeout it stays, so a later call can wait again.
    pid = -1;
    return end->exitCode;
}

void ViewerProcess::Signal(int signal) const {
    if (pid > 0) {
        kill(pid, signal);
    }
}

std::string ViewerProcess::ErrorOutput() const {
    return FileContents(errorFile);
}

std::optional<XWindow> FindViewerWindow(int timeoutMs) {
    return FindWindow(kWindowTitle, timeoutMs);
}

namespace {

bool SameGeometry(const XWindow& a, const XWindow& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

std::optional<XWindow> SettledViewerWindow(int timeoutMs, const std::string& title) {
    std::optional<XWindow> window = FindWindow(title, timeoutMs);
    // At most 34 looks, about 10 s beyond `timeoutMs`. A window that goes meanwhile gives nothing;
    // one still changing at the end is returned as last seen.
    for (int waited = 0; window && waited < 10000; waited += 300) {
        SleepMs(300);
        std::optional<XWindow> again = FindWindow(title, 0);
        if (!again || SameGeometry(*again, *window)) {
            return again;
        }
        window = again;
    }
    return window;
}

std::string ShippedDataFolder() {
    return VELTRA_DATA_FOLDER;
}

void CopyShippedScene(const std::string& folder) {
    CopySceneFiles(ShippedDataFolder(), folder);
}

void CopySceneFiles(const std::string& from, const std::string& to) {
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
        // Without the recursive option, subfolders are passed over.
        std::filesystem::copy(entry.path(), to + "/" + entry.path().filename().string(),
                              std::filesystem::copy_options::overwrite_existing);
    }
}
