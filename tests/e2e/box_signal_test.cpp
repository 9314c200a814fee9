#include "tests/e2e/viewer_process.h"
#include "tests/e2e/x_display.h"
#include "tests/media/image_fixtures.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The children of the viewer's main thread: the process that shows its box.
std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::ifstream list("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) +
                       "/children");
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;) {
        children.push_back(child);
    }
    return children;
}

// A process that has ended is gone from /proc, or a zombie until its new parent reaps it.
bool HasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return true;
    }
    std::size_t afterName = line.rfind(')');
    return afterName != std::string::npos && line.compare(afterName, 3, ") Z") == 0;
}

bool WindowGoneWithin(const std::string& title, int timeoutMs) {
    return WaitFor([&title] { return !FindWindow(title, 0); }, timeoutMs, 100);
}

// Where a file descriptor of a process leads.
std::string Target(const std::string& process, int descriptor) {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/" + process + "/fd/" + std::to_string(descriptor),
                                         error)
        .string();
}

// A test that gives up on a viewer whose box nobody answers ends the viewer and the box's
// process with it, and reaps both; nothing of theirs ever held the test's own output, which
// the test runner reads until every writer has closed it.
TEST(ViewerSignals, ATestThatEndsTheViewerEndsItsBoxAndLeavesNothingOnItsOutput) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    pid_t box = -1;
    {
        ViewerProcess viewer(folder.Path(), {});
        ASSERT_TRUE(FindWindow("Error", 20000)) << viewer.ErrorOutput();
        std::vector<pid_t> children = ChildrenOf(viewer.Pid());
        ASSERT_EQ(children.size(), 1u) << "the box is shown by one child process";
        box = children[0];
        for (int descriptor : {STDOUT_FILENO, STDERR_FILENO}) {
            EXPECT_NE(Target(std::to_string(box), descriptor), Target("self", descriptor))
                << "descriptor " << descriptor;
        }
    }
    EXPECT_TRUE(WindowGoneWithin("Error", 3000)) << "no orphaned box";
    EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(box)))
        << "the box's process has ended and been reaped";
    if (!HasEnded(box)) {
        kill(box, SIGKILL);
    }
}

bool Exists(pid_t pid) {
    return std::filesystem::exists("/proc/" + std::to_string(pid));
}

bool EndsWithin(pid_t pid, int timeoutMs) {
    return WaitFor([pid] { return HasEnded(pid); }, timeoutMs);
}

// The runner's timeout kills a stuck test outright (SIGKILL): the viewer it started and the
// box's process then end too, as the system ends each with its parent. The stuck test here is
// a child of this one that starts the viewer, sees its box and waits for ever.
TEST(ViewerSignals, ATestKilledByItsRunnerTakesTheViewerAndItsBoxWithIt) {
    SKIP_WITHOUT_DISPLAY();
    TempFolder folder;
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    pid_t stuckTest = ForkInOwnGroup();
    ASSERT_GE(stuckTest, 0);
    if (stuckTest == 0) {
        close(pipe[0]);
        ViewerProcess viewer(folder.Path(), {});
        std::vector<pid_t> children;
        if (FindWindow("Error", 20000)) {
            children = ChildrenOf(viewer.Pid());
        }
        pid_t seen[2] = {viewer.Pid(), children.size() == 1 ? children[0] : -1};
        if (write(pipe[1], seen, sizeof seen) == sizeof seen) {
            pause();
        }
        _exit(1);
    }
    close(pipe[1]);
    pid_t seen[2] = {-1, -1};
    ssize_t got = read(pipe[0], seen, sizeof seen);
    close(pipe[0]);
    kill(stuckTest, SIGKILL);
    EndProcessGroup(stuckTest);
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof seen));
    ASSERT_GT(seen[1], 0) << "the box is shown by one child process";
    EXPECT_TRUE(WindowGoneWithin("Error", 3000)) << "no orphaned box";
    for (pid_t pid : seen) {
        EXPECT_TRUE(EndsWithin(pid, 3000)) << "process " << pid << " outlived the test";
        // Orphans of the killed test come to this one, which reaps them.
        waitpid(pid, nullptr, WNOHANG);
    }
}

