#include "tools/import/void_filling.h"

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

// Jacobi passes over the filled samples, each the mean of all its neighbours.
void Smooth(HeightField* grid, const std::vector<std::size_t>& filled) {
    std::vector<int> everyLayer(grid->heights.size(), 0);
    std::vector<float> next(filled.size());
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        for (std::size_t i = 0; i < filled.size(); ++i) {
            next[i] = MeanOfInnerNeighbours(*grid, filled[i], everyLayer, 1);
        }
        for (std::size_t i = 0; i < filled.size(); ++i) {
            grid->heights[filled[i]] = next[i];
        }
    }
}

} // namespace

long long FillVoids(HeightField* grid) {
    std::vector<int> layers(grid->heights.size(), INT_MAX);
    std::vector<std::size_t> order = OrderByLayer(*grid, &layers);
    if (order.empty() || grid->heights.empty()) {
        return -1;
    }
    std::vector<std::size_t> filled;
    for (std::size_t index : order) {
        if (layers[index] > 0) {
            grid->heights[index] = MeanOfInnerNeighbours(*grid, index, layers, layers[index]);
            filled.push_back(index);
        }
    }
    Smooth(grid, filled);
    return static_cast<long long>(filled.size());
}
