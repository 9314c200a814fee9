#include "tools/import/elevation_resampling.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// Rows read at a time: strips of about this many samples (16 MB of doubles).
constexpr long long kStripSamples = 1 << 21;

// For each source sample along one axis, the output cells it adds to and with what weight.
struct AxisWeights {
    std::vector<int> start; // entries of source i: start[i] to start[i + 1]
    std::vector<int> cell;
    std::vector<float> weight;
};

// Output cell k covers source positions [k r, (k + 1) r) with r = sources / cells. Shrinking
// (r >= 1): every source sample adds to the cells it overlaps, by the length of the overlap.
// Enlarging: cell k takes the bilinear blend of the two samples around its centre.
AxisWeights BuildAxisWeights(int sources, int cells, bool reversed) {
    std::vector<std::vector<std::pair<int, float>>> perSource(sources);
    double ratio = static_cast<double>(sources) / cells;
    for (int k = 0; k < cells; ++k) {
        if (ratio >= 1.0) {
            double begin = k * ratio;
            double end = (k + 1) * ratio;
            int last = std::min(sources - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int i = static_cast<int>(begin); i <= last; ++i) {
                double overlap = std::min(end, i + 1.0) - std::max(begin, static_cast<double>(i));
                if (overlap > 0.0) {
                    perSource[i].push_back({k, static_cast<float>(overlap)});
                }
            }
        } else {
            double centre = (k + 0.5) * ratio - 0.5;
            int below = static_cast<int>(std::floor(centre));
            float t = static_cast<float>(centre - below);
            int first = std::clamp(below, 0, sources - 1);
            int second = std::clamp(below + 1, 0, sources - 1);
            perSource[first].push_back({k, 1.0f - t});
            perSource[second].push_back({k, t});
        }
    }
    AxisWeights weights;
    weights.start.push_back(0);
    for (int i = 0; i < sources; ++i) {
        for (const auto& [cell, weight] : perSource[reversed ? sources - 1 - i : i]) {
            weights.cell.push_back(cell);
            weights.weight.push_back(weight);
        }
        weights.start.push_back(static_cast<int>(weights.cell.size()));
    }
    return weights;
}

// Infinite samples are as void as NaN ones: no height can be made of them.
bool IsValid(double value, const ElevationSource& source) {
    return std::isfinite(value) && !(source.hasNodata && value == source.nodata);
}

// The grid holds heights as floats: a source whose valid heights lie beyond them (Float64
// samples near 1e308, whose relief may not even be a finite double) is refused before its
// heights are blended into the grid.
bool FitsTheGrid(const SourceStatistics& statistics, std::string* reason) {
    double largest = std::numeric_limits<float>::max();
    if (statistics.validSamples == 0 ||
        (statistics.lowest >= -largest && statistics.highest <= largest)) {
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "holds heights from %.6g to %.6g, beyond the +-%.6g that can be scaled",
                  statistics.lowest, statistics.highest, largest);
    *reason = text;
    return false;
}

struct Accumulator {
    int width;
    std::vector<double> sums;
    std::vector<double> weights;
    std::vector<double> rowSums;
    std::vector<double> rowWeights;
};

// Blends one source row along x into the row buffers, noting the valid heights.
void BlendRow(const double* row, const ElevationSource& source, const AxisWeights& across,
              Accumulator* accumulator, SourceStatistics* statistics) {
    std::fill(accumulator->rowSums.begin(), accumulator->rowSums.end(), 0.0);
    std::fill(accumulator->rowWeights.begin(), accumulator->rowWeights.end(), 0.0);
    for (int j = 0; j < source.width; ++j) {
        double value = row[j];
        if (!IsValid(value, source)) {
            continue;
        }
        if (statistics->validSamples == 0) {
            statistics->lowest = statistics->highest = value;
        }
        statistics->lowest = std::min(statistics->lowest, value);
        statistics->highest = std::max(statistics->highest, value);
        ++statistics->validSamples;
        for (int e = across.start[j]; e < across.start[j + 1]; ++e) {
            accumulator->rowSums[across.cell[e]] += across.weight[e] * value;
            accumulator->rowWeights[across.cell[e]] += across.weight[e];
        }
    }
}

// Adds the blended row to the output rows the source row reaches.
void AddRow(int sourceRow, const AxisWeights& down, Accumulator* accumulator) {
    for (int e = down.start[sourceRow]; e < down.start[sourceRow + 1]; ++e) {
        double weight = down.weight[e];
        std::size_t base = static_cast<std::size_t>(down.cell[e]) * accumulator->width;
        for (int x = 0; x < accumulator->width; ++x) {
            accumulator->sums[base + x] += weight * accumulator->rowSums[x];
            accumulator->weights[base + x] += weight * accumulator->rowWeights[x];
        }
    }
}

void FinishGrid(const Accumulator& accumulator, HeightField* grid) {
    for (std::size_t i = 0; i < grid->heights.size(); ++i) {
        grid->heights[i] = accumulator.weights[i] > 1e-9
                               ? static_cast<float>(accumulator.sums[i] / accumulator.weights[i])
                               : std::numeric_limits<float>::quiet_NaN();
    }
}

} // namespace

bool ResampleElevation(const ElevationSource& source, HeightField* grid,
                       SourceStatistics* statistics, ImportProgress* progress,
                       std::string* reason) {
    int width = grid->width;
    int height = grid->height;
    AxisWeights across = BuildAxisWeights(source.width, width, source.columnsFromEast);
    AxisWeights down = BuildAxisWeights(source.height, height, source.rowsFromSouth);
    std::size_t cells = static_cast<std::size_t>(width) * height;
    Accumulator accumulator{width, std::vector<double>(cells, 0.0), std::vector<double>(cells, 0.0),
                            std::vector<double>(width, 0.0), std::vector<double>(width, 0.0)};
    int stripRows = static_cast<int>(std::clamp<long long>(kStripSamples / source.width, 1,
                                                           static_cast<long long>(source.height)));
    std::vector<double> strip(static_cast<std::size_t>(stripRows) * source.width);
    *statistics = SourceStatistics{};
    for (int first = 0; first < source.height; first += stripRows) {
        int rows = std::min(stripRows, source.height - first);
        if (GDALRasterIO(source.band, GF_Read, 0, first, source.width, rows, strip.data(),
                         source.width, rows, GDT_Float64, 0, 0) != CE_None) {
            *reason = "cannot be read past row " + std::to_string(first);
            return false;
        }
        for (int r = 0; r < rows; ++r) {
            BlendRow(&strip[static_cast<std::size_t>(r) * source.width], source, across,
                     &accumulator, statistics);
            AddRow(first + r, down, &accumulator);
        }
        progress->Report("reading", static_cast<double>(first + rows) / source.height);
    }
    if (!FitsTheGrid(*statistics, reason)) {
        return false;
    }
    FinishGrid(accumulator, grid);
    return true;
}
