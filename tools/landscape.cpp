#include "tools/landscape.h"

#include "tools/blend.h"
#include "tools/fractal_noise.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace {

// The mesh's lowest height after stretching, before the lake beds are raised.
constexpr float kLowestHeight = 4.0f;
// Lake beds keep this share of their depth below the water level: they read as calm water
// rather than as drowned hills.
constexpr float kLakeBedDepth = 0.35f;

// The unstretched elevation at one point, s and t in mesh units (0 to 1 across the mesh).
float Elevation(const LandscapeRecipe& recipe, const FractalNoise& noise, float s, float t) {
    float f = recipe.featureCount;
    // A gentle warp bends the shape's outlines into natural coasts and valley sides.
    float warpedS = s + 0.06f * noise.Hills(s * 3.0f + 4.7f, t * 3.0f - 2.3f, 3);
    float warpedT = t + 0.06f * noise.Hills(s * 3.0f - 8.1f, t * 3.0f + 5.9f, 3);
    float bias = recipe.shape(warpedS, warpedT) + 0.25f * noise.Hills(s * 2.0f, t * 2.0f, 2);
    float hills = 0.5f + 0.5f * noise.Hills(warpedS * f, warpedT * f, 4);
    float massif = 0.5f + 0.5f * noise.Hills(warpedS * f * 0.5f - 6.1f, warpedT * f * 0.5f, 3);
    float ridges = noise.Ridges(warpedS * f * 0.6f + 3.3f, warpedT * f * 0.6f + 9.1f, 4);
    float mountains = SmoothStep(0.1f, 0.9f, bias);
    return 0.12f * bias + 0.25f * hills + mountains * (0.3f * massif + 0.35f * ridges);
}

std::vector<float> SampleElevations(const LandscapeRecipe& recipe) {
    FractalNoise noise(recipe.seed);
    std::vector<float> elevations(static_cast<std::size_t>(recipe.size) * recipe.size);
    float toMesh = 1.0f / recipe.meshExtent;
    for (int z = 0; z < recipe.size; ++z) {
        for (int x = 0; x < recipe.size; ++x) {
            elevations[static_cast<std::size_t>(z) * recipe.size + x] =
                Elevation(recipe, noise, x * toMesh, z * toMesh);
        }
    }
    return elevations;
}

// The lowest and highest elevation over the samples that the mesh uses.
void MeshRange(const LandscapeRecipe& recipe, const std::vector<float>& elevations, float* lowest,
               float* highest) {
    *lowest = elevations[0];
    *highest = elevations[0];
    int last = std::min(recipe.meshExtent, recipe.size - 1);
    for (int z = 0; z <= last; ++z) {
        for (int x = 0; x <= last; ++x) {
            float e = elevations[static_cast<std::size_t>(z) * recipe.size + x];
            *lowest = std::min(*lowest, e);
            *highest = std::max(*highest, e);
        }
    }
}

float ToHeight(float elevation, float lowest, float highest, float peak) {
    float height =
        kLowestHeight + (peak - kLowestHeight) * (elevation - lowest) / (highest - lowest);
    if (height < kWaterLevel) {
        height = kWaterLevel - (kWaterLevel - height) * kLakeBedDepth;
    }
    return std::clamp(height, 0.0f, 255.0f);
}

} // namespace

HeightField MakeLandscape(const LandscapeRecipe& recipe) {
    std::vector<float> elevations = SampleElevations(recipe);
    float lowest = 0.0f;
    float highest = 0.0f;
    MeshRange(recipe, elevations, &lowest, &highest);
    HeightField field(recipe.size, recipe.size);
    for (std::size_t i = 0; i < elevations.size(); ++i) {
        field.heights[i] = ToHeight(elevations[i], lowest, highest, recipe.peakHeight);
    }
    return field;
}
