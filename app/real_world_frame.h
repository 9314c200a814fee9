#pragma once

#include <vector>

// The real-world frame of a scene: how its world units measure in metres along the ground and
// in height, and where its points lie on the Earth. The importer writes it as the scene
// settings of the frame-... family (scene_file.h); the viewer reads them back into this record
// for the F3 line, the scale bar and the north arrow. The geography is a grid of control
// points, each a world position (x, z) with its longitude and latitude, that the importer
// computed with GDAL and the viewer interpolates bilinearly: no projection library in the
// viewer, and within a ground sample of GDAL's own answer over any map the importer makes.

// One control point: world position (x, z) lies at `longitude` and `latitude` (degrees, WGS 84).
struct FramePoint {
    double x = 0.0;
    double z = 0.0;
    double longitude = 0.0;
    double latitude = 0.0;
};

// The control points as a grid: every x of `xs` with every z of `zs`, row by row (z the outer).
struct GeographicGrid {
    std::vector<double> xs;
    std::vector<double> zs;
    std::vector<FramePoint> points;

    // Sorts `given` into a grid; false, leaving the grid empty, unless they are exactly every
    // pairing of at least two distinct x and two distinct z, each once.
    bool Build(const std::vector<FramePoint>& given);
    bool Empty() const { return points.empty(); }
    // The longitude and latitude at (x, z): bilinear within the grid's cells, and beyond the
    // grid the nearest cell's plane carried on.
    void At(double x, double z, double* longitude, double* latitude) const;
    // The compass heading in whole degrees, 0 (true north) to 359, of the direction (dx, dz)
    // across the map at (x, z); 0 for no direction.
    int TrueHeading(double x, double z, double dx, double dz) const;
    // The direction of true north at (x, z) as a unit vector across the map (dx, dz).
    void North(double x, double z, double* dx, double* dz) const;
};

// A scene's frame; each part is known or not on its own (a plain heightmap with a known ground
// spacing has metres but no geography).
struct RealWorldFrame {
    // Metres on the ground per world unit along x and along z; 0 when not known.
    double groundX = 0.0;
    double groundZ = 0.0;
    // Metres of elevation per world unit of height, and the elevation at world height 0;
    // the scale is 0 when not known.
    double heightScale = 0.0;
    double heightOffset = 0.0;
    GeographicGrid grid;

    bool HasGround() const { return groundX > 0.0 && groundZ > 0.0; }
    bool HasHeight() const { return heightScale > 0.0; }
    bool HasGeography() const { return !grid.Empty(); }
    bool Any() const { return HasGround() || HasHeight() || HasGeography(); }
    // The elevation in metres of world height `y`.
    double Elevation(double y) const { return y * heightScale + heightOffset; }
    // Metres across the ground of a world distance along the direction (dx, dz), per world unit.
    double GroundAlong(double dx, double dz) const;
};
