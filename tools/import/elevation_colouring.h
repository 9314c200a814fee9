#pragma once

#include "tools/height_field.h"
#include "tools/image.h"
#include "tools/import/map_layout.h"
#include "tools/import/vertical_scale.h"

#include <cstdint>

struct ThreadTeam;

// What the heights mean, for the colours.
struct HeightMeaning {
    // Metres above sea level.
    bool metres = false;
    // The ground sample is in the heights' unit (a georeferenced input), so that slopes are
    // true ones.
    bool groundKnown = false;
    // Of the map's centre, in degrees.
    double latitude = 0.0;
};

// Snow lies above this height in metres at `latitude` degrees: 5000 m in the tropics, falling
// towards the poles (about 2600 m at 45 degrees, 760 m at 70).
double SnowLineMetres(double latitude);

// Slopes are rock from this angle (degrees, true slope when the ground is known), wholly from
// the second.
constexpr double kRockFromDegrees = 35.0;
constexpr double kRockFullDegrees = 45.0;

// The colour of nodata texels: a neutral grey.
constexpr std::uint8_t kNodataColour[3] = {128, 128, 128};

// The colouring of an elevation model without a photo, `size` x `size` texels over the mesh: a
// hypsometric tint times a hillshade lit from four directions (at the slopes the viewer shows),
// rock on steep slopes and snow on gentle ones above the snow line. In metres the tint follows
// the elevation itself (lowland green, up through tan and brown to grey rock), snow lies above
// SnowLineMetres and water at or below 0 when the data reach it; otherwise the tint spans the
// map's own relief and snow tops only a relief of at least kMountainRelief height units. A
// texel whose heights blend a void is kNodataColour (GreyOverVoids). The rows are coloured on the
// team's threads.
Image ColourElevation(const HeightField& grid, const MapLayout& layout, const VerticalScale& scale,
                      const HeightMeaning& meaning, int size, ThreadTeam* team);

// The colouring's choices for one map, made once: the tint's span, water and snow, and how the
// heights' differences read as the slopes the viewer shows and as true slopes.
struct ElevationColouring {
    double lowest;
    double highest;
    bool water;
    HeightMeaning meaning;
    // Height of the snow line; above every height when there is no snow.
    double snowLine;
    double snowFade;
    // The viewer's world units per height unit, and the true slope of a height unit's rise over
    // one sample (the viewer's slope when the ground is not known).
    double unitsPerHeight;
    double trueScale;
};

// The colouring of heights from `lowest` to `highest` (input units) scaled by `scale` onto
// samples `groundSample` height units apart on the ground.
ElevationColouring MakeElevationColouring(double lowest, double highest,
                                          const HeightMeaning& meaning, const VerticalScale& scale,
                                          double groundSample);

// Writes the red, green and blue bytes of the ground `height` high whose heights half a
// sample ahead and behind along x and z are the four others (all in input units).
void ColourGround(const ElevationColouring& colouring, double height, double aheadX, double behindX,
                  double aheadZ, double behindZ, std::uint8_t* rgb);

// Colours kNodataColour every texel of the `size` x `size` RGB `texture` over the mesh whose
// heights blend a void of `grid`, the computed colouring's or a draped image's alike; the rows
// are taken on the team's threads.
void GreyOverVoids(const HeightField& grid, const MapLayout& layout, Image* texture,
                   ThreadTeam* team);

// The relief, in height units, that counts as mountains when the unit is not known.
constexpr double kMountainRelief = 1500.0;
