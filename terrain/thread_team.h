#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// A calling thread and helper threads started once, that run numbered tasks together: each
// thread takes the next task number from a shared counter until none is left. Waking the
// helpers costs far less than starting threads anew for every batch of tasks. A batch ends
// when its tasks are done, without waiting for helpers that the system has not let run yet:
// on a busy machine the threads that do run do the work.
struct ThreadTeam {
    using Task = void (*)(void* context, std::size_t i);

    // A team of `threads` threads, the caller included. When the system refuses a helper the
    // team makes do with those it has.
    explicit ThreadTeam(int threads);
    ~ThreadTeam();
    ThreadTeam(const ThreadTeam&) = delete;
    ThreadTeam& operator=(const ThreadTeam&) = delete;

    // The threads that work on a batch, the caller included.
    int Size() const;
    // Runs `task(context, i)` for every i from 0 to `count` - 1 (below 2^32) and returns when
    // all have run. Tasks start in the order of i. An exception that a task lets out (the
    // memory running out) goes to the caller once the batch is over, whichever thread ran it.
    void Run(std::size_t count, Task task, void* context);
    // Run over any callable taking the task number.
    template <typename Callable> void Run(std::size_t count, Callable& callable) {
        Run(
            count, [](void* context, std::size_t i) { (*static_cast<Callable*>(context))(i); },
            &callable);
    }

private:
    // What a thread needs of a batch, copied under the mutex.
    struct Batch {
        std::uint32_t number;
        Task task;
        void* context;
        std::size_t count;
    };

    void HelperLoop();
    void TakeTasks(const Batch& batch);

    std::vector<std::thread> helpers;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    // The batch being run, set under the mutex before the helpers are woken.
    Batch current{0, nullptr, nullptr, 0};
    // The next task to take: the batch number in the upper 32 bits, the task number in the
    // lower, so that a helper still holding an earlier batch takes nothing from this one.
    std::atomic<std::uint64_t> next{0};
    std::atomic<std::size_t> tasksDone{0};
    // The first exception a task of the batch let out, under the mutex.
    std::exception_ptr failure;
    bool stopping = false;
};
