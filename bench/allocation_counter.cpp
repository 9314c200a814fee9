/*
 * Counts heap allocations by putting malloc and free behind the global operator new and delete;
 * each new here adds one to a total for all threads and to its own thread's, and deletes subtract
 * nothing.
 */
#include "bench/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> allocations{0};
thread_local std::size_t allocationsOnThisThread = 0;

void Count() {
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++allocationsOnThisThread;
}

void* Allocate(std::size_t size) {
    Count();
    // malloc(0) may return null, which would pass for a failure below, so an empty request takes
    // one byte.
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

std::size_t AllocationCount() {
    return allocations.load(std::memory_order_relaxed);
}

std::size_t AllocationCountOnThisThread() {
    return allocationsOnThisThread;
}

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Does not go through Allocate, whose bad_alloc would end the program on leaving a noexcept
    // function.
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    Count();
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
