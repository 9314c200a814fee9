// Start-up cost of the terrain, as the viewer pays it: Terrain::LoadMesh and
// Terrain::BuildOctreeDrawing (read, mesh, octree: LoadHeightmap of tests/terrain) and
// Terrain::ApplyTexture (texture image, texture-coordinate table), for maps from about a
// thousand to about a million patches. Each iteration times, one after the other and
// each through the terrain's own code:
//   - the read: the load with a step as wide as the map, which reads the whole file and
//     makes no patch;
//   - the whole load; the mesh is what it takes beyond the read and the octree;
//   - the octree: OctreeNode::BuildRoot again over the loaded mesh, on every core the process
//     may use, and once more on one thread alone;
//   - the texture image: TextureManager::LoadTexture, upload included; its floor is the file
//     read into fresh memory and its pixels handed to OpenGL as they lie in the file;
//   - the coordinate table: ApplyTexture with a file name that loads no image, which leaves it
//     the table and the draw routines;
//   - the floors: writing each byte that a part keeps (mesh, table, octree nodes and leaf lists)
//     once into fresh memory, page faults included, and for the octree also reading the mesh
//     once, since any octree over it must look at every vertex. A part's time over its floor
//     says how far it is from the least that any build of the same result must do.
// Each figure is the median over the iterations. The peak memory of each map comes from a fresh
// process (terrain_peak_memory), so that it holds nothing of this one's work, and so does the
// time to the first picture (first_picture_probe: the viewer's own start in a real window,
// first buffer swap included, with the designed renderer and with the lod renderer, each of
// which builds only its own structures at start-up, and then the first F2 to the other renderer,
// which builds the other's, with the frame drawn after it; it needs a display, and is left out
// without one).

#include "app/scene_file.h"
#include "bench/bench_scene.h"
#include "bench/benchmark_runs.h"
#include "bench/octree_survey.h"
#include "bench/results_table.h"
#include "bench/samples.h"
#include "media/texture_manager.h"
#include "platform/cores.h"
#include "platform/gl.h"
#include "terrain/terrain.h"
#include "tests/support/headless_gl.h"
#include "tests/terrain/terrain_load.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A name whose last three letters are neither BMP nor TGA: the texture manager refuses it
// without opening a file.
constexpr const char* kNoImage = "no image";

template <typename Work> double Seconds(Work work) {
    Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double WriteOnceSeconds(std::size_t bytes) {
    return Seconds([bytes] {
        std::unique_ptr<unsigned char[]> memory(new unsigned char[bytes]);
        std::memset(memory.get(), 1, bytes);
        benchmark::DoNotOptimize(memory.get());
        benchmark::ClobberMemory();
    });
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A file's bytes in fresh memory, left unwritten until the read fills them.
struct FileBytes {
    std::unique_ptr<unsigned char[]> data;
    std::size_t size = 0;
};

// The whole file; no bytes when it cannot be read.
FileBytes ReadWholeFile(const std::string& path) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (file == nullptr || std::fseek(file.get(), 0, SEEK_END) != 0) {
        return {};
    }
    long length = std::ftell(file.get());
    std::rewind(file.get());
    if (length <= 0) {
        return {};
    }
    FileBytes bytes{std::unique_ptr<unsigned char[]>(new unsigned char[length]),
                    static_cast<std::size_t>(length)};
    if (std::fread(bytes.data.get(), 1, bytes.size, file.get()) != bytes.size) {
        return {};
    }
    return bytes;
}

// Uploads the pixels of an uncompressed true-colour TGA file as they lie in it into the bound
// texture; false when the file is not one.
bool UploadTgaPixels(const FileBytes& file) {
    constexpr std::size_t kHeaderSize = 18;
    const unsigned char* bytes = file.data.get();
    if (file.size < kHeaderSize) {
        return false;
    }
    int width = bytes[12] | bytes[13] << 8;
    int height = bytes[14] | bytes[15] << 8;
    int channels = bytes[16] / 8;
    std::size_t pixels = kHeaderSize + bytes[0];
    std::size_t size = static_cast<std::size_t>(width) * height * channels;
    if (bytes[2] != 2 || (channels != 3 && channels != 4) || file.size < pixels + size) {
        return false;
    }
    GLenum format = channels == 3 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format,
                 GL_UNSIGNED_BYTE, bytes + pixels);
    return true;
}

// Seconds to read the image file and hand its pixels to OpenGL, or -1 when it cannot be read.
double ImageFloorSeconds(const std::string& path) {
    GLuint scratch = 0;
    glGenTextures(1, &scratch);
    glBindTexture(GL_TEXTURE_2D, scratch);
    bool uploaded = false;
    double seconds = Seconds([&] {
        uploaded = UploadTgaPixels(ReadWholeFile(path));
        glFinish();
    });
    glDeleteTextures(1, &scratch);
    return uploaded ? seconds : -1;
}

