/*
 * Picks the factor that turns a model's heights into world heights, then writes those heights as
 * 8-bit or 16-bit samples. A world unit is as wide as one grid sample, so the true scale is one
 * over the ground sample, and the exaggeration is the chosen factor divided by that.
 * ChooseVerticalScale decides on one grid, and ScaleOnAFinerGrid carries its choice to a grid of
 * another spacing. QuantiseHeights applies a scale and counts what it had to clip. The two checks
 * refuse scales that floating point cannot hold, with the reason in words.
 */
#include "tools/import/vertical_scale.h"

#include "terrain/heightmap_format.h"
#include "terrain/thread_team.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Doubles as the tallest relief, in world units, that Fit and Auto aim for.
constexpr double kHighestByte = 255.0;
// The highest 16-bit sample a height takes: the one above marks nodata.
constexpr double kHighestWord = kNodataSample - 1.0;
// Auto's target relief: an extent of 1000 asks for 200 units, and from 1275 up the 255 limit takes
// over.
constexpr double kReliefShareOfExtent = 0.2;
// The rise over run, about 56 degrees, that Auto lets the steep slope reach after exaggeration.
constexpr double kSteepSlope = 1.5;
constexpr double kSteepShare = 0.01;
constexpr double kLargestSlope = std::numeric_limits<float>::max();

// The slope (rise over run at the true scale) that only the steepest hundredth exceeds, of the
// slopes between valid samples (a slope beside a void is NaN and left out); 0 when there are
// none.
double SteepSlopeOf(const HeightField& grid, double groundSample, ThreadTeam* team) {
    std::vector<float> slopes(grid.heights.size());
    // Each task writes only its own row of slopes, so the threads need no lock.
    auto slopeRow = [&](std::size_t task) {
        int z = static_cast<int>(task);
        for (int x = 0; x < grid.width; ++x) {
            // Clamping gives one-sided differences at the borders, divided by 1 instead of 2, and
            // a grid one sample wide gets 0.
            int west = std::max(x - 1, 0);
            int east = std::min(x + 1, grid.width - 1);
            int north = std::max(z - 1, 0);
            int south = std::min(z + 1, grid.height - 1);
            // In double: two floats near their limit differ by more than a float holds.
            double dx =
                east > west ? (double{grid.At(east, z)} - grid.At(west, z)) / (east - west) : 0.0;
            double dz = south > north
                            ? (double{grid.At(x, south)} - grid.At(x, north)) / (south - north)
                            : 0.0;
            double slope = std::hypot(dx, dz) / groundSample;
            // The order of the arguments matters: std::min returns its first one when a comparison
            // with NaN fails, so NaN survives to be removed below.
            slopes[static_cast<std::size_t>(z) * grid.width + x] =
                static_cast<float>(std::min(slope, kLargestSlope));
        }
    };
    team->Run(static_cast<std::size_t>(grid.height), slopeRow);
    // NaN has to go before nth_element, whose ordering it would break.
    slopes.erase(
        std::remove_if(slopes.begin(), slopes.end(), [](float slope) { return std::isnan(slope); }),
        slopes.end());
    if (slopes.empty()) {
        return 0.0;
    }
    // With 150 slopes the rank is 0.99 * 149, cut to 147, which leaves two slopes above it.
    auto rank =
        slopes.begin() + static_cast<std::ptrdiff_t>((1.0 - kSteepShare) * (slopes.size() - 1));
    std::nth_element(slopes.begin(), rank, slopes.end());
    return *rank;
}

} // namespace

// Auto, traced: a ground sample of 10, an extent of 1000 and a relief of 500 want 200 units where
// the true scale gives 50, so 4 times. A steep slope of 0.5 lowers that to 3, giving 0.3 units per
// height. A steep slope of 2 would give 0.75, which known ground raises back to 1.
VerticalScale ChooseVerticalScale(const ImportOptions& options, const HeightField& grid,
                                  double groundSample, bool groundKnown, int extent,
                                  ThreadTeam* team) {
    auto [lowest, highest] = grid.ValidRange();
    double relief = double{highest} - lowest;
    double trueUnits = 1.0 / groundSample;
    VerticalScale scale;
    scale.base = lowest;
    switch (options.vertical) {
    case VerticalMode::Fit:
        // A flat model has no relief to divide by and gets a factor of zero.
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

// Keeps the exaggeration while the spacing changes: 0.05 units per height chosen at a sample of 40
// becomes 0.2 at 10, twice the true scale in both. Auto then limits it again by the relief passed
// in, but the slopes are not measured again.
VerticalScale ScaleOnAFinerGrid(const ImportOptions& options, const VerticalScale& chosen,
                                double chosenSample, double gridSample, double extent,
                                double relief, bool groundKnown) {
    VerticalScale scale = chosen;
    if (options.vertical == VerticalMode::Fit) {
        return scale;
    }
    double trueUnits = 1.0 / gridSample;
    scale.unitsPerHeight *= chosenSample / gridSample;
    if (options.vertical == VerticalMode::Auto && relief > 0.0) {
        double most = std::min(kHighestByte, kReliefShareOfExtent * extent) / relief;
        scale.unitsPerHeight = std::min(scale.unitsPerHeight, most);
        // Applied after the cap, so the true scale wins where the two conflict.
        if (groundKnown) {
            scale.unitsPerHeight = std::max(scale.unitsPerHeight, trueUnits);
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
        if (std::isnan(grid.heights[i])) {
            // Byte samples mark no nodata: the void lies flat at the lowest height.
            (*samples)[i] = sampleBytes == 2 ? kNodataSample : 0;
            continue;
        }
        // Rounding comes before the range test, so -0.4 becomes zero and does not count as
        // clipped. The clamp below keeps the cast defined and keeps valid heights off the nodata
        // value.
        double level = std::round(scale.WorldHeight(grid.heights[i]) * perUnit);
        if (level < 0.0 || level > highest) {
            ++clipped;
        }
        (*samples)[i] = static_cast<std::uint16_t>(std::clamp(level, 0.0, highest));
    }
    return clipped;
}

// Needs no heights, only the options and the ground sample, and repeats the product that Factor
// mode computes. A tiny factor over a huge ground sample can underflow to zero, which is refused
// like an overflow.
bool CheckVerticalFactor(const ImportOptions& options, double groundSample, std::string* reason) {
    double unitsPerHeight = 1.0 / groundSample * options.verticalFactor;
    if (options.vertical != VerticalMode::Factor ||
        (std::isfinite(unitsPerHeight) && unitsPerHeight > 0.0)) {
        return true;
    }
    char text[160];
    std::snprintf(
        text, sizeof text, "--vertical %.6g at a ground sample of %.6g gives a scale that %s",
        options.verticalFactor, groundSample, unitsPerHeight > 0.0 ? "overflows" : "is zero");
    *reason = text;
    return false;
}

bool CheckVerticalScale(const VerticalScale& scale, double relief, std::string* reason) {
    // The product is tested too, since two finite numbers can overflow when multiplied. A scale of
    // zero passes, as Fit gives for a flat model.
    if (std::isfinite(scale.unitsPerHeight) && std::isfinite(scale.exaggeration) &&
        std::isfinite(relief * scale.unitsPerHeight)) {
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "has a relief of %.6g that overflows at a vertical scale of %.6g units per "
                  "height unit",
                  relief, scale.unitsPerHeight);
    *reason = text;
    return false;
}
