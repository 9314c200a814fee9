#include "tools/import/elevation_colouring.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSunAltitude = 45.0 * kPi / 180.0;
// The four azimuths of the multidirectional hillshade, clockwise from north.
constexpr std::array<double, 4> kSunAzimuths = {225.0 * kPi / 180.0, 270.0 * kPi / 180.0,
                                                315.0 * kPi / 180.0, 360.0 * kPi / 180.0};
// Snow lies above this height in metres, and only in the top fifth of the relief.
constexpr double kSnowLineMetres = 2000.0;

struct Colour {
    double red;
    double green;
    double blue;
};

struct TintStop {
    double at;
    Colour colour;
};

constexpr std::array<TintStop, 5> kTint = {{{0.0, {88, 142, 76}},
                                            {0.25, {150, 172, 96}},
                                            {0.5, {198, 182, 124}},
                                            {0.75, {156, 122, 88}},
                                            {1.0, {196, 190, 184}}}};
constexpr Colour kRock = {128, 122, 116};
constexpr Colour kSnow = {246, 247, 252};
constexpr Colour kWater = {54, 104, 168};
// Slopes beyond this (89.9999 degrees) shade as this.
constexpr double kSteepestSlope = 1e6;

double SmoothStep(double from, double to, double value) {
    // Heights far from 0 can make the two edges one double: then a plain step.
    if (!(to > from)) {
        return value >= from ? 1.0 : 0.0;
    }
    double t = std::clamp((value - from) / (to - from), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

Colour Mix(const Colour& a, const Colour& b, double t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
            a.blue + (b.blue - a.blue) * t};
}

Colour TintAt(double t) {
    t = std::clamp(t, 0.0, 1.0);
    for (std::size_t i = 1; i < kTint.size(); ++i) {
        if (t <= kTint[i].at) {
            double local = (t - kTint[i - 1].at) / (kTint[i].at - kTint[i - 1].at);
            return Mix(kTint[i - 1].colour, kTint[i].colour, local);
        }
    }
    return kTint.back().colour;
}

// Lambert shading from four suns, each weighted by how square it stands to the slope's aspect,
// normalised so that flat ground is 1.
double Hillshade(double slopeX, double slopeZ) {
    double length = std::sqrt(slopeX * slopeX + 1.0 + slopeZ * slopeZ);
    double normalX = -slopeX / length;
    double normalY = 1.0 / length;
    double normalZ = -slopeZ / length;
    double aspect = std::atan2(-slopeX, slopeZ);
    double weighted = 0.0;
    double weights = 0.0;
    for (double azimuth : kSunAzimuths) {
        double lightX = std::sin(azimuth) * std::cos(kSunAltitude);
        double lightZ = -std::cos(azimuth) * std::cos(kSunAltitude);
        double lit =
            std::max(0.0, normalX * lightX + normalY * std::sin(kSunAltitude) + normalZ * lightZ);
        double weight = 1e-3 + std::pow(std::sin(aspect - azimuth), 2.0);
        weighted += weight * lit;
        weights += weight;
    }
    return weighted / weights / std::sin(kSunAltitude);
}

struct Palette {
    double lowest;
    double highest;
    bool water;
    bool metres;
};

Colour GroundColour(const Palette& palette, double height, double slopeAngle) {
    double tintBase = palette.water ? 0.0 : palette.lowest;
    double relief = std::max(palette.highest - tintBase, 1e-9);
    Colour colour = TintAt((height - tintBase) / relief);
    colour = Mix(colour, kRock, SmoothStep(30.0, 45.0, slopeAngle));
    double snowLine = palette.lowest + 0.8 * (palette.highest - palette.lowest);
    if (palette.metres) {
        snowLine = std::max(snowLine, kSnowLineMetres);
    }
    double snow = SmoothStep(snowLine, snowLine + 0.05 * relief, height) *
                  (1.0 - SmoothStep(25.0, 40.0, slopeAngle));
    return Mix(colour, kSnow, snow);
}

// The slope between two heights one world unit apart, as the viewer shows it. The difference is
// taken in double (two floats near their limit differ by more than a float holds) and the
// slope bounded where it is a wall anyway, so that the shading never meets an infinity.
double ShownSlope(const VerticalScale& scale, double ahead, double behind) {
    return std::clamp(scale.unitsPerHeight * (ahead - behind), -kSteepestSlope, kSteepestSlope);
}

} // namespace

float TexelX(const MapLayout& layout, int column, int size) {
    return static_cast<float>(layout.ExtentX() * ((column + 0.5) / size));
}

float TexelZ(const MapLayout& layout, int row, int size) {
    return static_cast<float>(layout.ExtentZ() * (1.0 - (row + 0.5) / size));
}

Image ColourElevation(const HeightField& grid, const MapLayout& layout, const VerticalScale& scale,
                      bool seaLevel, int size) {
    auto [lowest, highest] = std::minmax_element(grid.heights.begin(), grid.heights.end());
    Palette palette{*lowest, *highest, seaLevel && *lowest <= 0.0, seaLevel};
    Image image(size, size, 3);
    for (int row = 0; row < size; ++row) {
        float z = TexelZ(layout, row, size);
        for (int column = 0; column < size; ++column) {
            float x = TexelX(layout, column, size);
            double height = grid.Interpolate(x, z);
            double slopeX =
                ShownSlope(scale, grid.Interpolate(x + 0.5f, z), grid.Interpolate(x - 0.5f, z));
            double slopeZ =
                ShownSlope(scale, grid.Interpolate(x, z + 0.5f), grid.Interpolate(x, z - 0.5f));
            double slopeAngle = std::atan(std::hypot(slopeX, slopeZ)) * 180.0 / kPi;
            Colour colour = kWater;
            if (!(palette.water && height <= 0.0)) {
                double shade = std::clamp(0.25 + 0.75 * Hillshade(slopeX, slopeZ), 0.0, 1.2);
                Colour ground = GroundColour(palette, height, slopeAngle);
                colour = {ground.red * shade, ground.green * shade, ground.blue * shade};
            }
            std::uint8_t* texel = image.Pixel(column, row);
            texel[0] = static_cast<std::uint8_t>(std::clamp(colour.red, 0.0, 255.0));
            texel[1] = static_cast<std::uint8_t>(std::clamp(colour.green, 0.0, 255.0));
            texel[2] = static_cast<std::uint8_t>(std::clamp(colour.blue, 0.0, 255.0));
        }
    }
    return image;
}
