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

// Orders the valid samples (layer 0) and the surrounded voids by their distance in steps from
// the nearest valid sample, breadth first through surrounded voids alone; a void's inner
// neighbours therefore come before it. The other voids keep the layer INT_MAX.
std::vector<std::size_t> OrderByLayer(const HeightField& grid, const std::vector<char>& surrounded,
                                      std::vector<int>* layers) {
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
            if ((*layers)[neighbour] == INT_MAX && surrounded[neighbour] != 0) {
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

// Jacobi passes over the filled samples, each the mean of its neighbours that hold a height
// (the voids left take no part): each pass reads only the pass before it, so the samples are
// taken on the team's threads.
void Smooth(HeightField* grid, const std::vector<std::size_t>& filled,
            const std::vector<int>& layers, ThreadTeam* team) {
    std::vector<float> next(filled.size());
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        RunOverSamples(team, 0, filled.size(), [&](std::size_t i) {
            next[i] = MeanOfInnerNeighbours(*grid, filled[i], layers, INT_MAX);
        });
        RunOverSamples(team, 0, filled.size(),
                       [&](std::size_t i) { grid->heights[filled[i]] = next[i]; });
    }
}

// Whether the void at `index` sees a valid sample within kFillReach samples in at least
// kFillDirections of the eight directions.
bool IsSurrounded(const HeightField& grid, std::size_t index) {
    int x = static_cast<int>(index % grid.width);
    int z = static_cast<int>(index / grid.width);
    int seen = 0;
    for (int d = 0; d < 8; ++d) {
        for (int k = 1; k <= kFillReach; ++k) {
            int nx = x + k * kNeighbours[d][0];
            int nz = z + k * kNeighbours[d][1];
            if (nx < 0 || nz < 0 || nx >= grid.width || nz >= grid.height) {
                break;
            }
            if (!std::isnan(grid.At(nx, nz))) {
                ++seen;
                break;
            }
        }
        // The directions still to look in cannot make up the count.
        if (seen + 7 - d < kFillDirections) {
            return false;
        }
    }
    return true;
}

} // namespace

VoidCounts FillSurroundedVoids(HeightField* grid, ThreadTeam* team) {
    std::size_t voids =
        static_cast<std::size_t>(std::count_if(grid->heights.begin(), grid->heights.end(),
                                               [](float height) { return std::isnan(height); }));
    // Most models have no void: they need no layers.
    if (voids == 0 || voids == grid->heights.size()) {
        return VoidCounts{0, static_cast<long long>(voids)};
    }
    std::vector<char> surrounded(grid->heights.size(), 0);
    RunOverSamples(team, 0, grid->heights.size(), [&](std::size_t i) {
        surrounded[i] = std::isnan(grid->heights[i]) && IsSurrounded(*grid, i) ? 1 : 0;
    });
    std::vector<int> layers(grid->heights.size(), INT_MAX);
    std::vector<std::size_t> order = OrderByLayer(*grid, surrounded, &layers);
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
    Smooth(grid, filled, layers, team);
    return VoidCounts{static_cast<long long>(filled.size()),
                      static_cast<long long>(voids - filled.size())};
}
