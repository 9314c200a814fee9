#include "terrain/thread_team.h"
#include "tools/height_field.h"
#include "tools/import/void_filling.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The filling of voids in windows of a grid too large to hold, as a tiled import fills them,
// against the filling of the whole grid at once, as a single map's import fills it.

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 260;
constexpr double kNodata = -9999.0;

// Hills with voids where `isVoid` says: some as the nodata value, some NaN. The heights are
// floats, as a model's samples are.
std::vector<double> GridWithVoids(const std::function<bool(int, int)>& isVoid) {
    std::vector<double> values;
    for (int z = 0; z < kHeight; ++z) {
        for (int x = 0; x < kWidth; ++x) {
            float hills =
                static_cast<float>(400.0 + 150.0 * std::sin(x / 17.0) * std::cos(z / 23.0));
            values.push_back(isVoid(x, z) ? ((x + z) % 3 == 0 ? NAN : kNodata) : hills);
        }
    }
    return values;
}

// A reproducible scatter of voids, `share` of the samples.
bool Scattered(int x, int z, double share) {
    std::uint32_t hash =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
    hash ^= hash >> 15;
    return (hash % 1000u) < share * 1000.0;
}

struct Reading {
    const std::vector<double>* values;
    long long samplesRead = 0;
};

bool ReadWindow(void* state, const SourceWindow& window, double* into) {
    auto* reading = static_cast<Reading*>(state);
    for (int z = 0; z < window.height; ++z) {
        for (int x = 0; x < window.width; ++x) {
            *into++ = (*reading->values)[static_cast<std::size_t>(window.top + z) * kWidth +
                                         window.left + x];
        }
    }
    reading->samplesRead += static_cast<long long>(window.width) * window.height;
    return true;
}

// The whole grid filled at once: the heights, NaN where a void is left.
std::vector<double> FilledWhole(const std::vector<double>& values, VoidCounts* counts) {
    HeightField grid(kWidth, kHeight);
    for (std::size_t i = 0; i < values.size(); ++i) {
        bool isVoid = std::isnan(values[i]) || values[i] == kNodata;
        grid.heights[i] = isVoid ? NAN : static_cast<float>(values[i]);
    }
    ThreadTeam team(3);
    *counts = FillSurroundedVoids(&grid, &team);
    return std::vector<double>(grid.heights.begin(), grid.heights.end());
}

struct FillCase {
    const char* name;
    std::function<bool(int, int)> isVoid;
};

