#pragma once

#include "terrain/patch_grid.h"

#include <string>

// The maps the benchmarks load: the shipped scene and larger generated ones, from about a
// thousand to about a million patches.
struct BenchMap {
    // How the map reads in result tables.
    const char* label;
    int size;
    int step;
    // The shipped Terrain.raw rather than a generated map.
    bool shipped;

    // The patches of its mesh, as the loader counts them.
    constexpr long long Patches() const {
        return static_cast<long long>(PatchesAlong(size, step)) * PatchesAlong(size, step);
    }
};
constexpr BenchMap kBenchMaps[] = {{"shipped 1024x1024 step 16", 1024, 16, true},
                                   {"2048x2048 step 4", 2048, 4, false},
                                   {"4096x4096 step 4", 4096, 4, false},
                                   {"4096x4096 step 2", 4096, 2, false}};

// The path of a file of the shipped scene data (Terrain.raw, Terrain.tga, baseFont.tga).
std::string SceneDataFile(const char* name);

// The map's heightmap: the shipped one, or a generated map written once per process into a
// temporary folder that goes with the process.
std::string HeightmapPath(const BenchMap& map);
