#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a heightmap file stores its samples, told by its name alone, for the viewer that reads
// it and the tools that write it. A name ending in ".r16" (in any case, as image names are
// matched) holds 16-bit little-endian samples, each the height times 256: the same 0 to 255
// range of world heights, 256 times finer. Every other name holds one unsigned byte a sample,
// the height itself. Either way the samples lie row by row with no header.

// What one 16-bit sample counts per world unit of height.
constexpr int kWordSamplesPerUnit = 256;

// The 16-bit sample that marks nodata (no height known), in a map whose scene says so with its
// `nodata` setting; there every height is stored as at most kNodataSample - 1. Elsewhere it is
// an ordinary height, as in every map made before nodata was kept. Byte samples mark none.
constexpr std::uint16_t kNodataSample = 65535;

// The bytes a sample of the heightmap file named `name` takes: 2 for a name ending in ".r16",
// 1 for any other.
int HeightmapSampleBytes(const std::string& name);

// Whether a scene's heightmap item names a tiled scene's heights file: a name ending in ".tif"
// or ".tiff", in any case (terrain/tile_source.h reads it).
bool IsTiledHeightmapName(const std::string& name);

// The ending a tool gives the name of a heightmap file of `sampleBytes` (1 or 2) bytes a
// sample: ".raw" or ".r16".
const char* HeightmapFileEnding(int sampleBytes);

// The world height of sample `index` of `samples`, stored `sampleBytes` bytes each.
inline float HeightmapSampleHeight(const unsigned char* samples, std::size_t index,
                                   int sampleBytes) {
    if (sampleBytes == 1) {
        return static_cast<float>(samples[index]);
    }
    const unsigned char* word = samples + 2 * index;
    return static_cast<float>(word[0] | word[1] << 8) / kWordSamplesPerUnit;
}

// Stores `value` as one sample of `sampleBytes` bytes at `at`: the value itself in one byte
// (at most 255), or low byte first in two.
inline void StoreHeightmapSample(unsigned char* at, unsigned value, int sampleBytes) {
    at[0] = static_cast<unsigned char>(value & 0xFF);
    if (sampleBytes == 2) {
        at[1] = static_cast<unsigned char>(value >> 8 & 0xFF);
    }
}
