#pragma once

#include "platform/large_memory.h"

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>

// Arrays of plain records that a build fills on many threads. From kLargeArrayBytes (two large
// pages) up they are the system's large blocks (platform/large_memory.h), in large pages where
// it has them; smaller ones come from the ordinary heap. The records are undefined until
// written.
constexpr std::size_t kLargeArrayBytes = std::size_t{4} << 20;

struct LargeArrayRelease {
    std::size_t bytes = 0;

    void operator()(void* block) const {
        if (bytes >= kLargeArrayBytes) {
            PlatformFreeLarge(block, bytes);
        } else {
            std::free(block);
        }
    }
};

template <typename T> using LargeArray = std::unique_ptr<T[], LargeArrayRelease>;

// Null when the memory cannot be had.
template <typename T> LargeArray<T> MakeLargeArray(std::size_t count) {
    static_assert(std::is_trivial<T>::value, "the records are written in place, not constructed");
    std::size_t bytes = count * sizeof(T);
    void* block = bytes >= kLargeArrayBytes ? PlatformAllocateLarge(bytes)
                                            : std::malloc(bytes == 0 ? 1 : bytes);
    return LargeArray<T>(static_cast<T*>(block), LargeArrayRelease{bytes});
}
