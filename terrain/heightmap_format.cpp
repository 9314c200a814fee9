/*
 * Ties a heightmap's name to its sample size and back: "MAP.R16" means 2 bytes a sample, and a
 * size other than 2 gives ".raw".
 */
#include "terrain/heightmap_format.h"

#include "media/file_name_ending.h"

namespace {

constexpr char kWordEnding[] = ".r16";
constexpr char kByteEnding[] = ".raw";

} // namespace

bool IsTiledHeightmapName(const std::string& name) {
    return EndsInAnyCase(name, ".tif") || EndsInAnyCase(name, ".tiff");
}

int HeightmapSampleBytes(const std::string& name) {
    return EndsInAnyCase(name, kWordEnding) ? 2 : 1;
}

const char* HeightmapFileEnding(int sampleBytes) {
    return sampleBytes == 2 ? kWordEnding : kByteEnding;
}
