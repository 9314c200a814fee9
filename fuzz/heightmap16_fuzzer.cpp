// Fuzzes the heightmap loader on 16-bit maps: fuzzed width, height and step over a fuzzed
// ".r16" file of two bytes, low first, a sample.

#include "fuzz/heightmap_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHeightmapFile(data, size, "fuzz.r16", 2);
    return 0;
}
