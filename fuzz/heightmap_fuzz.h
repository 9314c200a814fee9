#pragma once

#include <cstddef>
#include <cstdint>

// What the heightmap fuzz targets share: the load arguments (fuzz/heightmap_params.h) and the
// fuzzed file after them are written as `fileName`, whose samples take `sampleBytes` bytes,
// loaded, and the promises of the loader checked: it loads exactly valid arguments over a long
// enough file, leaves the terrain empty otherwise, and puts every vertex on its sample with
// that sample's height, every patch in some octree leaf.
void FuzzHeightmapFile(const std::uint8_t* data, std::size_t size, const char* fileName,
                       int sampleBytes);
