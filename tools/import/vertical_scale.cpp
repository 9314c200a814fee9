#include "tools/import/vertical_scale.h"

#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kHighestByte = 255.0;
constexpr double kHighestWord = 65535.0;
constexpr double kReliefShareOfExtent = 0.2;
constexpr double kSteepSlope = 1.5;
constexpr double kSteepShare = 0.01;

// The slope (rise over run at the true scale) that only the steepest hundredth exceeds.
double SteepSlopeOf(const HeightField& grid, double groundSample, ThreadTeam* team) {
    std::vector<float> slopes(grid.heights.size());
    auto slopeRow = [&](std::size_t task) {
        int z = static_cast<int>(task);
        for (int x = 0; x < grid.width; ++x) {
            int west = std::max(x - 1, 0);
            int east = std::min(x + 1, grid.width - 1);
            int north = std::max(z - 1, 0);
            int south = std::min(z + 1, grid.height - 1);
            double dx = east > west ? (grid.At(east, z) - grid.At(west, z)) / (east - west) : 0.0;
            double dz =
                south > north ? (grid.At(x, south) - grid.At(x, north)) / (south - north) : 0.0;
            slopes[static_cast<std::size_t>(z) * grid.width + x] =
                static_cast<float>(std::hypot(dx, dz) / groundSample);
        }
    };
    team->Run(static_cast<std::size_t>(grid.height), slopeRow);
    auto rank =
        slopes.begin() + static_cast<std::ptrdiff_t>((1.0 - kSteepShare) * (slopes.size() - 1));
    std::nth_element(slopes.begin(), rank, slopes.end());
    return *rank;
}

} // namespace

VerticalScale ChooseVerticalScale(const ImportOptions& options, const HeightField& grid,
                                  double groundSample, bool groundKnown, int extent,
                                  ThreadTeam* team) {
    auto [lowest, highest] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    double relief = *highest - *lowest;
    double trueUnits = 1.0 / groundSample;
    VerticalScale scale;
    scale.base = *lowest;
    switch (options.vertical) {
    case VerticalMode::Fit:
        scale.unitsPerHeight = relief > 0.0 ? kHighestByte / relief : 0.0;
        break;
    case VerticalMode::True:
        scale.unitsPerHeight = trueUnits;
        break;
    case VerticalMode::Factor:
        scale.unitsPerHeight = trueUnits * options.verticalFactor;
        break;
    case VerticalMode::Auto: {
        double exaggeration = 1.0;
        if (relief > 0.0) {
            double wanted = std::min(kHighestByte, kReliefShareOfExtent * extent);
            exaggeration = wanted / (relief * trueUnits);
            double steep = SteepSlopeOf(grid, groundSample, team);
            if (steep > 0.0) {
                exaggeration = std::min(exaggeration, kSteepSlope / steep);
            }
        }
        // Without ground units the true scale is only a guess (16-bit samples of one unit per
        // sample would stand in walls), so it does not bound the exaggeration from below.
        scale.unitsPerHeight =
            trueUnits * (groundKnown ? std::max(1.0, exaggeration) : exaggeration);
        break;
    }
    }
    scale.exaggeration = scale.unitsPerHeight / trueUnits;
    return scale;
}

long long QuantiseHeights(const HeightField& grid, const VerticalScale& scale, int sampleBytes,
                          std::vector<std::uint16_t>* samples) {
    double perUnit = sampleBytes == 2 ? kWordSamplesPerUnit : 1.0;
    double highest = sampleBytes == 2 ? kHighestWord : kHighestByte;
    samples->resize(grid.heights.size());
    long long clipped = 0;
    for (std::size_t i = 0; i < grid.heights.size(); ++i) {
        double level = std::round(scale.WorldHeight(grid.heights[i]) * perUnit);
        if (level < 0.0 || level > highest) {
            ++clipped;
        }
        (*samples)[i] = static_cast<std::uint16_t>(std::clamp(level, 0.0, highest));
    }
    return clipped;
}
