#include "terrain/heightmap_format.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr char kWordEnding[] = ".r16";
constexpr char kByteEnding[] = ".raw";

bool EndsInAnyCase(const std::string& name, const std::string& ending) {
    return name.size() >= ending.size() &&
           std::equal(ending.begin(), ending.end(), name.end() - ending.size(),
                      [](char wanted, char seen) {
                          return wanted == std::tolower(static_cast<unsigned char>(seen));
                      });
}

} // namespace

int HeightmapSampleBytes(const std::string& name) {
    return EndsInAnyCase(name, kWordEnding) ? 2 : 1;
}

const char* HeightmapFileEnding(int sampleBytes) {
    return sampleBytes == 2 ? kWordEnding : kByteEnding;
}
