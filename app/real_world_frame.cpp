#include "app/real_world_frame.h"

#include "view/angles.h"

#include <algorithm>
#include <cmath>

namespace {

// The sorted distinct values of one coordinate of the points.
std::vector<double> DistinctValues(const std::vector<FramePoint>& given, double FramePoint::*axis) {
    std::vector<double> values;
    for (const FramePoint& point : given) {
        values.push_back(point.*axis);
    }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// The cell along an axis whose span holds `at`: the first or last cell beyond the ends.
int CellAlong(const std::vector<double>& values, double at) {
    auto above = std::upper_bound(values.begin(), values.end(), at);
    int cell = static_cast<int>(above - values.begin()) - 1;
    return std::clamp(cell, 0, static_cast<int>(values.size()) - 2);
}

int Index(const std::vector<double>& values, double at) {
    return static_cast<int>(std::lower_bound(values.begin(), values.end(), at) - values.begin());
}

} // namespace

bool GeographicGrid::Build(const std::vector<FramePoint>& given) {
    *this = GeographicGrid{};
    std::vector<double> columns = DistinctValues(given, &FramePoint::x);
    std::vector<double> rows = DistinctValues(given, &FramePoint::z);
    if (columns.size() < 2 || rows.size() < 2 || columns.size() * rows.size() != given.size()) {
        return false;
    }
    std::vector<FramePoint> sorted(given.size());
    std::vector<bool> placed(given.size(), false);
    for (const FramePoint& point : given) {
        std::size_t at = static_cast<std::size_t>(Index(rows, point.z)) * columns.size() +
                         static_cast<std::size_t>(Index(columns, point.x));
        if (placed[at]) {
            return false;
        }
        placed[at] = true;
        sorted[at] = point;
    }
    xs = std::move(columns);
    zs = std::move(rows);
    points = std::move(sorted);
    return true;
}

void GeographicGrid::At(double x, double z, double* longitude, double* latitude) const {
    int column = CellAlong(xs, x);
    int row = CellAlong(zs, z);
    double s = (x - xs[column]) / (xs[column + 1] - xs[column]);
    double t = (z - zs[row]) / (zs[row + 1] - zs[row]);
    std::size_t across = xs.size();
    const FramePoint& a = points[row * across + column];
    const FramePoint& b = points[row * across + column + 1];
    const FramePoint& c = points[(row + 1) * across + column];
    const FramePoint& d = points[(row + 1) * across + column + 1];
    auto blend = [s, t](double p, double q, double r, double u) {
        return (p * (1.0 - s) + q * s) * (1.0 - t) + (r * (1.0 - s) + u * s) * t;
    };
    *longitude = blend(a.longitude, b.longitude, c.longitude, d.longitude);
    *latitude = blend(a.latitude, b.latitude, c.latitude, d.latitude);
}

void GeographicGrid::North(double x, double z, double* dx, double* dz) const {
    // The world directions of a step east and a step north, from the change of longitude and
    // latitude over a small step along x and along z (in metres on the local sphere).
    constexpr double kStep = 0.5;
    double lon0 = 0.0, lat0 = 0.0, lonX = 0.0, latX = 0.0, lonZ = 0.0, latZ = 0.0;
    At(x, z, &lon0, &lat0);
    At(x + kStep, z, &lonX, &latX);
    At(x, z + kStep, &lonZ, &latZ);
    double shrink = std::cos(Radians(lat0));
    // Jacobian J maps world (x, z) steps to (east, north); north in the world is J^-1 (0, 1).
    double ex = (lonX - lon0) * shrink, nx = latX - lat0;
    double ez = (lonZ - lon0) * shrink, nz = latZ - lat0;
    double determinant = ex * nz - ez * nx;
    if (determinant == 0.0) {
        *dx = 0.0;
        *dz = -1.0;
        return;
    }
    double worldX = -ez / determinant;
    double worldZ = ex / determinant;
    double length = std::hypot(worldX, worldZ);
    *dx = worldX / length;
    *dz = worldZ / length;
}

int GeographicGrid::TrueHeading(double x, double z, double dx, double dz) const {
    if (dx == 0.0 && dz == 0.0) {
        return 0;
    }
    double northX = 0.0, northZ = 0.0;
    North(x, z, &northX, &northZ);
    // East is north turned a quarter clockwise seen from above: (-northZ, northX) in x, z.
    double east = dx * -northZ + dz * northX;
    double north = dx * northX + dz * northZ;
    int heading = static_cast<int>(std::lround(Degrees(std::atan2(east, north))));
    return (heading % 360 + 360) % 360;
}

double RealWorldFrame::GroundAlong(double dx, double dz) const {
    double length = std::hypot(dx, dz);
    if (length == 0.0) {
        return 0.0;
    }
    return std::hypot(dx / length * groundX, dz / length * groundZ);
}
