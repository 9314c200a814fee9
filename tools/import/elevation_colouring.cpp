#include "tools/import/elevation_colouring.h"

#include "terrain/patch_grid.h"
#include "terrain/thread_team.h"
#include "tools/colour.h"
#include "view/angles.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kSunAltitude = Radians(45.0);
// The four azimuths of the multidirectional hillshade, clockwise from north.
constexpr std::array<double, 4> kSunAzimuths = {Radians(225.0), Radians(270.0), Radians(315.0),
                                                Radians(360.0)};
// The snow line stays at its tropical height up to this latitude, then falls to 0 at the pole.
constexpr double kTropicalSnowLine = 5000.0;
constexpr double kTropicsDegrees = 23.4;
// Snow fades in over this height above the snow line, in metres.
constexpr double kSnowFadeMetres = 150.0;
// Without units, snow tops the highest tenth of a mountain-sized relief.
constexpr double kRelativeSnowShare = 0.9;
// Snow does not hold on slopes steeper than these (degrees).
constexpr double kSnowSlideFrom = 30.0;
constexpr double kSnowSlideFull = 40.0;

using Colour = ColourOf<double>;

struct TintStop {
    double at;
    Colour colour;
};

constexpr std::array<TintStop, 5> kTint = {{{0.0, {88, 142, 76}},
                                            {0.25, {150, 172, 96}},
                                            {0.5, {198, 182, 124}},
                                            {0.75, {156, 122, 88}},
                                            {1.0, {196, 190, 184}}}};
// The tint in metres above sea level: the same colours at fixed heights.
constexpr std::array<TintStop, 5> kTintMetres = {{{0.0, {88, 142, 76}},
                                                  {400.0, {150, 172, 96}},
                                                  {1200.0, {198, 182, 124}},
                                                  {2400.0, {156, 122, 88}},
                                                  {3800.0, {176, 170, 164}}}};
constexpr Colour kRock = {128, 122, 116};
constexpr Colour kSnow = {246, 247, 252};
constexpr Colour kWater = {54, 104, 168};
// Slopes beyond this (89.9999 degrees) shade as this.
constexpr double kSteepestSlope = 1e6;

Colour TintAt(const std::array<TintStop, 5>& tint, double t) {
    t = std::clamp(t, tint.front().at, tint.back().at);
    for (std::size_t i = 1; i < tint.size(); ++i) {
        if (t <= tint[i].at) {
            double local = (t - tint[i - 1].at) / (tint[i].at - tint[i - 1].at);
            return Mix(tint[i - 1].colour, tint[i].colour, local);
        }
    }
    return tint.back().colour;
}

// The direction towards one of the suns, across and down the map, and its azimuth's sine and
// cosine.
struct SunLight {
    double x;
    double z;
    double sine;
    double cosine;
};

// The four suns' directions, worked out once rather than for every texel.
const std::array<SunLight, 4>& Suns() {
    static const std::array<SunLight, 4> suns = [] {
        std::array<SunLight, 4> lights{};
        for (std::size_t i = 0; i < kSunAzimuths.size(); ++i) {
            double azimuth = kSunAzimuths[i];
            lights[i] = {std::sin(azimuth) * std::cos(kSunAltitude),
                         -std::cos(azimuth) * std::cos(kSunAltitude), std::sin(azimuth),
                         std::cos(azimuth)};
        }
        return lights;
    }();
    return suns;
}

// Lambert shading from four suns, each weighted by how square it stands to the slope's aspect,
// normalised so that flat ground is 1.
double Hillshade(double slopeX, double slopeZ) {
    double length = std::sqrt(slopeX * slopeX + 1.0 + slopeZ * slopeZ);
    double normalX = -slopeX / length;
    double normalY = 1.0 / length;
    double normalZ = -slopeZ / length;
    // The sine and cosine of the slope's aspect, atan2(-slopeX, slopeZ), from the slope itself
    // (flat ground's aspect is north): the sine of its angle to each sun follows without a
    // trigonometric call, which for every sample of a large tiled scene cost a sixth of the
    // import's processor time.
    double across = std::sqrt(slopeX * slopeX + slopeZ * slopeZ);
    double aspectSine = across > 0.0 ? -slopeX / across : 0.0;
    double aspectCosine = across > 0.0 ? slopeZ / across : 1.0;
    double weighted = 0.0;
    double weights = 0.0;
    for (const SunLight& sun : Suns()) {
        double lit =
            std::max(0.0, normalX * sun.x + normalY * std::sin(kSunAltitude) + normalZ * sun.z);
        double towards = aspectSine * sun.cosine - aspectCosine * sun.sine;
        double weight = 1e-3 + towards * towards;
        weighted += weight * lit;
        weights += weight;
    }
    return weighted / weights / std::sin(kSunAltitude);
}

Colour GroundColour(const ElevationColouring& palette, double height, double trueAngle) {
    Colour colour;
    if (palette.meaning.metres) {
        colour = TintAt(kTintMetres, height);
    } else {
        double relief = std::max(palette.highest - palette.lowest, 1e-9);
        colour = TintAt(kTint, (height - palette.lowest) / relief);
    }
    colour = Mix(colour, kRock, SmoothStep(kRockFromDegrees, kRockFullDegrees, trueAngle));
    double snow = SmoothStep(palette.snowLine, palette.snowLine + palette.snowFade, height) *
                  (1.0 - SmoothStep(kSnowSlideFrom, kSnowSlideFull, trueAngle));
    return Mix(colour, kSnow, snow);
}

