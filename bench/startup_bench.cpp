// Start-up cost of the terrain: loading a heightmap into the patch mesh and building the
// octree, for maps from about a thousand to about a million patches.

#include "bench/bench_scene.h"
#include "bench/octree_survey.h"
#include "terrain/terrain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The resident-memory high-water mark of a fresh process that loads the map, less what the
// process held before loading, in bytes; -1 when the probe fails.
double PeakLoadBytes(const std::string& path, int size, int step) {
    std::string command = std::string(TERRAIN_PEAK_MEMORY_PROBE) + " " + path + " " +
                          std::to_string(size) + " " + std::to_string(size) + " " +
                          std::to_string(step);
    std::FILE* probe = popen(command.c_str(), "r");
    if (probe == nullptr) {
        return -1;
    }
    long before = 0;
    long after = 0;
    bool read = std::fscanf(probe, "%ld %ld", &before, &after) == 2;
    bool succeeded = pclose(probe) == 0;
    return read && succeeded ? static_cast<double>(after - before) * 1024.0 : -1;
}

// Each iteration loads the map (mesh and octree) and, untimed, builds a second octree over
// the loaded mesh on its own, so that the two parts of the start-up can be told apart.
void LoadHeightmap(benchmark::State& state) {
    int size = static_cast<int>(state.range(0));
    int step = static_cast<int>(state.range(1));
    std::string path = BenchHeightmap(size);
    double loadSeconds = 0;
    double octreeSeconds = 0;
    OctreeSurvey survey;
    int patches = 0;
    for (auto _ : state) {
        auto terrain = std::make_unique<Terrain>();
        Clock::time_point start = Clock::now();
        bool loaded = terrain->LoadHeightmap(path.c_str(), size, size, step);
        double seconds = SecondsSince(start);
        state.SetIterationTime(seconds);
        if (!loaded || terrain->root == nullptr) {
            state.SkipWithError("the map did not load");
            return;
        }
        loadSeconds += seconds;
        OctreeNode rebuilt(*terrain, 0);
        start = Clock::now();
        rebuilt.BuildRoot();
        octreeSeconds += SecondsSince(start);
        survey = SurveyOctree(*terrain);
        patches = terrain->vertexCount / 9;
    }
    double iterations = static_cast<double>(state.iterations());
    double meshSeconds = (loadSeconds - octreeSeconds) / iterations;
    double peakBytes = PeakLoadBytes(path, size, step);
    state.counters["patches"] = patches;
    state.counters["ns_per_patch"] = loadSeconds / iterations * 1e9 / patches;
    state.counters["mesh_ms"] = meshSeconds * 1e3;
    state.counters["octree_ms"] = octreeSeconds / iterations * 1e3;
    state.counters["octree_per_mesh"] = octreeSeconds / iterations / meshSeconds;
    state.counters["nodes"] = survey.nodes;
    state.counters["leaves"] = survey.leaves;
    state.counters["depth"] = survey.deepest;
    state.counters["listings_per_patch"] = static_cast<double>(survey.listedPatches) / patches;
    state.counters["kept_B_per_patch"] = static_cast<double>(survey.retainedBytes) / patches;
    state.counters["peak_MB"] = peakBytes / (1024.0 * 1024.0);
    state.counters["peak_B_per_patch"] = peakBytes / patches;
    // What membership masks of one byte per mesh patch in every node would take.
    state.counters["masks_would_MB"] =
        static_cast<double>(survey.nodes) * patches / (1024.0 * 1024.0);
}

BENCHMARK(LoadHeightmap)
    ->ArgNames({"size", "step"})
    ->Args({1024, 16})
    ->Args({2048, 4})
    ->Args({4096, 2})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
