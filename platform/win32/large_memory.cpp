#include "platform/large_memory.h"

#include <windows.h>

// Windows gives large pages only to accounts holding the right to lock memory; the block is
// committed in ordinary pages, straight from the system rather than the heap.
void* PlatformAllocateLarge(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes == 0 ? 1 : bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

void PlatformFreeLarge(void* block, std::size_t) {
    if (block != nullptr) {
        VirtualFree(block, 0, MEM_RELEASE);
    }
}
