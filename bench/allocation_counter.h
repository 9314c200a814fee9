#pragma once

#include <cstddef>

// The number of calls so far to the program's global operator new, which this file's
// companion replaces for the whole benchmark program.
std::size_t AllocationCount();

// The calls so far made on the calling thread alone: what one side of a program that runs
// threads of its own allocates.
std::size_t AllocationCountOnThisThread();
