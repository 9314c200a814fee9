#include "platform/large_memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace {

// A large page of x86-64 and ARM64 Linux.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::uintptr_t UpToLargePage(std::uintptr_t n) {
    return (n + kLargePage - 1) / kLargePage * kLargePage;
}

// What a block of `bytes` takes: whole large pages, at least one.
std::size_t BlockSize(std::size_t bytes) {
    return UpToLargePage(bytes == 0 ? 1 : bytes);
}

} // namespace

void* PlatformAllocateLarge(std::size_t bytes) {
    std::size_t size = BlockSize(bytes);
    // A large page more than the block, so that the block can start at a large page's edge;
    // the parts before and after it go back at once.
    std::size_t mapped = size + kLargePage;
    void* region =
        mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        return nullptr;
    }
    auto first = reinterpret_cast<std::uintptr_t>(region);
    std::uintptr_t block = UpToLargePage(first);
    std::size_t before = block - first;
    std::size_t after = mapped - before - size;
    if (before > 0) {
        munmap(region, before);
    }
    if (after > 0) {
        munmap(reinterpret_cast<void*>(block + size), after);
    }
    // Advice only: where large pages are off or run out, the block has ordinary ones.
    madvise(reinterpret_cast<void*>(block), size, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(block);
}

void PlatformFreeLarge(void* block, std::size_t bytes) {
    if (block != nullptr) {
        munmap(block, BlockSize(bytes));
    }
}
