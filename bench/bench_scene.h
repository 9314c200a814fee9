#pragma once

#include <string>

// Heightmaps and a texture for the benchmarks, written once per process into a temporary
// folder that goes with the process.

// A `size` x `size` RAW heightmap of rolling hills with some roughness, the whole 0 to 255
// range in use; returns its path.
std::string BenchHeightmap(int size);
// A 256 x 256 24-bit TGA texture; returns its path.
std::string BenchTexture();
