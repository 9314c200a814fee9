#include "terrain/thread_team.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(ThreadTeamTest, EveryTaskRunsOnceInEveryBatch) {
    const int teamSizes[] = {1, 2, 4, 15};
    const std::size_t taskCounts[] = {0, 1, 2, 7, 1000};
    for (int size : teamSizes) {
        SCOPED_TRACE(size);
        ThreadTeam team(size);
        EXPECT_EQ(team.Size(), size);
        // One team runs batch after batch, as an octree build does.
        for (std::size_t count : taskCounts) {
            SCOPED_TRACE(count);
            std::vector<std::atomic<int>> runs(count);
            auto task = [&runs](std::size_t i) { runs[i]++; };
            team.Run(count, task);
            for (std::size_t i = 0; i < count; ++i) {
                EXPECT_EQ(runs[i].load(), 1) << "task " << i;
            }
        }
    }
}

// Each task waits, up to a few seconds, until another thread has taken a task too: on one
// thread alone the first task would wait in vain.
TEST(ThreadTeamTest, TasksRunOnSeveralThreadsAtOnce) {
    ThreadTeam team(4);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<int> started{0};
    auto task = [&](std::size_t) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            threads.insert(std::this_thread::get_id());
        }
        started++;
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (started.load() < 2 && std::chrono::steady_clock::now() < give_up) {
            std::this_thread::yield();
        }
    };
    team.Run(4, task);
    EXPECT_GE(threads.size(), 2u);
}

// A task that runs out of memory on a helper thread: the caller gets the exception once the
// batch is over, every other task has run, and the team goes on with the next batch.
TEST(ThreadTeamTest, ATasksExceptionReachesTheCaller) {
    ThreadTeam team(4);
    std::vector<std::atomic<int>> runs(100);
    auto failing = [&runs](std::size_t i) {
        runs[i]++;
        if (i == 37) {
            throw std::bad_alloc();
        }
    };
    EXPECT_THROW(team.Run(runs.size(), failing), std::bad_alloc);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].load(), 1) << "task " << i;
    }
    std::atomic<int> later{0};
    auto counting = [&later](std::size_t) { later++; };
    team.Run(50, counting);
    EXPECT_EQ(later.load(), 50);
}

} // namespace
