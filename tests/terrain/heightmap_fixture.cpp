/*
 * Computes test heights from the column and row alone, so the same map comes out on every run, and
 * lays them out as RAW bytes that LoadTestMap writes to a file and loads.
 */
#include "tests/terrain/heightmap_fixture.h"

#include <cmath>
#include <cstdint>

unsigned char FlatSample(int, int) {
    return 0;
}

unsigned char RoughSample(int x, int z) {
    std::uint32_t h =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    // Multiplication carries bits only upwards, so the shifts bring high bits down into the low
    // byte that is returned.
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<unsigned char>(h);
}

unsigned char HillySample(int x, int z) {
    double hills = 60.0 * std::sin(x / 17.0) * std::cos(z / 23.0) + 40.0 * std::sin((x + z) / 41.0);
    // The waves add up to at most 100 either way and the roughness is 0 to 2, so the sum stays
    // within 20 to 222 and fits the byte.
    return static_cast<unsigned char>(120.0 + hills + RoughSample(x, z) % 3);
}

std::string HeightmapBytes(int width, int height, SampleRule sample) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(width) * height);
    for (int z = 0; z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            bytes.push_back(static_cast<char>(sample(x, z)));
        }
    }
    return bytes;
}

std::string HeightmapWords(int width, int height, WordRule sample) {
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(width) * height * 2);
    for (int z = 0; z < height; ++z) {
        for (int x = 0; x < width; ++x) {
            std::uint16_t value = sample(x, z);
            // 0x1234 is stored as 0x34, then 0x12.
            bytes.push_back(static_cast<char>(value & 0xFF));
            bytes.push_back(static_cast<char>(value >> 8));
        }
    }
    return bytes;
}

bool LoadTestMap(Terrain* terrain, const TempFolder& folder, int width, int height, int step,
                 SampleRule sample) {
    std::string path = folder.Write("map.raw", HeightmapBytes(width, height, sample));
    return LoadHeightmap(terrain, path.c_str(), width, height, step);
}
