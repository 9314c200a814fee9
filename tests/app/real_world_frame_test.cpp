#include "app/real_world_frame.h"
#include "view/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The points of a grid over xs and zs, row by row, each at the place `place` gives.
std::vector<FramePoint> GridOf(const std::vector<double>& xs, const std::vector<double>& zs,
                               double (*longitude)(double, double),
                               double (*latitude)(double, double)) {
    std::vector<FramePoint> points;
    for (double z : zs) {
        for (double x : xs) {
            points.push_back({x, z, longitude(x, z), latitude(x, z)});
        }
    }
    return points;
}

// A place that is bilinear in x and z, which the grid's interpolation gives back exactly.
double BilinearLongitude(double x, double z) {
    return 6.0 + 0.001 * x - 0.0002 * z + 1e-7 * x * z;
}
double BilinearLatitude(double x, double z) {
    return 49.5 - 0.0007 * z + 0.0001 * x - 2e-7 * x * z;
}

// The points make a grid only when they are every pairing of at least two x and two z, each
// once, in any order.
TEST(GeographicGrid, BuildsOnlyAWholeGrid) {
    std::vector<FramePoint> whole =
        GridOf({0, 50, 100}, {0, 40}, BilinearLongitude, BilinearLatitude);
    std::vector<FramePoint> shuffled = {whole[4], whole[0], whole[5], whole[2], whole[1], whole[3]};
    std::vector<FramePoint> missing(whole.begin(), whole.end() - 1);
    std::vector<FramePoint> twice = whole;
    twice[5] = twice[4];
    struct Case {
        const char* name;
        std::vector<FramePoint> points;
        bool built;
    };
    const std::vector<Case> cases = {
        {"a whole 3 x 2 grid", whole, true},
        {"the same points in another order", shuffled, true},
        {"a corner missing", missing, false},
        {"one point twice and one missing", twice, false},
        {"one row alone", GridOf({0, 50, 100}, {0}, BilinearLongitude, BilinearLatitude), false},
        {"one column alone", GridOf({0}, {0, 40}, BilinearLongitude, BilinearLatitude), false},
        {"none", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GeographicGrid grid;
        EXPECT_EQ(grid.Build(c.points), c.built);
        EXPECT_EQ(grid.Empty(), !c.built);
        if (c.built) {
            EXPECT_EQ(grid.xs, (std::vector<double>{0, 50, 100}));
            EXPECT_EQ(grid.zs, (std::vector<double>{0, 40}));
            EXPECT_EQ(grid.points[4].x, 50.0);
            EXPECT_EQ(grid.points[4].z, 40.0);
        }
    }
}

// Within each cell the place is bilinear between its corners, and beyond the grid the edge
// cell's blend carries on: a place bilinear in x and z comes back exactly everywhere, in the
// cells of uneven size and beyond every side.
TEST(GeographicGrid, InterpolatesBilinearlyWithinAndBeyond) {
    GeographicGrid grid;
    ASSERT_TRUE(grid.Build(GridOf({0, 30, 100}, {0, 70, 80}, BilinearLongitude, BilinearLatitude)));
    const double places[][2] = {{0, 0},    {30, 70}, {12.5, 3.25}, {99.9, 79.9}, {64, 75},
                                {-20, 40}, {130, 5}, {50, -15},    {50, 95},     {-10, -10}};
    for (const auto& place : places) {
        SCOPED_TRACE(std::to_string(place[0]) + ", " + std::to_string(place[1]));
        double longitude = 0.0;
        double latitude = 0.0;
        grid.At(place[0], place[1], &longitude, &latitude);
        EXPECT_NEAR(longitude, BilinearLongitude(place[0], place[1]), 1e-12);
        EXPECT_NEAR(latitude, BilinearLatitude(place[0], place[1]), 1e-12);
    }
}

constexpr double kTurn = Radians(20.0);

// A place whose meridians run kTurn clockwise of the map's -z (x east, z south); around 50 N a
// degree of longitude is cos(50) of a degree of latitude on the ground.
double TurnedLongitude(double x, double z) {
    double east = x * std::cos(kTurn) + z * std::sin(kTurn);
    return 6.0 + 1e-5 * east / std::cos(Radians(50.0));
}
double TurnedLatitude(double x, double z) {
    double north = x * std::sin(kTurn) - z * std::cos(kTurn);
    return 50.0 + 1e-5 * north;
}

// True north turned from the map's -z: a grid whose meridians run 20 degrees clockwise of -z
// (the map's x east, z south) gives headings from that north, and the north vector along it.
TEST(GeographicGrid, HeadingsAreFromTrueNorth) {
    GeographicGrid grid;
    ASSERT_TRUE(grid.Build(GridOf({0, 100}, {0, 100}, TurnedLongitude, TurnedLatitude)));
    double northX = 0.0;
    double northZ = 0.0;
    grid.North(50, 50, &northX, &northZ);
    EXPECT_NEAR(northX, std::sin(kTurn), 1e-3);
    EXPECT_NEAR(northZ, -std::cos(kTurn), 1e-3);
    struct Case {
        const char* name;
        double dx;
        double dz;
        int heading;
    };
    const std::vector<Case> cases = {
        {"along the map's -z", 0, -1, 340},
        {"along the map's +x", 1, 0, 70},
        {"along true north", std::sin(kTurn), -std::cos(kTurn), 0},
        {"along the map's +z", 0, 1, 160},
        {"no direction", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(grid.TrueHeading(50, 50, c.dx, c.dz), c.heading);
    }
}

// The ground's metres along a direction combine the two axes' metres a unit.
TEST(RealWorldFrame, GroundAlongADirectionMixesBothAxes) {
    RealWorldFrame frame;
    frame.groundX = 30.0;
    frame.groundZ = 40.0;
    EXPECT_DOUBLE_EQ(frame.GroundAlong(1, 0), 30.0);
    EXPECT_DOUBLE_EQ(frame.GroundAlong(0, -2), 40.0);
    EXPECT_DOUBLE_EQ(frame.GroundAlong(1, 1), std::hypot(30.0, 40.0) / std::sqrt(2.0));
    EXPECT_DOUBLE_EQ(frame.GroundAlong(0, 0), 0.0);
    EXPECT_TRUE(frame.HasGround());
    EXPECT_FALSE(frame.HasHeight());
    frame.heightScale = 2.5;
    frame.heightOffset = -100.0;
    EXPECT_DOUBLE_EQ(frame.Elevation(40.0), 0.0);
}

} // namespace