double AngleOf(double slopeX, double slopeZ) {
    return Degrees(std::atan(std::hypot(slopeX, slopeZ)));
}

// The slope between two heights one world unit apart, as the viewer shows it. The difference is
// taken in double (two floats near their limit differ by more than a float holds) and the
// slope bounded where it is a wall anyway, so that the shading never meets an infinity.
double ShownSlope(double unitsPerHeight, double ahead, double behind) {
    return std::clamp(unitsPerHeight * (ahead - behind), -kSteepestSlope, kSteepestSlope);
}

} // namespace

double SnowLineMetres(double latitude) {
    double fromPole = 90.0 - std::min(std::fabs(latitude), 90.0);
    double share = std::min(1.0, fromPole / (90.0 - kTropicsDegrees));
    return kTropicalSnowLine * std::pow(share, 1.5);
}

ElevationColouring MakeElevationColouring(double lowest, double highest,
                                          const HeightMeaning& meaning, const VerticalScale& scale,
                                          double groundSample) {
    // Heights a sample apart on the ground, as true slopes when the ground is known and as the
    // viewer shows them otherwise.
    double trueScale = meaning.groundKnown ? 1.0 / groundSample : scale.unitsPerHeight;
    ElevationColouring colouring{lowest,
                                 highest,
                                 meaning.metres && lowest <= 0.0,
                                 meaning,
                                 HUGE_VAL,
                                 1.0,
                                 scale.unitsPerHeight,
                                 trueScale};
    double relief = highest - lowest;
    if (meaning.metres) {
        colouring.snowLine = SnowLineMetres(meaning.latitude);
        colouring.snowFade = kSnowFadeMetres;
    } else if (relief >= kMountainRelief) {
        colouring.snowLine = lowest + kRelativeSnowShare * relief;
        colouring.snowFade = 0.05 * relief;
    }
    return colouring;
}

void ColourGround(const ElevationColouring& colouring, double height, double aheadX, double behindX,
                  double aheadZ, double behindZ, std::uint8_t* rgb) {
    double slopeX = ShownSlope(colouring.unitsPerHeight, aheadX, behindX);
    double slopeZ = ShownSlope(colouring.unitsPerHeight, aheadZ, behindZ);
    double trueAngle =
        AngleOf(colouring.trueScale * (aheadX - behindX), colouring.trueScale * (aheadZ - behindZ));
    Colour colour = kWater;
    if (!(colouring.water && height <= 0.0)) {
        double shade = std::clamp(0.25 + 0.75 * Hillshade(slopeX, slopeZ), 0.0, 1.2);
        colour = Shaded(GroundColour(colouring, height, trueAngle), shade);
    }
    rgb[0] = static_cast<std::uint8_t>(std::clamp(colour.red, 0.0, 255.0));
    rgb[1] = static_cast<std::uint8_t>(std::clamp(colour.green, 0.0, 255.0));
    rgb[2] = static_cast<std::uint8_t>(std::clamp(colour.blue, 0.0, 255.0));
}

Image ColourElevation(const HeightField& grid, const MapLayout& layout, const VerticalScale& scale,
                      const HeightMeaning& meaning, int size, ThreadTeam* team) {
    auto [lowest, highest] = grid.ValidRange();
    ElevationColouring colouring =
        MakeElevationColouring(lowest, highest, meaning, scale, layout.groundSample);
    Image image(size, size, 3);
    // Each texel depends on the heights alone: the rows are coloured on the team's threads.
    auto colourRow = [&](std::size_t task) {
        int row = static_cast<int>(task);
        float z = TexelCentreZ(layout.ExtentZ(), row, size);
        for (int column = 0; column < size; ++column) {
            float x = TexelCentreX(layout.ExtentX(), column, size);
            double height = grid.Interpolate(x, z);
            if (std::isnan(height)) {
                // Nodata: GreyOverVoids colours it.
                continue;
            }
            // Beside a void the slope is taken from the texel's own height.
            auto orHere = [height](double neighbour) {
                return std::isnan(neighbour) ? height : neighbour;
            };
            ColourGround(colouring, height, orHere(grid.Interpolate(x + 0.5f, z)),
                         orHere(grid.Interpolate(x - 0.5f, z)),
                         orHere(grid.Interpolate(x, z + 0.5f)),
                         orHere(grid.Interpolate(x, z - 0.5f)), image.Pixel(column, row));
        }
    };
    team->Run(static_cast<std::size_t>(size), colourRow);
    GreyOverVoids(grid, layout, &image, team);
    return image;
}

void GreyOverVoids(const HeightField& grid, const MapLayout& layout, Image* texture,
                   ThreadTeam* team) {
    int size = texture->width;
    auto greyRow = [&](std::size_t task) {
        int row = static_cast<int>(task);
        float z = TexelCentreZ(layout.ExtentZ(), row, size);
        for (int column = 0; column < size; ++column) {
            if (std::isnan(grid.Interpolate(TexelCentreX(layout.ExtentX(), column, size), z))) {
                std::copy(kNodataColour, kNodataColour + 3, texture->Pixel(column, row));
            }
        }
    };
    team->Run(static_cast<std::size_t>(size), greyRow);
}
