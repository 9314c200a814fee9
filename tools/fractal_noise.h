#pragma once

#include <array>
#include <cstdint>

// Seeded two-dimensional gradient noise and the fractal sums built from it. The same seed
// gives the same values on every run, so the generated landscapes are reproducible.
struct FractalNoise {
    std::uint32_t seed;

    explicit FractalNoise(std::uint32_t seed);

    // Smooth noise with unit lattice spacing, roughly in [-1, 1], zero on lattice points.
    float Gradient(float x, float y) const;
    // Octaves of gradient noise, each twice the frequency and half the amplitude of the last;
    // roughly in [-1, 1]. Rolling hills.
    float Hills(float x, float y, int octaves) const;
    // Octaves of folded noise whose creases sharpen into ridge lines; in [0, 1], high on the
    // ridges. Finer octaves are weighted by the coarser ones so that detail gathers on the
    // crests and the valleys stay smooth.
    float Ridges(float x, float y, int octaves) const;

private:
    std::array<float, 512> gradients;

    const float* LatticeGradient(std::int32_t x, std::int32_t y) const;
};
