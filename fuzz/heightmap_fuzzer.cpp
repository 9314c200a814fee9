// Fuzzes the heightmap loader: fuzzed width, height and step over a fuzzed RAW file of one
// byte a sample.

#include "fuzz/heightmap_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzHeightmapFile(data, size, "fuzz.raw", 1);
    return 0;
}
