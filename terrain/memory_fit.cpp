/*
 * Answers from a momentary reading of available memory and a trial block freed at once, so nothing
 * stays reserved.
 */
#include "terrain/memory_fit.h"

#include "platform/available_memory.h"

#include <memory>
#include <new>

bool FitsInAvailableMemory(std::size_t bytes) {
    return bytes <= PlatformAvailableMemory();
}

bool CanHold(std::size_t bytes) {
    return FitsInAvailableMemory(bytes) &&
           std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]) != nullptr;
}