double ReadOnceSeconds(const std::vector<Vector3>& mesh) {
    return Seconds([&mesh] {
        float sum = 0.0f;
        for (const Vector3& vertex : mesh) {
            sum += vertex.x + vertex.y + vertex.z;
        }
        benchmark::DoNotOptimize(sum);
    });
}

// Seconds of each part of one start-up.
struct StartupTimes {
    double read = 0;
    double load = 0;
    double octree = 0;
    double octreeAlone = 0;
    double image = 0;
    double table = 0;
    double imageFloor = 0;
    double meshFloor = 0;
    double octreeFloor = 0;
    double tableFloor = 0;

    double Mesh() const { return load - read - octree; }
    double Startup() const { return load + image + table; }
    // Everything that grows with the map: all but the texture image.
    double Terrain() const { return load + table; }
    double Floor() const { return read + meshFloor + octreeFloor + tableFloor; }
};

// The parts of every start-up of one map.
struct StartupSamples {
    Samples read, mesh, octree, octreeAlone, image, table, startup, terrain;
    Samples meshFloor, octreeFloor, tableFloor, imageFloor, floor;

    void Add(const StartupTimes& times) {
        read.Add(times.read);
        mesh.Add(times.Mesh());
        octree.Add(times.octree);
        octreeAlone.Add(times.octreeAlone);
        image.Add(times.image);
        table.Add(times.table);
        startup.Add(times.Startup());
        terrain.Add(times.Terrain());
        meshFloor.Add(times.meshFloor);
        octreeFloor.Add(times.octreeFloor);
        tableFloor.Add(times.tableFloor);
        imageFloor.Add(times.imageFloor);
        floor.Add(times.Floor());
    }
};

struct MapFiles {
    std::string heightmap;
    std::string texture;
};

// One start-up of the map, part by part; false when a part fails.
bool MeasureStartup(const BenchMap& map, const MapFiles& files, StartupTimes* times,
                    OctreeSurvey* survey) {
    const char* heightmap = files.heightmap.c_str();
    // Read once untimed, so that the timed read finds the file as warm as the load after it
    // does.
    Terrain readOnly;
    LoadHeightmap(&readOnly, heightmap, map.size, map.size, map.size);
    times->read =
        Seconds([&] { LoadHeightmap(&readOnly, heightmap, map.size, map.size, map.size); });
    auto terrain = std::make_unique<Terrain>();
    times->load =
        Seconds([&] { LoadHeightmap(terrain.get(), heightmap, map.size, map.size, map.step); });
    if (terrain->root == nullptr) {
        return false;
    }
    OctreeNode rebuilt(*terrain, 0);
    times->octree = Seconds([&] { rebuilt.BuildRoot(); });
    OctreeNode alone(*terrain, 0);
    times->octreeAlone = Seconds([&] { alone.BuildRootOnThreads(1); });

    TextureManager* textures = TextureManager::Instance();
    int image = -1;
    times->image = Seconds([&] {
        image = textures->LoadTexture(files.texture.c_str(), -1, false);
        glFinish();
    });
    textures->ReleaseTexture(image);
    times->table = Seconds([&] {
        terrain->ApplyTexture(kNoImage, terrain->patchesAcross, terrain->patchesDown, true);
    });
    times->imageFloor = ImageFloorSeconds(files.texture);
    if (image == -1 || !terrain->hasTexCoordTable || times->imageFloor < 0) {
        return false;
    }

    *survey = SurveyOctree(*terrain);
    times->meshFloor = WriteOnceSeconds(survey->meshBytes);
    times->octreeFloor = ReadOnceSeconds(terrain->vertices) + WriteOnceSeconds(survey->treeBytes);
    times->tableFloor = WriteOnceSeconds(survey->tableBytes);
    return true;
}

struct PeakMemory {
    double load = -1;
    double startup = -1;
};

// The resident-memory high-water mark of a fresh process that starts the map, less what the
// process held once its rendering context was made, in bytes; -1 when the probe fails.
PeakMemory MeasurePeakMemory(const BenchMap& map, const MapFiles& files) {
    std::string command = std::string(TERRAIN_PEAK_MEMORY_PROBE) + " " + files.heightmap + " " +
                          std::to_string(map.size) + " " + std::to_string(map.size) + " " +
                          std::to_string(map.step) + " " + files.texture;
    PeakMemory peak;
    std::FILE* probe = popen(command.c_str(), "r");
    if (probe == nullptr) {
        return peak;
    }
    long before = 0;
    long afterLoad = 0;
    long afterTexture = 0;
    bool read = std::fscanf(probe, "%ld %ld %ld", &before, &afterLoad, &afterTexture) == 3;
    if (pclose(probe) == 0 && read) {
        peak.load = static_cast<double>(afterLoad - before) * 1024.0;
        peak.startup = static_cast<double>(afterTexture - before) * 1024.0;
    }
    return peak;
}

