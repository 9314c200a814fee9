#pragma once

#include "app/window_title.h"
#include "tests/e2e/x_display.h"

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The real viewer, started in a working folder of its own and in a process group of its own
// (tests/support/process_group.h). When the object goes, the whole group is killed and
// reaped: the viewer if the test left it running, and whatever it left behind, a box's process
// included. Its standard error goes to a file; it has no standard input or output.
class ViewerProcess {
public:
    // Starts the viewer with these arguments; `withoutDisplay` starts it with no X display.
    // A `memoryLimitMb` above 0 limits the memory it can have: its address space, or under
    // AddressSanitizer (which reserves far more address space than that) the largest single
    // allocation, which then fails instead of ending the process.
    ViewerProcess(const std::string& workingFolder, const std::vector<std::string>& arguments,
                  bool withoutDisplay = false, int memoryLimitMb = 0);
    // Starts `program` (the viewer as installed, or a command that starts it) the same way.
    ViewerProcess(const std::string& program, const std::string& workingFolder,
                  const std::vector<std::string>& arguments, bool withoutDisplay,
                  int memoryLimitMb = 0);
    ~ViewerProcess();
    ViewerProcess(const ViewerProcess&) = delete;
    ViewerProcess& operator=(const ViewerProcess&) = delete;

    // The exit code (128 and the signal's number for a signal), once the viewer has ended
    // within `timeoutMs`.
    std::optional<int> WaitForExit(int timeoutMs);

    // Sends the signal to the viewer, while it runs.
    void Signal(int signal) const;
    // The viewer's process id, -1 once it has ended.
    pid_t Pid() const { return pid; }

    // What the viewer wrote to standard error so far.
    std::string ErrorOutput() const;

private:
    pid_t pid;
    pid_t group = -1;
    std::string errorFile;
};

// The viewer's window, found by its title, waiting up to `timeoutMs` for it to appear.
std::optional<XWindow> FindViewerWindow(int timeoutMs);

// The viewer's window once its frame has settled: found as above, then looked at again until
// two looks 300 ms apart agree on where it is and how large (Wine first shows a window at its
// outer size, then the window manager fits its frame around the client area). `title` is the
// window's when it is not the viewer's own (a scene on a web server's).
std::optional<XWindow> SettledViewerWindow(int timeoutMs, const std::string& title = kWindowTitle);

// The folder that the build makes the shipped scene in.
std::string ShippedDataFolder();

// Copies the shipped scene's files into `folder`.
void CopyShippedScene(const std::string& folder);
// Copies every file of the folder `from` into the folder `to`.
void CopySceneFiles(const std::string& from, const std::string& to);
