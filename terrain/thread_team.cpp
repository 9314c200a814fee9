#include "terrain/thread_team.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

int AvailableCores() {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof(cores), &cores) != 0) {
        return std::max(1u, std::thread::hardware_concurrency());
    }
    return std::max(1, CPU_COUNT(&cores));
}

ThreadTeam::ThreadTeam(int threads) {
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

void ThreadTeam::Run(std::size_t taskCount, Task batchTask, void* batchContext) {
    if (taskCount == 0) {
        return;
    }
    if (helpers.empty() || taskCount == 1) {
        for (std::size_t i = 0; i < taskCount; ++i) {
            batchTask(batchContext, i);
        }
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        task = batchTask;
        context = batchContext;
        count = taskCount;
        next = 0;
        helpersBusy = static_cast<int>(helpers.size());
        ++batch;
    }
    wake.notify_all();
    TakeTasks();
    std::unique_lock<std::mutex> lock(mutex);
    finished.wait(lock, [this] { return helpersBusy == 0; });
}

void ThreadTeam::HelperLoop() {
    unsigned done = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        wake.wait(lock, [&] { return stopping || batch != done; });
        if (stopping) {
            return;
        }
        done = batch;
        lock.unlock();
        TakeTasks();
        lock.lock();
        if (--helpersBusy == 0) {
            finished.notify_one();
        }
    }
}

void ThreadTeam::TakeTasks() {
    for (std::size_t i = next++; i < count; i = next++) {
        task(context, i);
    }
}
