/*
 * Keeps a grid of float heights in one row-major array, zero at first, and reads it back as a
 * range, as blended heights between grid points, or as files of 8-bit or 16-bit samples. Both
 * writers convert the whole array in memory, in its own order, before handing it to
 * WriteWholeFile.
 */
#include "tools/height_field.h"

#include "terrain/heightmap_format.h"
#include "tools/blend.h"
#include "tools/file_output.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

HeightField::HeightField(int width, int height)
    : width(width), height(height), heights(static_cast<std::size_t>(width) * height, 0.0f) {}

// With width 4, (1, 2) is element 9. Indices are not checked, so callers keep both inside the
// grid.
float& HeightField::At(int x, int z) {
    return heights[static_cast<std::size_t>(z) * width + x];
}

float HeightField::At(int x, int z) const {
    return heights[static_cast<std::size_t>(z) * width + x];
}

std::pair<float, float> HeightField::ValidRange() const {
    float lowest = HUGE_VALF;
    float highest = -HUGE_VALF;
    for (float value : heights) {
        // A void compares false both ways and changes neither.
        lowest = value < lowest ? value : lowest;
        highest = value > highest ? value : highest;
    }
    // With no heights, or voids alone, the infinities stay crossed and this gives 0, 0.
    return lowest <= highest ? std::pair<float, float>{lowest, highest}
                             : std::pair<float, float>{0.0f, 0.0f};
}

float HeightField::Interpolate(float x, float z) const {
    x = std::clamp(x, 0.0f, static_cast<float>(width - 1));
    z = std::clamp(z, 0.0f, static_cast<float>(height - 1));
    int x0 = static_cast<int>(x);
    int z0 = static_cast<int>(z);
    // With width 4, x = 3 gives x0 = x1 = 3 and fx = 0, so the last column never reads past its
    // row.
    int x1 = std::min(x0 + 1, width - 1);
    int z1 = std::min(z0 + 1, height - 1);
    // Blended in double: two heights near a float's limit differ by more than a float holds.
    // The blend lies between the four heights, so it is a float again.
    double fx = x - x0;
    double fz = z - z0;
    double near = Lerp<double>(At(x0, z0), At(x1, z0), fx);
    double far = Lerp<double>(At(x0, z1), At(x1, z1), fx);
    return static_cast<float>(Lerp(near, far, fz));
}

bool HeightField::WriteRaw(const char* path) const {
    std::vector<std::uint8_t> bytes(heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        // Clamped before the cast, 300 becomes 255 instead of wrapping to 44.
        bytes[i] = static_cast<std::uint8_t>(std::lround(std::clamp(heights[i], 0.0f, 255.0f)));
    }
    return WriteWholeFile(path, bytes.data(), bytes.size());
}

bool HeightField::WriteR16(const char* path) const {
    std::vector<std::uint8_t> bytes(2 * heights.size());
    for (std::size_t i = 0; i < heights.size(); ++i) {
        long word = std::lround(std::clamp(heights[i], 0.0f, 255.0f) * kWordSamplesPerUnit);
        // The cap follows scaling and rounding so that the sample fits two bytes.
        StoreHeightmapSample(&bytes[2 * i], static_cast<unsigned>(std::min(word, 65535L)), 2);
    }
    return WriteWholeFile(path, bytes.data(), bytes.size());
}
