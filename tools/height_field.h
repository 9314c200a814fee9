#pragma once

#include <utility>
#include <vector>

// A heightmap on the sample grid of the viewer's RAW files: the height of column x and row z
// sits at z * width + x, in world units of one per byte value. Heights are kept unrounded so
// that the slopes shaded into the texture show no steps; the RAW file rounds them to bytes.
struct HeightField {
    int width;
    int height;
    std::vector<float> heights;

    HeightField(int width, int height);

    float& At(int x, int z);
    float At(int x, int z) const;
    // The lowest and highest height, voids (NaN) left out; {0, 0} when every sample is one.
    std::pair<float, float> ValidRange() const;
    // The height between samples, bilinearly blended; positions outside the map take the
    // nearest edge sample. NaN where one of the samples blended is a void.
    float Interpolate(float x, float z) const;
    // Writes the heights as a headerless RAW file of one byte per sample, each rounded to the
    // nearest byte value; false when the file cannot be written.
    bool WriteRaw(const char* path) const;
    // Writes the heights as a 16-bit heightmap (".r16", terrain/heightmap_format.h), each
    // rounded to the nearest of its steps; false when the file cannot be written.
    bool WriteR16(const char* path) const;
};
