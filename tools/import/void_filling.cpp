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
// kSamplesATask; on the calling thread alone without a team.
template <typename Work>
void RunOverSamples(ThreadTeam* team, std::size_t begin, std::size_t end, Work work) {
    if (team == nullptr) {
        for (std::size_t i = begin; i < end; ++i) {
            work(i);
        }
        return;
    }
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

// What a filling found of every sample of its grid: whether it is a surrounded void, its layer
// (0 for valid ground, INT_MAX for the voids left) and the voids it filled.
struct Filling {
    std::vector<char> surrounded;
    std::vector<int> layers;
    std::vector<std::size_t> filled;
};

// Fills the surrounded voids of `grid`, on the team's threads when there is a team.
Filling FillGrid(HeightField* grid, ThreadTeam* team) {
    Filling filling;
    filling.surrounded.assign(grid->heights.size(), 0);
    RunOverSamples(team, 0, grid->heights.size(), [&](std::size_t i) {
        filling.surrounded[i] = std::isnan(grid->heights[i]) && IsSurrounded(*grid, i) ? 1 : 0;
    });
    filling.layers.assign(grid->heights.size(), INT_MAX);
    std::vector<std::size_t> order = OrderByLayer(*grid, filling.surrounded, &filling.layers);
    // The order runs layer by layer; a void reads only samples of the layers before its own, so
    // the voids of one layer are filled on the team's threads.
    std::size_t layerBegin = 0;
    while (layerBegin < order.size()) {
        int layer = filling.layers[order[layerBegin]];
        std::size_t layerEnd = layerBegin;
        while (layerEnd < order.size() && filling.layers[order[layerEnd]] == layer) {
            ++layerEnd;
        }
        if (layer > 0) {
            RunOverSamples(team, layerBegin, layerEnd, [&](std::size_t i) {
                grid->heights[order[i]] =
                    MeanOfInnerNeighbours(*grid, order[i], filling.layers, layer);
            });
            filling.filled.insert(filling.filled.end(), order.begin() + layerBegin,
                                  order.begin() + layerEnd);
        }
        layerBegin = layerEnd;
    }
    Smooth(grid, filling.filled, filling.layers, team);
    return filling;
}

// The windowed filling: a void's filled height depends on the samples within kFillReach of
// every sample that its layer's path and the smoothing reach, so a window of the grid with a
// margin around it gives the whole grid's heights wherever that margin held all of them.

// The first margin around a window, and the widest: a few times the reach covers the holes
// that the rule fills (at most about twice kFillReach across); wider margins are for long
// chains of surrounded voids, which are rare.
constexpr int kFirstMargin = 3 * kFillReach;
constexpr int kWidestMargin = 8 * kFillReach;
// The columns of the window filled at once, so that a window's rows of any width stay within a
// bounded memory (about 40 bytes a sample read: the values read, heights, layers, marks and
// lists; 8 MB for a window of 256 rows at the first margin).
constexpr int kWidestSpan = 512;

bool IsVoidValue(double value, const GridReader& reader) {
    return !std::isfinite(value) || (reader.hasNodata && value == reader.nodata);
}

// A rectangle of the grid grown by `margin` on every side, within the grid.
SourceWindow Grown(const SourceWindow& window, int margin, const GridReader& reader) {
    int left = std::max(0, window.left - margin);
    int top = std::max(0, window.top - margin);
    int right = std::min(reader.width, window.left + window.width + margin);
    int bottom = std::min(reader.height, window.top + window.height + margin);
    return SourceWindow{left, top, right - left, bottom - top};
}

// How far the rays, layers and smoothing of a sample at (x, z) of `region` may reach before
// they leave what the region knows of the grid: its distance to the nearest of the region's
// sides that is not the grid's edge (where the whole grid's rays end too), less kFillReach.
// Negative where the region cannot tell whether the sample is surrounded.
int Slack(const SourceWindow& region, const GridReader& reader, int x, int z) {
    int slack = INT_MAX;
    if (region.left > 0) {
        slack = std::min(slack, x);
    }
    if (region.top > 0) {
        slack = std::min(slack, z);
    }
    if (region.left + region.width < reader.width) {
        slack = std::min(slack, region.width - 1 - x);
    }
    if (region.top + region.height < reader.height) {
        slack = std::min(slack, region.height - 1 - z);
    }
    return slack == INT_MAX ? INT_MAX : slack - kFillReach;
}

// Whether the surrounded voids that no path from valid ground reaches in `grid`, from
// `index`, form a group that the region wholly knows (each of them, and so each of their
// neighbours, where the region tells whether it is surrounded): then none of them is filled
// in the whole grid either.
bool UnreachedGroupKnown(const HeightField& grid, const Filling& filling,
                         const SourceWindow& region, const GridReader& reader, std::size_t index,
                         std::vector<char>* seen) {
    std::vector<std::size_t> group = {index};
    (*seen)[index] = 1;
    bool known = true;
    for (std::size_t next = 0; next < group.size(); ++next) {
        std::size_t at = group[next];
        int x = static_cast<int>(at % grid.width);
        int z = static_cast<int>(at / grid.width);
        known = known && Slack(region, reader, x, z) >= 1;
        ForEachNeighbour(grid, at, [&](std::size_t neighbour) {
            if (filling.surrounded[neighbour] != 0 && (*seen)[neighbour] == 0) {
                (*seen)[neighbour] = 1;
                group.push_back(neighbour);
            }
        });
    }
    return known;
}

// Whether the filling of `region` gives every sample of `wanted` its whole grid's height:
// every surrounded void within the smoothing's reach of `wanted` has a layer whose paths stay
// where the region knows the grid, or lies in an unreached group that the region wholly knows.
bool GivesTheWholeGrids(const HeightField& grid, const Filling& filling, const SourceWindow& region,
                        const GridReader& reader, const SourceWindow& wanted) {
    SourceWindow reach = Grown(wanted, kSmoothingPasses, reader);
    std::vector<char> seen;
    for (int z = reach.top - region.top; z < reach.top - region.top + reach.height; ++z) {
        for (int x = reach.left - region.left; x < reach.left - region.left + reach.width; ++x) {
            std::size_t index = static_cast<std::size_t>(z) * grid.width + x;
            if (filling.layers[index] == 0) {
                continue;
            }
            int slack = Slack(region, reader, x, z);
            if (slack < 0) {
                return false;
            }
            if (filling.surrounded[index] == 0 || filling.layers[index] <= slack) {
                continue;
            }
            if (filling.layers[index] != INT_MAX) {
                return false;
            }
            if (seen.empty()) {
                seen.assign(grid.heights.size(), 0);
            }
            if (seen[index] == 0 &&
                !UnreachedGroupKnown(grid, filling, region, reader, index, &seen)) {
                return false;
            }
        }
    }
    return true;
}

// Reads `region` of the grid as heights, voids NaN; false when the reader cannot.
bool ReadRegion(const GridReader& reader, const SourceWindow& region, HeightField* grid) {
    std::vector<double> values(static_cast<std::size_t>(region.width) * region.height);
    if (!reader.read(reader.state, region, values.data())) {
        return false;
    }
    *grid = HeightField(region.width, region.height);
    for (std::size_t i = 0; i < values.size(); ++i) {
        grid->heights[i] = IsVoidValue(values[i], reader) ? NAN : static_cast<float>(values[i]);
    }
    return true;
}

// Fills the voids of `span` (columns of `window`, whose samples `heights` holds) with the whole
// grid's heights, from regions around it grown until one gives them; false when a read fails.
bool FillSpan(const GridReader& reader, const SourceWindow& window, const SourceWindow& span,
              double* heights) {
    HeightField grid(0, 0);
    SourceWindow region;
    for (int margin = kFirstMargin;; margin *= 2) {
        region = Grown(span, margin, reader);
        if (!ReadRegion(reader, region, &grid)) {
            return false;
        }
        Filling filling = FillGrid(&grid, nullptr);
        // At the widest margin the region's filling stands: a chain of surrounded voids longer
        // than that is filled from the ground the margin holds.
        if (margin >= kWidestMargin || GivesTheWholeGrids(grid, filling, region, reader, span)) {
            break;
        }
    }
    for (int z = span.top; z < span.top + span.height; ++z) {
        for (int x = span.left; x < span.left + span.width; ++x) {
            double& height = heights[static_cast<std::size_t>(z - window.top) * window.width +
                                     (x - window.left)];
            if (IsVoidValue(height, reader)) {
                float filled = grid.At(x - region.left, z - region.top);
                if (!std::isnan(filled)) {
                    height = filled;
                }
            }
        }
    }
    return true;
}

// Whether the void at column x of a row of `window` may be surrounded as far as its own row
// tells: valid ground within kFillReach on both sides, or a side that the window does not show.
bool MayBeSurrounded(const GridReader& reader, const SourceWindow& window, const double* row,
                     int x) {
    auto seesAlong = [&](int direction) {
        for (int k = 1; k <= kFillReach; ++k) {
            int at = x + k * direction;
            if (at < 0 || at >= window.width) {
                int column = window.left + at;
                return column >= 0 && column < reader.width;
            }
            if (!IsVoidValue(row[at], reader)) {
                return true;
            }
        }
        return false;
    };
    return seesAlong(-1) && seesAlong(1);
}

// The columns of `window` that hold a void that may be surrounded.
std::vector<char> ColumnsToFill(const GridReader& reader, const SourceWindow& window,
                                const double* heights) {
    std::vector<char> columns(static_cast<std::size_t>(window.width), 0);
    for (int z = 0; z < window.height; ++z) {
        const double* row = heights + static_cast<std::size_t>(z) * window.width;
        for (int x = 0; x < window.width; ++x) {
            if (columns[x] == 0 && IsVoidValue(row[x], reader) &&
                MayBeSurrounded(reader, window, row, x)) {
                columns[x] = 1;
            }
        }
    }
    return columns;
}

// The voids of `counted`, a part of `window`, whose samples `heights` holds.
long long CountVoids(const GridReader& reader, const SourceWindow& window,
                     const SourceWindow& counted, const double* heights) {
    long long voids = 0;
    for (int z = counted.top; z < counted.top + counted.height; ++z) {
        const double* row = heights + static_cast<std::size_t>(z - window.top) * window.width +
                            (counted.left - window.left);
        voids += std::count_if(row, row + counted.width,
                               [&](double height) { return IsVoidValue(height, reader); });
    }
    return voids;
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
    std::size_t filled = FillGrid(grid, team).filled.size();
    return VoidCounts{static_cast<long long>(filled), static_cast<long long>(voids - filled)};
}

bool FillVoidsOfWindow(const GridReader& reader, const SourceWindow& window,
                       const SourceWindow& counted, double* heights, VoidCounts* counts) {
    *counts = VoidCounts{};
    long long voids = CountVoids(reader, window, counted, heights);
    // Most windows have no void, and most voids are beyond the data's outline, where a row
    // already shows that no valid ground lies within reach on one side.
    std::size_t samples = static_cast<std::size_t>(window.width) * window.height;
    if (std::none_of(heights, heights + samples,
                     [&](double height) { return IsVoidValue(height, reader); })) {
        return true;
    }
    std::vector<char> columns = ColumnsToFill(reader, window, heights);
    // Runs of such columns, those less than a margin apart joined (their regions would mostly
    // overlap), at most kWidestSpan columns each.
    int x = 0;
    while (x < window.width) {
        if (columns[x] == 0) {
            ++x;
            continue;
        }
        int end = x + 1;
        int last = x;
        while (end < window.width && end - x < kWidestSpan && end - last <= kFirstMargin) {
            last = columns[end] != 0 ? end : last;
            ++end;
        }
        SourceWindow span{window.left + x, window.top, last + 1 - x, window.height};
        if (!FillSpan(reader, window, span, heights)) {
            return false;
        }
        x = last + 1;
    }
    counts->left = CountVoids(reader, window, counted, heights);
    counts->filled = voids - counts->left;
    return true;
}
