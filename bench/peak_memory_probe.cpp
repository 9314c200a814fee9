// Starts the terrain as the viewer does in a fresh process, so that the figures hold nothing
// of other work: loads one heightmap, then applies the texture. Prints the process's
// resident-memory high-water mark in kB at three points: "before after-load after-texture",
// "before" being taken once the rendering context exists.
//     terrain_peak_memory HEIGHTMAP WIDTH HEIGHT STEP TEXTURE

#include "terrain/terrain.h"
#include "tests/support/headless_gl.h"
#include "tests/terrain/terrain_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long HighWaterKilobytes() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) {
        return -1;
    }
    char line[256];
    long kilobytes = -1;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "VmHWM:", 6) == 0) {
            kilobytes = std::strtol(line + 6, nullptr, 10);
        }
    }
    std::fclose(status);
    return kilobytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HEIGHTMAP WIDTH HEIGHT STEP TEXTURE\n", argv[0]);
        return 2;
    }
    HeadlessGL gl(64, 64);
    long before = HighWaterKilobytes();
    Terrain terrain;
    if (!LoadHeightmap(&terrain, argv[1], std::atoi(argv[2]), std::atoi(argv[3]),
                       std::atoi(argv[4]))) {
        return 1;
    }
    long afterLoad = HighWaterKilobytes();
    terrain.ApplyTexture(argv[5], terrain.patchesAcross, terrain.patchesDown, true);
    if (terrain.textureName == -1) {
        return 1;
    }
    std::printf("%ld %ld %ld\n", before, afterLoad, HighWaterKilobytes());
    return 0;
}
