#pragma once

#include "terrain/terrain.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/terrain_load.h"

#include <cstdint>
#include <string>

// The height of the sample at column x and row z of a test map.
using SampleRule = unsigned char (*)(int x, int z);

// Every sample 0.
unsigned char FlatSample(int x, int z);
// Well-mixed heights over the whole 0 to 255 range, different between neighbours, so that a
// vertex taking its height from the wrong sample shows.
unsigned char RoughSample(int x, int z);

// Broad hills and valleys with a little roughness on top: smooth enough for coarse levels of
// detail in places, rough enough for neighbouring blocks to differ.
unsigned char HillySample(int x, int z);

// The bytes of a RAW heightmap, row by row.
std::string HeightmapBytes(int width, int height, SampleRule sample);

// The 16-bit sample at column x and row z of a test map: the height times 256.
using WordRule = std::uint16_t (*)(int x, int z);

// The bytes of a 16-bit heightmap, row by row, each sample low byte first.
std::string HeightmapWords(int width, int height, WordRule sample);

// Writes the map into `folder` and loads it into `terrain`.
bool LoadTestMap(Terrain* terrain, const TempFolder& folder, int width, int height, int step,
                 SampleRule sample);
