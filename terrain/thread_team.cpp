/*
 * Runs numbered tasks on the calling thread and on helpers that sleep between batches. Run
 * publishes a batch under the mutex, wakes the helpers and takes tasks itself; the threads claim
 * task numbers through `next`, and the one that finishes the last task signals Run. The team holds
 * a single current batch, so one Run must return before another starts, and a task must not call
 * Run on its own team.
 */
#include "terrain/thread_team.h"

#include <algorithm>
#include <system_error>

ThreadTeam::ThreadTeam(int threads) {
    // The caller counts as one: 4 threads make 3 helpers, and 1 or less makes none.
    int wanted = std::max(threads, 1) - 1;
    helpers.reserve(static_cast<std::size_t>(wanted));
    for (int t = 0; t < wanted; ++t) {
        try {
            helpers.emplace_back([this] { HelperLoop(); });
        } catch (const std::system_error&) {
            break;
        }
    }
}

ThreadTeam::~ThreadTeam() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    for (std::thread& helper : helpers) {
        helper.join();
    }
}

int ThreadTeam::Size() const {
    return static_cast<int>(helpers.size()) + 1;
}

void ThreadTeam::Run(std::size_t taskCount, Task task, void* context) {
    if (taskCount == 0) {
        return;
    }
    if (helpers.empty() || taskCount == 1) {
        for (std::size_t i = 0; i < taskCount; ++i) {
            task(context, i);
        }
        return;
    }
    Batch batch;
    {
        std::lock_guard<std::mutex> lock(mutex);
        batch = {current.number + 1, task, context, taskCount};
        current = batch;
        tasksDone = 0;
        next = static_cast<std::uint64_t>(batch.number) << 32;
    }
    wake.notify_all();
    TakeTasks(batch);
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [&] { return tasksDone.load() == taskCount; });
    if (failure != nullptr) {
        std::exception_ptr thrown = failure;
        failure = nullptr;
        std::rethrow_exception(thrown);
    }
}

void ThreadTeam::HelperLoop() {
    std::uint32_t done = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        // Batch numbers start at 1, so the initial 0 matches none. A helper that slept through
        // several batches joins only the latest.
        wake.wait(lock, [&] { return stopping || current.number != done; });
        if (stopping) {
            return;
        }
        Batch batch = current;
        done = batch.number;
        lock.unlock();
        TakeTasks(batch);
        lock.lock();
    }
}

void ThreadTeam::TakeTasks(const Batch& batch) {
    // Task 5 of batch 3 is stored as (3 << 32) + 5.
    std::uint64_t first = static_cast<std::uint64_t>(batch.number) << 32;
    std::uint64_t taken = next.load();
    for (;;) {
        // Another batch has begun, or this one has no task left.
        if ((taken & ~0xFFFFFFFFull) != first || taken - first >= batch.count) {
            return;
        }
        // A failed exchange reloads `taken`, so the loop checks batch and count again before
        // retrying.
        if (!next.compare_exchange_weak(taken, taken + 1)) {
            continue;
        }
        try {
            batch.task(batch.context, static_cast<std::size_t>(taken - first));
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            if (failure == nullptr) {
                failure = std::current_exception();
            }
        }
        // A task that threw is counted too; otherwise Run would wait forever.
        if (++tasksDone == batch.count) {
            // Without the mutex the signal could fall between Run's check of tasksDone and its
            // sleep, and be lost.
            std::lock_guard<std::mutex> lock(mutex);
            finished.notify_one();
        }
        taken = next.load();
    }
}
