#include "platform/end_request.h"

#include "tests/support/process_group.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>

#include <unistd.h>

namespace {

// How the child spends its time once it watches the ending signals and has said so on `ready`.
enum class Child {
    // In one call that never gives way: a GL call waiting on Mesa's renderer, say.
    Stuck,
    // Stuck, with a close seen rather than a signal.
    StuckAfterClose,
    // Ending by itself as soon as it is asked, with exit code 3.
    EndsWhenAsked,
    // Ending by itself as soon as it is asked, with exit code 4, through exit handlers that
    // take longer than the deadline (as the sanitizer's leak check in a test build may).
    EndsWithSlowExitHandlers,
};

void SlowExitHandler() {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kEndDeadlineMs + 700);
    while (std::chrono::steady_clock::now() < until) {
        usleep(10000);
    }
}

[[noreturn]] void RunChild(Child kind, int ready) {
    if (kind == Child::EndsWithSlowExitHandlers) {
        std::atexit(SlowExitHandler);
    }
    PlatformWatchEndingSignals();
    if (kind == Child::StuckAfterClose) {
        PlatformStartEndDeadline();
    }
    char byte = 1;
    (void)!write(ready, &byte, 1);
    if (kind == Child::EndsWhenAsked || kind == Child::EndsWithSlowExitHandlers) {
        while (!PlatformIsEndAsked()) {
            usleep(1000);
        }
        std::exit(kind == Child::EndsWhenAsked ? 3 : 4);
    }
    for (;;) {
        pause();
    }
}

struct Ending {
    std::optional<ProgramEnd> end;
    long long milliseconds;
};

// Starts the child, signals it (0: no signal) once it is ready and times its end from then.
Ending EndOf(Child kind, int signal) {
    int pipeEnds[2];
    EXPECT_EQ(pipe(pipeEnds), 0);
    pid_t child = ForkInOwnGroup();
    if (child == 0) {
        close(pipeEnds[0]);
        RunChild(kind, pipeEnds[1]);
    }
    close(pipeEnds[1]);
    char byte = 0;
    EXPECT_EQ(read(pipeEnds[0], &byte, 1), 1);
    close(pipeEnds[0]);
    auto asked = std::chrono::steady_clock::now();
    if (signal != 0) {
        kill(child, signal);
    }
    Ending ending;
    ending.end = WaitForEnd(child, 10000);
    ending.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::steady_clock::now() - asked)
                              .count();
    EndProcessGroup(child);
    return ending;
}

// A program held up after a request to end, in a call that never gives way, ends by the
// deadline with the exit code a request to end gives (0): not much before, since the program
// had that long to end by itself, and not much after, even on a busy machine.
TEST(EndDeadlineTest, EndsAProgramHeldUpAfterTheRequestByTheDeadline) {
    struct Case {
        const char* what;
        Child kind;
        int signal;
    };
    const Case cases[] = {
        {"SIGTERM", Child::Stuck, SIGTERM},
        {"SIGINT", Child::Stuck, SIGINT},
        {"the window's close", Child::StuckAfterClose, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ending ending = EndOf(c.kind, c.signal);
        ASSERT_TRUE(ending.end) << "still running 10 s after the request";
        EXPECT_EQ(ending.end->signal, 0);
        EXPECT_EQ(ending.end->exitCode, 0);
        EXPECT_GE(ending.milliseconds, kEndDeadlineMs - 50);
        EXPECT_LE(ending.milliseconds, kEndDeadlineMs + 500);
    }
}

// A program that ends by itself keeps its own exit code: at once when it ends in time, and
// also when exit handlers run past the deadline once the program has reached exit().
TEST(EndDeadlineTest, LeavesAProgramThatEndsByItselfItsOwnEnd) {
    Ending prompt = EndOf(Child::EndsWhenAsked, SIGTERM);
    ASSERT_TRUE(prompt.end);
    EXPECT_EQ(prompt.end->exitCode, 3);
    EXPECT_LT(prompt.milliseconds, kEndDeadlineMs);

    Ending slow = EndOf(Child::EndsWithSlowExitHandlers, SIGTERM);
    ASSERT_TRUE(slow.end);
    EXPECT_EQ(slow.end->exitCode, 4);
    EXPECT_GE(slow.milliseconds, kEndDeadlineMs + 600);
}

} // namespace
