#include "tools/fractal_noise.h"

#include "tools/blend.h"
#include "view/angles.h"

#include <cmath>

namespace {

constexpr int kGradientCount = 256;
// Frequencies grow by slightly more than two so that the octaves' lattices never line up.
constexpr float kLacunarity = 2.03f;
constexpr float kPersistence = 0.5f;
// Gradient noise over unit gradients peaks near 0.7; this brings it to about 1.
constexpr float kGradientScale = 1.41f;

std::uint32_t Mix(std::uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352dU;
    h ^= h >> 15;
    h *= 0x846ca68bU;
    h ^= h >> 16;
    return h;
}

// The quintic ease curve: continuous slope and curvature across lattice cells, so the shading
// computed from the heights shows no grid.
float Fade(float t) {
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

} // namespace

FractalNoise::FractalNoise(std::uint32_t seed) : seed(seed), gradients() {
    const float turn = 2.0f * kPiFloat;
    for (int i = 0; i < kGradientCount; ++i) {
        float angle = turn * static_cast<float>(Mix(seed + 0x9e3779b9U * (i + 1)) >> 8) /
                      static_cast<float>(1 << 24);
        gradients[2 * i] = std::cos(angle);
        gradients[2 * i + 1] = std::sin(angle);
    }
}

const float* FractalNoise::LatticeGradient(std::int32_t x, std::int32_t y) const {
    std::uint32_t h = Mix(static_cast<std::uint32_t>(x) * 0x27d4eb2dU ^
                          static_cast<std::uint32_t>(y) * 0x165667b1U ^ seed);
    return &gradients[2 * (h % kGradientCount)];
}

float FractalNoise::Gradient(float x, float y) const {
    float cellX = std::floor(x);
    float cellY = std::floor(y);
    std::int32_t ix = static_cast<std::int32_t>(cellX);
    std::int32_t iy = static_cast<std::int32_t>(cellY);
    float fx = x - cellX;
    float fy = y - cellY;
    auto corner = [&](std::int32_t dx, std::int32_t dy) {
        const float* g = LatticeGradient(ix + dx, iy + dy);
        return g[0] * (fx - dx) + g[1] * (fy - dy);
    };
    float u = Fade(fx);
    float v = Fade(fy);
    float bottom = Lerp(corner(0, 0), corner(1, 0), u);
    float top = Lerp(corner(0, 1), corner(1, 1), u);
    return kGradientScale * Lerp(bottom, top, v);
}

float FractalNoise::Hills(float x, float y, int octaves) const {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        // Each octave is shifted so that no two share the zero at the origin's lattice point.
        sum += amplitude * Gradient(x + 17.3f * octave, y - 11.9f * octave);
        total += amplitude;
        amplitude *= kPersistence;
        x *= kLacunarity;
        y *= kLacunarity;
    }
    return sum / total;
}

float FractalNoise::Ridges(float x, float y, int octaves) const {
    float sum = 0.0f;
    float amplitude = 1.0f;
    float total = 0.0f;
    float weight = 1.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        float crease = 1.0f - std::fabs(Gradient(x + 31.7f * octave, y + 7.1f * octave));
        float signal = crease * crease * weight;
        sum += amplitude * signal;
        total += amplitude;
        weight = std::fmin(1.0f, signal * 1.8f);
        amplitude *= kPersistence;
        x *= kLacunarity;
        y *= kLacunarity;
    }
    return sum / total;
}
