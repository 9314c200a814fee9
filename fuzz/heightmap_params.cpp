/*
 * Converts load arguments to and from their five bytes, storing each value plus 8 so that negative
 * ones fit unsigned bytes.
 */
#include "fuzz/heightmap_params.h"

namespace {

constexpr int kSideValues = 265;
constexpr int kOffset = 8;

int DecodeSide(const std::uint8_t* bytes) {
    // Stored 300 wraps to 35 and gives 27, which EncodeSide writes back as 35.
    return (bytes[0] | bytes[1] << 8) % kSideValues - kOffset;
}

void EncodeSide(int side, std::uint8_t* bytes) {
    int stored = side + kOffset;
    bytes[0] = static_cast<std::uint8_t>(stored & 0xFF);
    bytes[1] = static_cast<std::uint8_t>(stored >> 8);
}

} // namespace

HeightmapParams DecodeHeightmapParams(const std::uint8_t* bytes) {
    return HeightmapParams{DecodeSide(bytes), DecodeSide(bytes + 2), bytes[4] - kOffset};
}

void EncodeHeightmapParams(const HeightmapParams& params, std::uint8_t* bytes) {
    EncodeSide(params.width, bytes);
    EncodeSide(params.height, bytes + 2);
    bytes[4] = static_cast<std::uint8_t>(params.step + kOffset);
}