// The median milliseconds from a fresh viewer process's start to its first picture of the map
// (the probe's "window prepare frame total"), over a few starts, with the designed renderer and
// with the lod renderer, their starts taken in turn so that both see the same machine; all -1
// when the probe fails, as it does without a display.
struct FirstPicture {
    double prepare = -1;
    double frame = -1;
    double total = -1;
    double lodTotal = -1;
    double lodFrame = -1;
    // The first F2 and the frame after it: to lod from a designed start, and back.
    double switchToLod = -1;
    double switchToDesigned = -1;
};

// One start of the probe: its five times, false when it fails.
bool StartProbe(const std::string& command, double times[5]) {
    std::FILE* probe = popen(command.c_str(), "r");
    if (probe == nullptr) {
        return false;
    }
    bool read = std::fscanf(probe, "%lf %lf %lf %lf %lf", &times[0], &times[1], &times[2],
                            &times[3], &times[4]) == 5;
    return pclose(probe) == 0 && read;
}

FirstPicture MeasureFirstPicture(const BenchMap& map, const MapFiles& files) {
    std::string scene = ScratchFile("first_picture.scene");
    SceneDescription description;
    description.heightmapFile = files.heightmap;
    description.width = map.size;
    description.height = map.size;
    description.step = map.step;
    std::string text = FormatSceneFile(description);
    std::FILE* file = std::fopen(scene.c_str(), "w");
    if (file == nullptr) {
        return {};
    }
    bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (std::fclose(file) != 0 || !written) {
        return {};
    }
    std::string command = std::string(FIRST_PICTURE_PROBE) + " " + SceneDataFile("") + " " + scene;
    constexpr int kStarts = 5;
    Samples prepare, frame, total, lodFrame, lodTotal, toLod, toDesigned;
    for (int start = 0; start < kStarts; ++start) {
        double times[5] = {};
        double lodTimes[5] = {};
        if (!StartProbe(command + " 2>/dev/null", times) ||
            !StartProbe(command + " lod 2>/dev/null", lodTimes)) {
            return {};
        }
        prepare.Add(times[1]);
        frame.Add(times[2]);
        total.Add(times[3]);
        lodFrame.Add(lodTimes[2]);
        lodTotal.Add(lodTimes[3]);
        toLod.Add(times[4]);
        toDesigned.Add(lodTimes[4]);
    }
    return {prepare.Median(),  frame.Median(), total.Median(),     lodTotal.Median(),
            lodFrame.Median(), toLod.Median(), toDesigned.Median()};
}

ResultsTable& TimeTable() {
    static ResultsTable table{
        "Start-up (median times in ms; x floor: the part's time over the least work of the same "
        "result; the terrain is all but the texture image, whose cost does not grow with the map)",
        {"map",
         "patches",
         "cores",
         "read",
         "mesh",
         "mesh x floor",
         "octree",
         "octree x floor",
         "octree / mesh",
         "octree on 1 thread",
         "1 thread / all cores",
         "texture image",
         "image x floor",
         "coordinate table",
         "table x floor",
         "start-up",
         "terrain x floor",
         "terrain ns / (n log2 n)",
         "octree ns / (n log2 n)",
         "first picture",
         "of it: first frame",
         "first picture, lod",
         "of it: first frame, lod",
         "lod / designed",
         "first F2 to lod",
         "first F2 to designed"},
        {},
        {}};
    return table;
}

ResultsTable& MemoryTable() {
    static ResultsTable table{
        "Start-up memory (peak: resident high-water mark of a fresh process, less what it held "
        "with its rendering context; kept: heap bytes the terrain holds afterwards)",
        {"map", "patches", "nodes", "leaves", "depth", "listings / patch", "kept B / patch",
         "peak after load MB", "peak load B / patch", "peak after texture MB"},
        {},
        {}};
    return table;
}

