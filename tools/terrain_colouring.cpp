#include "tools/terrain_colouring.h"

#include "terrain/patch_grid.h"
#include "tools/colour.h"
#include "tools/fractal_noise.h"
#include "tools/landscape.h"

#include <algorithm>
#include <cmath>

namespace {

using Colour = ColourOf<float>;

constexpr Colour kShallowWater = {0.22f, 0.45f, 0.58f};
constexpr Colour kDeepWater = {0.05f, 0.16f, 0.36f};
constexpr Colour kSand = {0.78f, 0.71f, 0.50f};
constexpr Colour kMeadow = {0.30f, 0.47f, 0.15f};
constexpr Colour kDarkMeadow = {0.20f, 0.36f, 0.11f};
constexpr Colour kHighPasture = {0.45f, 0.47f, 0.24f};
constexpr Colour kRock = {0.47f, 0.43f, 0.38f};
constexpr Colour kDarkRock = {0.33f, 0.30f, 0.28f};
constexpr Colour kSnow = {0.95f, 0.96f, 1.0f};

// Heights in bytes where the bands change.
constexpr float kBeachTop = kWaterLevel + 3.5f;
constexpr float kPastureHeight = 150.0f;
constexpr float kAlpineRockStart = 165.0f;
constexpr float kAlpineRockFull = 195.0f;
constexpr float kSnowLine = 192.0f;
// Depth below the water level at which the water looks deepest.
constexpr float kDeepestWater = 11.0f;
// Half the distance, in samples, over which the slope is measured.
constexpr float kSlopeReach = 1.5f;
// Strength of the fine grain laid over the land so that close-up ground is not flat colour.
constexpr float kGrain = 0.10f;

// Direction toward the sun: high in the sky, from the low-x side and the viewer's side of the
// map, so that slopes facing the start-up view are lit.
constexpr float kSunX = -0.50f;
constexpr float kSunY = 0.75f;
constexpr float kSunZ = 0.45f;
constexpr float kAmbient = 0.45f;
constexpr float kDiffuse = 0.75f;

struct Ground {
    float height;
    float slopeX; // height change per sample along x
    float slopeZ; // height change per sample along z
};

Ground SampleGround(const HeightField& heights, float x, float z) {
    float east = heights.Interpolate(x + kSlopeReach, z);
    float west = heights.Interpolate(x - kSlopeReach, z);
    float south = heights.Interpolate(x, z + kSlopeReach);
    float north = heights.Interpolate(x, z - kSlopeReach);
    return {heights.Interpolate(x, z), (east - west) / (2.0f * kSlopeReach),
            (south - north) / (2.0f * kSlopeReach)};
}

Colour WaterColour(float height) {
    return Mix(kShallowWater, kDeepWater, std::min(1.0f, (kWaterLevel - height) / kDeepestWater));
}

// The colour of dry ground before shading. `variation` (about -1 to 1) breaks up the bands.
Colour LandColour(const Ground& ground, float variation) {
    float steepness = std::hypot(ground.slopeX, ground.slopeZ);
    Colour grass = Mix(kMeadow, kDarkMeadow, SmoothStep(-0.4f, 0.6f, variation));
    grass = Mix(grass, kHighPasture, SmoothStep(70.0f, kPastureHeight, ground.height));
    Colour colour = Mix(kSand, grass, SmoothStep(kWaterLevel + 1.0f, kBeachTop, ground.height));
    float rockiness = std::max(SmoothStep(0.7f, 1.1f, steepness),
                               SmoothStep(kAlpineRockStart, kAlpineRockFull, ground.height));
    Colour rock = Mix(kRock, kDarkRock, SmoothStep(-0.5f, 0.5f, variation));
    colour = Mix(colour, rock, rockiness);
    float snowLine = kSnowLine + 10.0f * variation;
    float snowiness = SmoothStep(snowLine, snowLine + 12.0f, ground.height) *
                      (1.0f - SmoothStep(1.1f, 1.7f, steepness));
    return Mix(colour, kSnow, snowiness);
}

float SunShade(const Ground& ground) {
    float nx = -ground.slopeX;
    float nz = -ground.slopeZ;
    float normalLength = std::sqrt(nx * nx + 1.0f + nz * nz);
    float sunLength = std::sqrt(kSunX * kSunX + kSunY * kSunY + kSunZ * kSunZ);
    float facing = (nx * kSunX + kSunY + nz * kSunZ) / (normalLength * sunLength);
    return kAmbient + kDiffuse * std::max(0.0f, facing);
}

std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

void PaintTexel(std::uint8_t* texel, const Colour& colour) {
    texel[0] = ToByte(colour.red);
    texel[1] = ToByte(colour.green);
    texel[2] = ToByte(colour.blue);
}

} // namespace

Image ColourTerrain(const HeightField& heights, int meshExtent, int textureSize,
                    std::uint32_t seed) {
    FractalNoise noise(seed);
    Image texture(textureSize, textureSize, 3);
    for (int row = 0; row < textureSize; ++row) {
        float z = TexelCentreZ(meshExtent, row, textureSize);
        for (int column = 0; column < textureSize; ++column) {
            float x = TexelCentreX(meshExtent, column, textureSize);
            Ground ground = SampleGround(heights, x, z);
            Colour colour;
            if (ground.height < kWaterLevel + 0.5f) {
                colour = WaterColour(ground.height);
            } else {
                float variation = noise.Hills(x / 24.0f, z / 24.0f, 4);
                colour = LandColour(ground, variation);
                float shade =
                    SunShade(ground) * (1.0f + kGrain * noise.Gradient(x * 0.7f, z * 0.7f));
                colour = Shaded(colour, shade);
            }
            PaintTexel(texture.Pixel(column, row), colour);
        }
    }
    return texture;
}
