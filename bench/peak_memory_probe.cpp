// Loads one heightmap in a fresh process and prints the process's resident-memory high-water
// mark before and after, in kB: "before after". The start-up benchmark runs it so that the
// figure holds nothing of its own earlier work.
//     terrain_peak_memory PATH WIDTH HEIGHT STEP

#include "terrain/terrain.h"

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
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PATH WIDTH HEIGHT STEP\n", argv[0]);
        return 2;
    }
    long before = HighWaterKilobytes();
    Terrain terrain;
    if (!terrain.LoadHeightmap(argv[1], std::atoi(argv[2]), std::atoi(argv[3]),
                               std::atoi(argv[4]))) {
        return 1;
    }
    std::printf("%ld %ld\n", before, HighWaterKilobytes());
    return 0;
}
