#pragma once

#include "terrain/patch_grid.h"

#include <string>

// Where a map's heights come from.
enum class Relief {
    // The shipped Terrain.raw.
    Shipped,
    // Rolling hills with a few units of noise on every sample.
    Noisy,
    // The broad shape of real terrain (a valley between foothills and mountains, hills and
    // ridges down to a few dozen samples across) and no noise from sample to sample.
    Smooth,
    // Rough mountains: every profile across the map has a 1/f^2 power spectrum (the heights
    // of a random walk), from the whole map down to single samples.
    Rough,
    // The smooth map's own heights in a 16-bit heightmap (".r16"): the same shape, 256 times
    // finer, with none of the one-unit terraces that rounding to bytes puts in.
    Smooth16,
};

// The maps the benchmarks load: the shipped scene and larger generated ones, from about a
// thousand to about a million patches.
struct BenchMap {
    // How the map reads in result tables.
    const char* label;
    int size;
    int step;
    Relief relief;

    // The patches of its mesh, as the loader counts them.
    constexpr long long Patches() const {
        return static_cast<long long>(PatchesAlong(size, step)) * PatchesAlong(size, step);
    }
};
// Start-up: from the shipped map to the million-patch ones.
constexpr BenchMap kBenchMaps[] = {{"shipped 1024x1024 step 16", 1024, 16, Relief::Shipped},
                                   {"2048x2048 step 4", 2048, 4, Relief::Noisy},
                                   {"4096x4096 step 4", 4096, 4, Relief::Noisy},
                                   {"4096x4096 step 2", 4096, 2, Relief::Noisy},
                                   {"smooth 4096x4096 step 2", 4096, 2, Relief::Smooth}};
// The frame: the shipped scene, smooth maps of the sizes an import makes (four thousand to a
// quarter of a million patches, where the renderer of an imported scene is chosen) and both
// million-patch maps.
constexpr BenchMap kFrameMaps[] = {{"shipped", 1024, 16, Relief::Shipped},
                                   {"smooth 256 step 2", 256, 2, Relief::Smooth},
                                   {"smooth 512 step 2", 512, 2, Relief::Smooth},
                                   {"smooth 1024 step 2", 1024, 2, Relief::Smooth},
                                   {"smooth 2048 step 2", 2048, 2, Relief::Smooth},
                                   {"noisy 4096 step 2", 4096, 2, Relief::Noisy},
                                   {"rough 4096 step 2", 4096, 2, Relief::Rough},
                                   {"smooth 4096 step 2", 4096, 2, Relief::Smooth},
                                   {"smooth 16-bit 4096 step 2", 4096, 2, Relief::Smooth16}};

// The path of a file of the shipped scene data (Terrain.raw, Terrain.tga, baseFont.tga).
std::string SceneDataFile(const char* name);

// The map's heightmap: the shipped one, or a generated map written once per process into a
// temporary folder that goes with the process.
std::string HeightmapPath(const BenchMap& map);

// A path for a file of the benchmark's own in the temporary folder of the generated maps.
std::string ScratchFile(const char* name);