void PrintTo(const FillCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowedFilling : public ::testing::TestWithParam<FillCase> {};

// Filled band by band (whole rows, as the tiled import's pass reads them, of several heights
// and so borders in several places) and in windows of part of the rows' width, every sample
// has the height the whole grid's filling gives it, bit for bit, and a void left there is left
// here; the counts of each window's own samples add up to the whole grid's.
TEST_P(WindowedFilling, GivesTheWholeGridsHeights) {
    std::vector<double> values = GridWithVoids(GetParam().isVoid);
    VoidCounts whole;
    std::vector<double> expected = FilledWhole(values, &whole);
    ASSERT_GT(whole.filled + whole.left, 0);
    struct Tiling {
        int across;
        int down;
    };
    for (Tiling tiling :
         {Tiling{kWidth, 19}, Tiling{kWidth, 64}, Tiling{kWidth, 256}, Tiling{97, 41}}) {
        SCOPED_TRACE("windows of " + std::to_string(tiling.across) + " x " +
                     std::to_string(tiling.down));
        Reading reading{&values};
        GridReader reader{kWidth, kHeight, true, kNodata, &reading, ReadWindow};
        VoidCounts summed;
        int wrong = 0;
        for (int top = 0; top < kHeight; top += tiling.down) {
            for (int left = 0; left < kWidth; left += tiling.across) {
                SourceWindow window{left, top, std::min(tiling.across, kWidth - left),
                                    std::min(tiling.down, kHeight - top)};
                // The window with a row of its neighbours' above and below, as the pass reads
                // them for the colours; only its own rows counted.
                SourceWindow read = window;
                read.top = std::max(0, top - 1);
                read.height = std::min(kHeight, top + window.height + 1) - read.top;
                std::vector<double> heights(static_cast<std::size_t>(read.width) * read.height);
                ASSERT_TRUE(ReadWindow(&reading, read, heights.data()));
                VoidCounts counts;
                ASSERT_TRUE(FillVoidsOfWindow(reader, read, window, heights.data(), &counts));
                summed.filled += counts.filled;
                summed.left += counts.left;
                for (int z = 0; z < read.height; ++z) {
                    for (int x = 0; x < read.width; ++x) {
                        double got = heights[static_cast<std::size_t>(z) * read.width + x];
                        double want = expected[static_cast<std::size_t>(read.top + z) * kWidth +
                                               read.left + x];
                        bool same =
                            std::isnan(want) ? std::isnan(got) || got == kNodata : got == want;
                        if (!same && wrong++ < 5) {
                            ADD_FAILURE() << "at " << read.left + x << ", " << read.top + z << ": "
                                          << got << " for " << want;
                        }
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(summed.filled, whole.filled);
        EXPECT_EQ(summed.left, whole.left);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Voids, WindowedFilling,
    ::testing::Values(
        // Holes that the rule fills, across the borders of every tiling, beside one too wide.
        FillCase{"holesAndAWideOne",
                 [](int x, int z) {
                     bool small = std::hypot(x - 96.5, z - 63.5) < 9.0;
                     bool ragged = x >= 140 && x < 175 && z >= 15 && z < 30 && (x * z) % 7 != 0;
                     bool wide = x >= 190 && x < 270 && z >= 150 && z < 230;
                     bool edge = x < 6 && z >= 100 && z < 120;
                     return small || ragged || wide || edge;
                 }},
        // A tenth and two fifths of the samples void, scattered: chains of surrounded voids
        // reach from window to window.
        FillCase{"scatteredTenth", [](int x, int z) { return Scattered(x, z, 0.1); }},
        FillCase{"scatteredTwoFifths", [](int x, int z) { return Scattered(x, z, 0.4); }},
        // A crack that zigzags down the whole grid: a chain of surrounded voids longer than
        // any first margin.
        FillCase{"zigzagCrack",
                 [](int x, int z) {
                     int phase = z % 40;
                     int centre = 150 + (phase < 20 ? phase : 40 - phase);
                     return x == centre || x == centre + 1;
                 }},
        // A river of voids 10 samples wide, slanted so that each of the eight directions
        // crosses it within the reach: all of it surrounded, one chain across the grid whose
        // smoothing carries heights along it.
        FillCase{"slantedRiver",
                 [](int x, int z) { return std::fabs(z - 40.0 - 0.4 * x) * 0.93 < 5.0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A window without voids reads nothing around it, nor does one whose voids lie beyond the
// data's outline (in a row that leads from them to the grid's edge), and its counts are its
// own voids, left.
TEST(WindowedFilling, ReadsNothingWhereNoVoidMayBeSurrounded) {
    struct Case {
        const char* name;
        std::function<bool(int, int)> isVoid;
        long long left;
    };
    const Case cases[] = {
        {"no voids", [](int, int) { return false; }, 0},
        {"an outer void", [](int x, int) { return x >= 200; }, 100 * 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> values = GridWithVoids(c.isVoid);
        Reading reading{&values};
        GridReader reader{kWidth, kHeight, true, kNodata, &reading, ReadWindow};
        SourceWindow window{0, 100, kWidth, 19};
        std::vector<double> heights(static_cast<std::size_t>(kWidth) * 19);
        ASSERT_TRUE(ReadWindow(&reading, window, heights.data()));
        reading.samplesRead = 0;
        VoidCounts counts;
        ASSERT_TRUE(FillVoidsOfWindow(reader, window, window, heights.data(), &counts));
        EXPECT_EQ(reading.samplesRead, 0);
        EXPECT_EQ(counts.filled, 0);
        EXPECT_EQ(counts.left, c.left);
    }
}

} // namespace
