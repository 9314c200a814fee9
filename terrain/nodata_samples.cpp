/*
 * Goes over the 16-bit samples twice, because the floor that replaces nodata is known only once
 * every sample has been read.
 */
#include "terrain/nodata_samples.h"

#include "terrain/heightmap_format.h"
#include "terrain/terrain.h"

#include <algorithm>
#include <cstdint>

namespace {

// Low byte first: bytes 0x34, 0x12 give 0x1234.
std::uint16_t SampleAt(const unsigned char* bytes, std::size_t index) {
    return static_cast<std::uint16_t>(bytes[2 * index] | bytes[2 * index + 1] << 8);
}

} // namespace

NodataMask FloorNodataSamples(HeightmapSamples* samples, std::size_t count) {
    NodataMask mask;
    if (samples->sampleBytes != 2) {
        return mask;
    }
    unsigned char* bytes = samples->bytes.get();
    std::uint16_t floor = kNodataSample;
    bool anyNodata = false;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint16_t sample = SampleAt(bytes, i);
        anyNodata = anyNodata || sample == kNodataSample;
        floor = sample == kNodataSample ? floor : std::min(floor, sample);
    }
    if (!anyNodata) {
        return mask;
    }
    if (floor == kNodataSample) {
        floor = 0;
    }
    // Allocated before the first sample is overwritten, so a std::bad_alloc here leaves the
    // heights as they were loaded.
    mask.marks.assign(count, false);
    mask.columns = samples->columns;
    for (std::size_t i = 0; i < count; ++i) {
        if (SampleAt(bytes, i) == kNodataSample) {
            // Once the floor is stored, this mark alone tells the sample from a valid one at that
            // height.
            mask.marks[i] = true;
            StoreHeightmapSample(&bytes[2 * i], floor, 2);
        }
    }
    return mask;
}
