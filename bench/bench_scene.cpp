#include "bench/bench_scene.h"

#include "tests/support/temp_folder.h"
#include "tools/height_field.h"
#include "tools/landscape.h"
#include "tools/landscape_shapes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

namespace {

const TempFolder& Folder() {
    static TempFolder folder;
    return folder;
}

// Rolling hills with some roughness, the whole 0 to 255 range in use, the same on every run.
unsigned char HillHeight(int x, int z) {
    float fx = static_cast<float>(x);
    float fz = static_cast<float>(z);
    float height = 128.0f + 55.0f * std::sin(fx * 0.011f) * std::cos(fz * 0.013f) +
                   30.0f * std::sin((fx + 2.0f * fz) * 0.031f) +
                   15.0f * std::sin((3.0f * fx - fz) * 0.07f);
    std::uint32_t hash =
        static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(z) * 19349663u;
    hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
    height += static_cast<float>(hash >> 28) - 8.0f;
    return static_cast<unsigned char>(std::clamp(height, 0.0f, 255.0f));
}

std::string NoisyHeightmap(int size) {
    std::string bytes(static_cast<std::size_t>(size) * size, '\0');
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            bytes[static_cast<std::size_t>(z) * size + x] = static_cast<char>(HillHeight(x, z));
        }
    }
    return Folder().Write("noisy" + std::to_string(size) + ".raw", bytes);
}

// The sample scene's generator over the part of the map that the mesh covers: a river valley,
// foothills and a mountain range, hills and ridges down to a few dozen samples across; in
// one byte a sample, or in 16 bits.
std::string SmoothHeightmap(const BenchMap& map, bool sixteenBits) {
    int meshExtent = MeshExtent(map.size, map.step);
    HeightField field =
        MakeLandscape({map.size, meshExtent, 20261221u, ValleyShape, 12.0f, 250.0f});
    std::string path =
        Folder().File("smooth" + std::to_string(map.size) + (sixteenBits ? ".r16" : ".raw"));
    bool written = sixteenBits ? field.WriteR16(path.c_str()) : field.WriteRaw(path.c_str());
    return written ? path : std::string();
}

// A hash of a lattice point and an octave, as a value in [-1, 1].
float LatticeValue(int x, int z, int octave) {
    std::uint32_t hash = static_cast<std::uint32_t>(x) * 73856093u ^
                         static_cast<std::uint32_t>(z) * 19349663u ^
                         static_cast<std::uint32_t>(octave) * 83492791u;
    hash = (hash ^ (hash >> 13)) * 0x5bd1e995u;
    hash ^= hash >> 15;
    return static_cast<float>(hash & 0xFFFF) / 32767.5f - 1.0f;
}

// Value noise of one octave: lattice values `wavelength` samples apart, blended smoothly.
float OctaveNoise(int x, int z, int wavelength, int octave) {
    int cx = x / wavelength;
    int cz = z / wavelength;
    float fx = static_cast<float>(x % wavelength) / static_cast<float>(wavelength);
    float fz = static_cast<float>(z % wavelength) / static_cast<float>(wavelength);
    fx = fx * fx * (3.0f - 2.0f * fx);
    fz = fz * fz * (3.0f - 2.0f * fz);
    float top = LatticeValue(cx, cz, octave) +
                fx * (LatticeValue(cx + 1, cz, octave) - LatticeValue(cx, cz, octave));
    float bottom = LatticeValue(cx, cz + 1, octave) +
                   fx * (LatticeValue(cx + 1, cz + 1, octave) - LatticeValue(cx, cz + 1, octave));
    return top + fz * (bottom - top);
}

// Octaves from the map's size down to two samples, each's amplitude the square root of its
// wavelength: power falls as 1/f^2 along any profile. Stretched to heights 0 to 255.
std::string RoughHeightmap(int size) {
    HeightField field(size, size);
    for (int z = 0; z < size; ++z) {
        for (int x = 0; x < size; ++x) {
            float height = 0.0f;
            int octave = 0;
            for (int wavelength = size; wavelength >= 2; wavelength /= 2, ++octave) {
                height += std::sqrt(static_cast<float>(wavelength)) *
                          OctaveNoise(x, z, wavelength, octave);
            }
            field.At(x, z) = height;
        }
    }
    auto [low, high] = std::minmax_element(field.heights.begin(), field.heights.end());
    float lowest = *low;
    float scale = 255.0f / std::max(*high - lowest, 1e-3f);
    for (float& height : field.heights) {
        height = (height - lowest) * scale;
    }
    std::string path = Folder().File("rough" + std::to_string(size) + ".raw");
    return field.WriteRaw(path.c_str()) ? path : std::string();
}

std::string GeneratedHeightmap(const BenchMap& map) {
    static std::map<std::pair<Relief, int>, std::string> written;
    auto key = std::make_pair(map.relief, map.size);
    auto found = written.find(key);
    if (found != written.end()) {
        return found->second;
    }
    std::string path = map.relief == Relief::Smooth     ? SmoothHeightmap(map, false)
                       : map.relief == Relief::Smooth16 ? SmoothHeightmap(map, true)
                       : map.relief == Relief::Rough    ? RoughHeightmap(map.size)
                                                        : NoisyHeightmap(map.size);
    written[key] = path;
    return path;
}

} // namespace

std::string SceneDataFile(const char* name) {
    return std::string(VELTRA_SCENE_DATA_DIR) + "/" + name;
}

std::string HeightmapPath(const BenchMap& map) {
    return map.relief == Relief::Shipped ? SceneDataFile("Terrain.raw") : GeneratedHeightmap(map);
}

std::string ScratchFile(const char* name) {
    return Folder().File(name);
}