// Any signal that ends the viewer while an error box is open ends the box with it, whether the
// box came before the window (no options.txt) or after it (a scene file that cannot be opened).
// SIGTERM and SIGINT end the viewer at once with exit code 0, as they do while it draws; every
// other signal ends it as that signal does, after the viewer has ended and reaped the box's
// process. SIGKILL leaves the viewer no say: the system ends the box's process then, which
// comes to the test to be reaped.
TEST(ViewerSignals, EndTheViewerAndItsBoxWhileABoxIsOpen) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* what;
        bool withOptions;
        std::vector<std::string> arguments;
        int signal;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"SIGTERM, box before the window", false, {}, SIGTERM, 0},
        {"SIGINT, box before the window", false, {}, SIGINT, 0},
        {"SIGTERM, box after the window", true, {"nope.scene"}, SIGTERM, 0},
        {"SIGINT, box after the window", true, {"nope.scene"}, SIGINT, 0},
        {"SIGHUP", false, {}, SIGHUP, 128 + SIGHUP},
        {"SIGQUIT", false, {}, SIGQUIT, 128 + SIGQUIT},
        {"SIGUSR1", false, {}, SIGUSR1, 128 + SIGUSR1},
        {"SIGUSR2, box after the window", true, {"nope.scene"}, SIGUSR2, 128 + SIGUSR2},
        {"SIGPIPE", false, {}, SIGPIPE, 128 + SIGPIPE},
        {"SIGALRM", false, {}, SIGALRM, 128 + SIGALRM},
        {"SIGXCPU", false, {}, SIGXCPU, 128 + SIGXCPU},
        {"SIGABRT", false, {}, SIGABRT, 128 + SIGABRT},
        {"the first real-time signal", false, {}, SIGRTMIN, 128 + SIGRTMIN},
        {"SIGKILL, box before the window", false, {}, SIGKILL, 128 + SIGKILL},
        {"SIGKILL, box after the window", true, {"nope.scene"}, SIGKILL, 128 + SIGKILL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        if (c.withOptions) {
            folder.Write("options.txt", "640 480 1000 24 0");
        }
        ViewerProcess viewer(folder.Path(), c.arguments);
        ASSERT_TRUE(FindWindow("Error", 20000)) << viewer.ErrorOutput();
        EXPECT_EQ(FindViewerWindow(0).has_value(), c.withOptions);
        std::vector<pid_t> box = ChildrenOf(viewer.Pid());
        ASSERT_EQ(box.size(), 1u) << "the box is shown by one child process";
        viewer.Signal(c.signal);
        EXPECT_EQ(viewer.WaitForExit(3000), c.exitCode);
        if (c.signal != SIGKILL) {
            EXPECT_FALSE(Exists(box[0])) << "the viewer reaps the box's process before it ends";
        }
        EXPECT_TRUE(WindowGoneWithin("Error", 3000)) << "no orphaned box";
        EXPECT_TRUE(EndsWithin(box[0], 3000)) << "no process of the viewer left running";
    }
}

// A map whose designed frame takes seconds in the sanitized build (more than half a million
// patches, 4.7 million triangles, all in view): 1536 x 1536 samples of rough heights at step 2,
// 767 x 767 patches, about 90 MB of mesh and octree.
constexpr int kLongFrameMapSide = 1536;

std::string LongFrameMap() {
    std::string bytes(static_cast<std::size_t>(kLongFrameMapSide) * kLongFrameMapSide, '\0');
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        bytes[at] = static_cast<char>((at * 2654435761u) >> 24);
    }
    return bytes;
}

// Whether the window shows its first frame: the terrain, white in its plain white texture,
// over a fifth of the black background at least.
bool ShowsTheTerrain(const XWindow& window) {
    std::optional<Screenshot> shot = TakeScreenshot(window);
    if (!shot) {
        return false;
    }
    PixelTally tally = TallyPixels(*shot, 0, 0, shot->width, shot->height);
    return tally.total - tally.black > tally.total / 5;
}

// How long the viewer takes to end once the user asked, in a frame that takes seconds: by the
// end of the leaf of the octree being drawn, and so within a second (1.5 s allowed: the
// sanitized build's exit frees the mesh and octree while other tests draw on the machine),
// with exit code 0. The first frame is on the screen and the second under way when the
// request comes.
TEST(ViewerSignals, EndTheViewerWithinASecondOfTheRequestInALongFrame) {
    SKIP_WITHOUT_DISPLAY();
    struct Case {
        const char* what;
        int signal; // 0: the window's close (Alt+F4)
    };
    const Case cases[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}, {"the window's close", 0}};
    TempFolder folder;
    folder.Write("options.txt", "640 480 20000 24 0");
    folder.Write("long.scene", "Long.raw 1536 1536 2 White.tga\nstart-position 767 1100 -560\n"
                               "start-target 767 0 767\n");
    folder.Write("Long.raw", LongFrameMap());
    // A texture the viewer reads, so that no box stands before the first frame.
    TgaLayout white;
    folder.Write("White.tga", TgaFile(white, std::string(TgaPixelBytes(white), '\xff')));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewerProcess viewer(folder.Path(), {"long.scene"});
        std::optional<XWindow> window = SettledViewerWindow(120000);
        ASSERT_TRUE(window) << viewer.ErrorOutput();
        bool shown = false;
        for (int waited = 0; !shown && waited < 120000; waited += 200) {
            shown = ShowsTheTerrain(*window);
            SleepMs(shown ? 0 : 200);
        }
        ASSERT_TRUE(shown) << viewer.ErrorOutput();
        if (c.signal == 0) {
            // The activation waits for the window manager, which a loaded machine may keep
            // for seconds: a shorter limit ended xdotool before it sent the key.
            CommandResult sent =
                RunShell("xdotool windowactivate --sync " + std::to_string(window->id) +
                             " key --clearmodifiers alt+F4",
                         60000);
            ASSERT_EQ(sent.exitCode, 0) << "xdotool could not send Alt+F4";
        } else {
            viewer.Signal(c.signal);
        }
        auto asked = std::chrono::steady_clock::now();
        std::optional<int> code = viewer.WaitForExit(60000);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - asked)
                        .count();
        EXPECT_EQ(code, 0) << viewer.ErrorOutput();
        EXPECT_LE(took, 1500) << "ms from the request to the viewer's exit";
        std::printf("%s: the viewer ended %lld ms after the request\n", c.what,
                    static_cast<long long>(took));
    }
}

} // namespace