void Report(benchmark::State& state, const BenchMap& map, const StartupSamples& samples,
            const OctreeSurvey& survey, const PeakMemory& peak, const FirstPicture& first) {
    double patches = static_cast<double>(survey.patches);
    double nLogN = patches * std::log2(patches);
    double mesh = samples.mesh.Median();
    double octree = samples.octree.Median();
    double table = samples.table.Median();
    double keptBytes = static_cast<double>(survey.meshBytes + survey.treeBytes + survey.tableBytes);
    state.counters["patches"] = patches;
    state.counters["mesh_ms"] = mesh * 1e3;
    state.counters["octree_ms"] = octree * 1e3;
    state.counters["octree_per_mesh"] = octree / mesh;
    state.counters["octree_1_thread_ms"] = samples.octreeAlone.Median() * 1e3;
    state.counters["first_picture_ms"] = first.total;
    state.counters["lod_first_picture_ms"] = first.lodTotal;
    state.counters["first_switch_to_lod_ms"] = first.switchToLod;
    state.counters["first_switch_to_designed_ms"] = first.switchToDesigned;
    state.counters["terrain_ns_per_nlog2n"] = samples.terrain.Median() * 1e9 / nLogN;
    state.counters["peak_MB"] = peak.startup / (1024.0 * 1024.0);

    TimeTable().SetRow(map.label, {map.label,
                                   Count(survey.patches),
                                   Count(PlatformCountAvailableCores()),
                                   Cell(samples.read.Median() * 1e3),
                                   Cell(mesh * 1e3),
                                   Cell(mesh / samples.meshFloor.Median()),
                                   Cell(octree * 1e3),
                                   Cell(octree / samples.octreeFloor.Median()),
                                   Cell(octree / mesh),
                                   Cell(samples.octreeAlone.Median() * 1e3),
                                   Cell(samples.octreeAlone.Median() / octree),
                                   Cell(samples.image.Median() * 1e3),
                                   Cell(samples.image.Median() / samples.imageFloor.Median()),
                                   Cell(table * 1e3),
                                   Cell(table / samples.tableFloor.Median()),
                                   Cell(samples.startup.Median() * 1e3),
                                   Cell(samples.terrain.Median() / samples.floor.Median()),
                                   Cell(samples.terrain.Median() * 1e9 / nLogN),
                                   Cell(octree * 1e9 / nLogN),
                                   first.total < 0 ? "-" : Cell(first.total),
                                   first.frame < 0 ? "-" : Cell(first.frame),
                                   first.lodTotal < 0 ? "-" : Cell(first.lodTotal),
                                   first.lodFrame < 0 ? "-" : Cell(first.lodFrame),
                                   first.total < 0 ? "-" : Cell(first.lodTotal / first.total),
                                   first.total < 0 ? "-" : Cell(first.switchToLod),
                                   first.total < 0 ? "-" : Cell(first.switchToDesigned)});
    MemoryTable().SetRow(map.label,
                         {map.label, Count(survey.patches), Count(survey.nodes),
                          Count(survey.leaves), Count(survey.deepest),
                          Cell(static_cast<double>(survey.listedPatches) / patches),
                          Cell(keptBytes / patches), Cell(peak.load / (1024.0 * 1024.0)),
                          Cell(peak.load / patches), Cell(peak.startup / (1024.0 * 1024.0))});
}

HeadlessGL& Context() {
    static HeadlessGL gl(64, 64);
    return gl;
}

void StartupCase(benchmark::State& state, const BenchMap& map) {
    Context();
    MapFiles files{HeightmapPath(map), SceneDataFile("Terrain.tga")};
    StartupSamples samples;
    OctreeSurvey survey;
    for (auto _ : state) {
        StartupTimes times;
        if (!MeasureStartup(map, files, &times, &survey)) {
            state.SkipWithError("the map or its texture did not load");
            return;
        }
        state.SetIterationTime(times.Startup());
        samples.Add(times);
    }
    Report(state, map, samples, survey, MeasurePeakMemory(map, files),
           MeasureFirstPicture(map, files));
}

// Enough start-ups for steady medians, while a full run stays within a minute or so.
benchmark::IterationCount StartupIterations(const BenchMap& map) {
    return std::clamp(3'000'000LL / map.Patches(), 5LL, 200LL);
}

} // namespace

int main(int argc, char** argv) {
    // The viewer starts once, in a fresh process, where every large block is fresh memory that
    // pays its page faults. Left to itself the allocator would hand this loop's large blocks
    // back from earlier iterations instead; a fixed threshold keeps them coming from the system.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    for (const BenchMap& map : kBenchMaps) {
        std::string name =
            "Startup/size:" + std::to_string(map.size) + "/step:" + std::to_string(map.step);
        RegisterTimedCase(name, StartupIterations(map), StartupCase, map);
    }
    if (!RunRegisteredCases(argc, argv)) {
        return 1;
    }
    TimeTable().Print();
    MemoryTable().Print();
    return 0;
}
