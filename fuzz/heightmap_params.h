#pragma once

#include <cstddef>
#include <cstdint>

// How a heightmap fuzz input is laid out: five bytes of load arguments, then the RAW file.
// Width and height are two little-endian bytes each, taken into -8 to 256; the step is one
// byte taken into -8 to 247. The ranges reach every refusal (zero, negative, a step beyond a
// side) while a whole map stays small enough for fast runs.
struct HeightmapParams {
    int width;
    int height;
    int step;
};

constexpr std::size_t kHeightmapParamBytes = 5;

HeightmapParams DecodeHeightmapParams(const std::uint8_t* bytes);

// The five bytes that decode to `params`, which must lie in the ranges above.
void EncodeHeightmapParams(const HeightmapParams& params, std::uint8_t* bytes);
