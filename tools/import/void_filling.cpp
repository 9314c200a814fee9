#include "tools/import/void_filling.h"

#include "terrain/thread_team.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

namespace {

// Smoothing passes over the filled samples; enough to round off the layers' terraces.
constexpr int kSmoothingPasses = 24;

constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                   {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

// Calls `visit` with the index of each of the up to eight samples around `index`.
template <typename Visit>
void ForEachNeighbour(const HeightField& grid, std::size_t index, Visit visit) {
    int x = static_cast<int>(index % grid.width);
    int z = static_cast<int>(index / grid.width);
    for (const auto& offset : kNeighbours) {
        int nx = x + offset[0];
        int nz = z + offset[1];
        if (nx >= 0 && nz >= 0 && nx < grid.width && nz < grid.height) {
            visit(static_cast<std::size_t>(nz) * grid.width + nx);
        }
    }
}

// The mean height of the neighbours of `index` whose layer is below `layer`.
float MeanOfInnerNeighbours(const HeightField& grid, std::size_t index,
                            const std::vector<int>& layers, int layer) {
    double sum = 0.0;
    int count = 0;
    ForEachNeighbour(grid, index, [&](std::size_t neighbour) {
        if (layers[neighbour] < layer) {
            sum += grid.heights[neighbour];
            ++count;
        }
    });
    return static_cast<float>(sum / count);
}

// Orders the samples by their distance in steps from the nearest valid one (layer 0), breadth
// first; a void's inner neighbours therefore come before it.
std::vector<std::size_t> OrderByLayer(const HeightField& grid, std::vector<int>* layers) {
    std::vector<std::size_t> order;
    order.reserve(grid.heights.size());
    for (std::size_t i = 0; i < grid.heights.size(); ++i) {
        if (!std::isnan(grid.heights[i])) {
            (*layers)[i] = 0;
            order.push_back(i);
        }
    }
    for (std::size_t next = 0; next < order.size(); ++next) {
        std::size_t index = order[next];
        ForEachNeighbour(grid, index, [&](std::size_t neighbour) {
            if ((*layers)[neighbour] == INT_MAX) {
                (*layers)[neighbour] = (*layers)[index] + 1;
                order.push_back(neighbour);
            }
        });
    }
    return order;
}

// Samples a task takes of a loop over independent samples.
constexpr std::size_t kSamplesATask = 4096;

// Runs `work(i)` for every i from `begin` to `end` on the team's threads, in tasks of
// kSamplesATask.
template <typename Work>
void RunOverSamples(ThreadTeam* team, std::size_t begin, std::size_t end, Work work) {
    auto task = [&](std::size_t t) {
        std::size_t first = begin + t * kSamplesATask;
        std::size_t last = std::min(end, first + kSamplesATask);
        for (std::size_t i = first; i < last; ++i) {
            work(i);
        }
    };
    team->Run((end - begin + kSamplesATask - 1) / kSamplesATask, task);
}

// Jacobi passes over the filled samples, each the mean of all its neighbours: each pass reads
// only the pass before it, so the samples are taken on the team's threads.
void Smooth(HeightField* grid, const std::vector<std::size_t>& filled, ThreadTeam* team) {
    std::vector<int> everyLayer(grid->heights.size(), 0);
    std::vector<float> next(filled.size());
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        RunOverSamples(team, 0, filled.size(), [&](std::size_t i) {
            next[i] = MeanOfInnerNeighbours(*grid, filled[i], everyLayer, 1);
        });
        RunOverSamples(team, 0, filled.size(),
                       [&](std::size_t i) { grid->heights[filled[i]] = next[i]; });
    }
}

} // namespace

long long FillVoids(HeightField* grid, ThreadTeam* team) {
    // Most models have no void: they need no layers.
    if (!grid->heights.empty() && std::none_of(grid->heights.begin(), grid->heights.end(),
                                               [](float height) { return std::isnan(height); })) {
        return 0;
    }
    std::vector<int> layers(grid->heights.size(), INT_MAX);
    std::vector<std::size_t> order = OrderByLayer(*grid, &layers);
    if (order.empty() || grid->heights.empty()) {
        return -1;
    }
    // The order runs layer by layer; a void reads only samples of the layers before its own, so
    // the voids of one layer are filled on the team's threads.
    std::vector<std::size_t> filled;
    std::size_t layerBegin = 0;
    while (layerBegin < order.size()) {
        int layer = layers[order[layerBegin]];
        std::size_t layerEnd = layerBegin;
        while (layerEnd < order.size() && layers[order[layerEnd]] == layer) {
            ++layerEnd;
        }
        if (layer > 0) {
            RunOverSamples(team, layerBegin, layerEnd, [&](std::size_t i) {
                grid->heights[order[i]] = MeanOfInnerNeighbours(*grid, order[i], layers, layer);
            });
            filled.insert(filled.end(), order.begin() + layerBegin, order.begin() + layerEnd);
        }
        layerBegin = layerEnd;
    }
    Smooth(grid, filled, team);
    return static_cast<long long>(filled.size());
}
