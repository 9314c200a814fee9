#include "terrain/terrain.h"

#include "terrain/heightmap_format.h"
#include "terrain/terrain_lod.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/environment_variable.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/heightmap_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// A vertex whose place in the mesh is known.
struct VertexSpot {
    int index;
    float x;
    float z;
};

struct MeshCase {
    const char* name;
    int width;
    int height;
    int step;
    // Bytes in the file beyond (or, when negative, short of) width x height.
    int extraBytes;
    bool loads;
    int patchesAcross;
    int patchesDown;
    float farthestX;
    float farthestZ;
    std::vector<VertexSpot> spots;
};

void ExpectEmpty(const Terrain& terrain) {
    EXPECT_EQ(terrain.root, nullptr);
    EXPECT_EQ(terrain.vertexCount, 0);
    EXPECT_TRUE(terrain.vertices.empty());
    EXPECT_EQ(terrain.patchesAcross, 0);
    EXPECT_EQ(terrain.patchesDown, 0);
}

// Every vertex lies on the mesh's extent and has the height of the sample under it.
void ExpectVerticesOnMap(const Terrain& terrain, const std::string& bytes, int width,
                         float farthestX, float farthestZ) {
    float largestX = 0.0f;
    float largestZ = 0.0f;
    for (int v = 0; v < terrain.vertexCount; ++v) {
        const Vector3& vertex = terrain.vertices[v];
        ASSERT_GE(vertex.x, 0.0f) << "vertex " << v;
        ASSERT_GE(vertex.z, 0.0f) << "vertex " << v;
        largestX = std::max(largestX, vertex.x);
        largestZ = std::max(largestZ, vertex.z);
        std::size_t offset =
            static_cast<std::size_t>(vertex.z) * width + static_cast<int>(vertex.x);
        ASSERT_EQ(vertex.y, static_cast<float>(static_cast<unsigned char>(bytes[offset])))
            << "vertex " << v;
    }
    EXPECT_EQ(largestX, farthestX);
    EXPECT_EQ(largestZ, farthestZ);
}

TEST(HeightmapMeshTest, LayoutFollowsSizeAndStep) {
    const std::vector<MeshCase> cases = {
        {"default map",
         1024,
         1024,
         16,
         0,
         true,
         31,
         31,
         496,
         496,
         {{0, 0, 0}, {4, 8, 8}, {608, 96, 40}, {278, 496, 16}, {279, 0, 16}, {8648, 496, 496}}},
        {"100 x 60 at step 10",
         100,
         60,
         10,
         0,
         true,
         4,
         2,
         40,
         20,
         {{49, 15, 15}, {71, 40, 20}, {36, 0, 10}}},
        {"width 50 gives one patch across", 50, 50, 16, 0, true, 1, 1, 16, 16, {{8, 16, 16}}},
        {"width 47 gives no patch", 47, 50, 16, 0, true, 0, 1, 0, 0, {}},
        // Patches span twice the half step 7 and start 15 apart: a one-unit gap between them.
        {"odd step",
         100,
         100,
         15,
         0,
         true,
         2,
         2,
         29,
         29,
         {{8, 14, 14}, {9, 15, 0}, {18, 0, 15}, {35, 29, 29}}},
        // The half step is 0: the nine vertices of a patch coincide.
        {"step 1", 10, 8, 1, 0, true, 4, 3, 3, 2, {{45, 1, 1}, {49, 1, 1}, {53, 1, 1}}},
        {"step equal to the map", 16, 32, 16, 0, true, 0, 0, 0, 0, {}},
        {"step larger than the width", 16, 64, 17, 0, false, 0, 0, 0, 0, {}},
        {"step larger than the height", 64, 16, 17, 0, false, 0, 0, 0, 0, {}},
        {"width 0", 0, 60, 10, 0, false, 0, 0, 0, 0, {}},
        {"negative height", 100, -60, 10, 0, false, 0, 0, 0, 0, {}},
        {"step 0", 100, 60, 0, 0, false, 0, 0, 0, 0, {}},
        {"negative step", 100, 60, -10, 0, false, 0, 0, 0, 0, {}},
        {"file longer than the map", 100, 60, 10, 500, true, 4, 2, 40, 20, {{49, 15, 15}}},
        {"file one byte short", 100, 60, 10, -1, false, 0, 0, 0, 0, {}},
    };
    for (const MeshCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        int width = std::max(c.width, 1);
        int height = std::max(c.height, 1);
        std::string bytes = HeightmapBytes(width, height, RoughSample);
        std::string stored = bytes;
        if (c.extraBytes > 0) {
            stored.append(c.extraBytes, '\xff');
        } else {
            stored.resize(stored.size() + c.extraBytes);
        }
        std::string path = folder.Write("map.raw", stored);
        Terrain terrain;
        ASSERT_EQ(LoadHeightmap(&terrain, path.c_str(), c.width, c.height, c.step), c.loads);
        if (!c.loads) {
            ExpectEmpty(terrain);
            continue;
        }
        int patches = c.patchesAcross * c.patchesDown;
        EXPECT_EQ(terrain.patchesAcross, c.patchesAcross);
        EXPECT_EQ(terrain.patchesDown, c.patchesDown);
        EXPECT_EQ(terrain.vertexCount, patches * 9);
        ASSERT_EQ(terrain.vertices.size(), static_cast<std::size_t>(patches * 9));
        EXPECT_EQ(terrain.root != nullptr, patches > 0);
        ExpectVerticesOnMap(terrain, bytes, width, c.farthestX, c.farthestZ);
        for (const VertexSpot& spot : c.spots) {
            SCOPED_TRACE(spot.index);
            ASSERT_LT(spot.index, terrain.vertexCount);
            EXPECT_EQ(terrain.vertices[spot.index].x, spot.x);
            EXPECT_EQ(terrain.vertices[spot.index].z, spot.z);
        }
    }
}

TEST(HeightmapMeshTest, DefaultMapVertex608HasItsSampleHeight) {
    TempFolder folder;
    std::string bytes = HeightmapBytes(1024, 1024, FlatSample);
    bytes[40 * 1024 + 96] = static_cast<char>(201);
    std::string path = folder.Write("map.raw", bytes);
    Terrain terrain;
    ASSERT_TRUE(LoadHeightmap(&terrain, path.c_str(), 1024, 1024, 16));
    EXPECT_EQ(terrain.vertices[608].y, 201.0f);
    EXPECT_EQ(terrain.vertices[607].y, 0.0f);
    EXPECT_EQ(terrain.vertices[609].y, 0.0f);
}

// A second map loaded into the same terrain, as the benchmarks load map after map: its mesh
// and tree replace the first's, except that a map too small for one patch keeps the first.
TEST(HeightmapMeshTest, LoadingAgainReplacesTheMesh) {
    struct Reload {
        const char* name;
        int width;
        int height;
        int step;
        int vertexCount;
    };
    const std::vector<Reload> reloads = {{"a smaller map", 100, 60, 10, 72},
                                         {"a larger map", 256, 256, 4, 31 * 31 * 9},
                                         {"no patch", 47, 47, 16, 15 * 15 * 9}};
    for (const Reload& reload : reloads) {
        SCOPED_TRACE(reload.name);
        TempFolder folder;
        Terrain terrain;
        ASSERT_TRUE(LoadTestMap(&terrain, folder, 512, 512, 16, RoughSample));
        std::string second =
            folder.Write("second.raw", HeightmapBytes(reload.width, reload.height, FlatSample));
        ASSERT_TRUE(
            LoadHeightmap(&terrain, second.c_str(), reload.width, reload.height, reload.step));
        ASSERT_EQ(terrain.vertexCount, reload.vertexCount);
        EXPECT_EQ(terrain.vertices.size(), static_cast<std::size_t>(reload.vertexCount));
        ASSERT_NE(terrain.root, nullptr);
        EXPECT_EQ(terrain.root->patchCount, reload.vertexCount / 9);
        bool replaced = reload.vertexCount != 15 * 15 * 9;
        float highest = 0.0f;
        for (const Vector3& vertex : terrain.vertices) {
            highest = std::max(highest, vertex.y);
        }
        EXPECT_EQ(highest == 0.0f, replaced) << "the flat second map's heights";
    }
}

// One patch, 4 units wide, whose centre sample is 100 and every other 0: a height under the
// patch comes from the triangle of the eight around the centre that holds the point, so it
// tells the fan's diagonals (all through the centre) from the other ones.
TEST(HeightmapMeshTest, HeightAtFollowsThePatchTriangles) {
    TempFolder folder;
    std::string samples(12 * 12, '\0');
    samples[2 * 12 + 2] = 100;
    Terrain terrain;
    ASSERT_TRUE(LoadHeightmap(&terrain, folder.Write("peak.raw", samples).c_str(), 12, 12, 4));
    ASSERT_EQ(terrain.patchesAcross, 1);
    struct Case {
        float x;
        float z;
        bool over;
        float height;
    };
    const std::vector<Case> cases = {
        {2, 2, true, 100},   {1, 1, true, 50},     {1, 0.5f, true, 25},  {0.5f, 1, true, 25},
        {3, 3.5f, true, 25}, {3.5f, 1, true, 25},  {0, 0, true, 0},      {4, 4, true, 0},
        {4, 2, true, 0},     {4.01f, 2, false, 0}, {2, -0.01f, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        float height = -1.0f;
        EXPECT_EQ(terrain.HeightAt(c.x, c.z, &height), c.over);
        if (c.over) {
            EXPECT_NEAR(height, c.height, 1e-4f);
        }
    }
    // A mesh from a bare vertex list has no patch layout to look a point up in.
    Terrain bare;
    std::vector<Vector3> vertices(9, Vector3(1.0f, 5.0f, 1.0f));
    BuildMeshFromList(&bare, vertices);
    float height = 0.0f;
    EXPECT_FALSE(bare.HeightAt(1.0f, 1.0f, &height));
}

TEST(HeightmapFileTest, MissingOrNullPathLoadsNothing) {
    TempFolder folder;
    Terrain terrain;
    EXPECT_FALSE(LoadHeightmap(&terrain, folder.File("absent.raw").c_str(), 100, 60, 10));
    ExpectEmpty(terrain);
    EXPECT_FALSE(LoadHeightmap(&terrain, nullptr, 100, 60, 10));
    ExpectEmpty(terrain);
}

// 65536 x 65537 samples wrap to 65536 in 32 bits: a file of that many bytes must still be
// taken as far too short, not read as a whole map.
TEST(HeightmapFileTest, MapSizeBeyond32BitsIsNotWrapped) {
    TempFolder folder;
    std::string path = folder.Write("map.raw", std::string(65536, '\x10'));
    Terrain terrain;
    EXPECT_FALSE(LoadHeightmap(&terrain, path.c_str(), 65536, 65537, 16384));
    ExpectEmpty(terrain);
}

// 31000 x 31000 at step 1 makes 15499 x 15499 patches, more vertices than an int can count.
// The file is sparse, so it holds the whole map without taking the space.
TEST(HeightmapFileTest, MeshTooLargeToAddressIsRefused) {
    TempFolder folder;
    std::string path = folder.File("huge.raw");
    int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(31000) * 31000), 0);
    close(fd);
    Terrain terrain;
    EXPECT_FALSE(LoadHeightmap(&terrain, path.c_str(), 31000, 31000, 1));
    ExpectEmpty(terrain);
}

// Each refusal says why, naming the numbers a user needs to mend the file; the terrain stays
// empty. A FIFO with no writer is refused at once instead of blocking the load.
TEST(HeightmapFileTest, EachRefusalSaysWhy) {
    TempFolder folder;
    std::string shortMap = folder.Write("short.raw", std::string(100, '\x10'));
    std::string fifo = folder.File("fifo.raw");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string huge = folder.File("huge.raw");
    int fd = open(huge.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, static_cast<off_t>(31000) * 31000), 0);
    close(fd);
    struct Case {
        const char* what;
        std::string path;
        int width, height, step;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"missing", folder.File("absent.raw"), 64, 64, 4, "does not exist"},
        {"a FIFO", fifo, 64, 64, 4, "is a FIFO, not a regular file"},
        {"a folder", folder.Path(), 64, 64, 4, "is a folder, not a file"},
        {"shorter than the map", shortMap, 64, 32, 4,
         "holds 100 bytes, fewer than its 64 x 32 = 2048 samples"},
        {"16-bit, shorter than the map", folder.Write("short.r16", std::string(100, '\x10')), 8, 8,
         2, "holds 100 bytes, fewer than its 8 x 8 = 64 samples of 2 bytes (128 bytes)"},
        {"a step of 0", shortMap, 10, 10, 0, "a map of 10 x 10 samples at step 0"},
        {"a step beyond the map", shortMap, 10, 10, 11, "the step no larger than the map"},
        {"a mesh beyond int indices", huge, 31000, 31000, 1,
         "mesh of 15499 x 15499 patches has more vertices than the viewer can address"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Terrain terrain;
        std::string why;
        EXPECT_FALSE(LoadHeightmap(&terrain, c.path.c_str(), c.width, c.height, c.step, &why));
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        ExpectEmpty(terrain);
    }
}

// A 16-bit sample whose high byte is the rough 8-bit map's sample and whose low byte differs
// from it and from its neighbours: the 8-bit twin's height plus a fraction that shows a swapped
// byte order or a misplaced read.
std::uint8_t FinePart(int x, int z) {
    return RoughSample(z + 1000, x);
}

std::uint16_t RoughWord(int x, int z) {
    return static_cast<std::uint16_t>(RoughSample(x, z) << 8 | FinePart(x, z));
}

// A ".r16" map has the layout of its 8-bit twin (the high bytes as a RAW map), every height
// that twin's plus the low byte / 256; a file short of two bytes a sample is refused.
TEST(SixteenBitHeightmapTest, HeightsAreTheEightBitTwinsPlusTheLowByteOver256) {
    struct Case {
        const char* name;
        int width, height, step;
        // Bytes in the file beyond (or, when negative, short of) 2 x width x height.
        int extraBytes;
        bool loads;
        int patchesAcross, patchesDown;
    };
    const std::vector<Case> cases = {
        {"100 x 60 at step 10", 100, 60, 10, 0, true, 4, 2},
        {"default map", 1024, 1024, 16, 0, true, 31, 31},
        {"odd sizes at step 2", 41, 23, 2, 0, true, 9, 5},
        {"odd step", 100, 100, 15, 0, true, 2, 2},
        {"file longer than the map", 100, 60, 10, 501, true, 4, 2},
        {"width 47 gives no patch", 47, 50, 16, 0, true, 0, 1},
        {"file one byte short", 100, 60, 10, -1, false, 0, 0},
        {"file of one byte a sample", 100, 60, 10, -6000, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::string words = HeightmapWords(c.width, c.height, RoughWord);
        if (c.extraBytes > 0) {
            words.append(c.extraBytes, '\xff');
        } else {
            words.resize(words.size() + c.extraBytes);
        }
        Terrain fine;
        ASSERT_EQ(
            LoadHeightmap(&fine, folder.Write("map.r16", words).c_str(), c.width, c.height, c.step),
            c.loads);
        if (!c.loads) {
            ExpectEmpty(fine);
            continue;
        }
        Terrain twin;
        ASSERT_TRUE(LoadTestMap(&twin, folder, c.width, c.height, c.step, RoughSample));
        EXPECT_EQ(fine.patchesAcross, c.patchesAcross);
        EXPECT_EQ(fine.patchesDown, c.patchesDown);
        ASSERT_EQ(fine.vertexCount, twin.vertexCount);
        ASSERT_EQ(fine.vertices.size(), static_cast<std::size_t>(twin.vertexCount));
        EXPECT_EQ(fine.root != nullptr, twin.root != nullptr);
        for (int v = 0; v < twin.vertexCount; ++v) {
            const Vector3& vertex = twin.vertices[v];
            ASSERT_EQ(fine.vertices[v].x, vertex.x) << "vertex " << v;
            ASSERT_EQ(fine.vertices[v].z, vertex.z) << "vertex " << v;
            float fraction =
                FinePart(static_cast<int>(vertex.x), static_cast<int>(vertex.z)) / 256.0f;
            ASSERT_EQ(fine.vertices[v].y, vertex.y + fraction) << "vertex " << v;
        }
    }
}

// The nine samples of a one-patch map at step 2, each read low byte first and divided by 256.
TEST(SixteenBitHeightmapTest, SampleValuesBecomeTheirHeights) {
    struct Sample {
        unsigned char low, high;
        float height;
    };
    const Sample samples[9] = {
        {0x00, 0x00, 0.0f},        {0x01, 0x00, 0.00390625f}, {0x00, 0x01, 1.0f},
        {0x02, 0x01, 1.0078125f},  {0x80, 0x00, 0.5f},        {0x00, 0x80, 128.0f},
        {0xFF, 0x00, 0.99609375f}, {0x00, 0xFF, 255.0f},      {0xFF, 0xFF, 255.99609375f}};
    // A 6 x 6 map at step 2 has one patch over the samples of columns and rows 0 to 2.
    std::string words(6 * 6 * 2, '\0');
    for (int q = 0; q < 9; ++q) {
        std::size_t at = static_cast<std::size_t>(q / 3 * 6 + q % 3) * 2;
        words[at] = static_cast<char>(samples[q].low);
        words[at + 1] = static_cast<char>(samples[q].high);
    }
    TempFolder folder;
    Terrain terrain;
    ASSERT_TRUE(LoadHeightmap(&terrain, folder.Write("one.r16", words).c_str(), 6, 6, 2));
    ASSERT_EQ(terrain.vertexCount, 9);
    for (int q = 0; q < 9; ++q) {
        SCOPED_TRACE(q);
        EXPECT_EQ(terrain.vertices[q].y, samples[q].height);
    }
}

// Only a name ending in ".r16", in any case, reads 16-bit samples; the same bytes under any
// other name are the designed one-byte samples. The ending a tool writes reads back as written.
TEST(SixteenBitHeightmapTest, TheNameAloneChoosesTheSampleSize) {
    struct Case {
        const char* name;
        int sampleBytes;
    };
    const std::vector<Case> cases = {
        {"map.r16", 2}, {"MAP.R16", 2},     {"Map.R16", 2}, {".r16", 2},        {"a.b.r16", 2},
        {"map.raw", 1}, {"map.r16.raw", 1}, {"mapr16", 1},  {"map.r1", 1},      {"map.r160", 1},
        {"map.16", 1},  {"Terrain.raw", 1}, {"heights", 1}, {"map.r16.bak", 1}, {"map.R8", 1},
    };
    TempFolder folder;
    std::string words = HeightmapWords(20, 20, RoughWord);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HeightmapSampleBytes(c.name), c.sampleBytes);
        Terrain terrain;
        ASSERT_TRUE(LoadHeightmap(&terrain, folder.Write(c.name, words).c_str(), 20, 20, 2));
        // Vertex 8 of the first patch stands on the sample of column 2, row 2.
        std::size_t sample = 2 * 20 + 2;
        float expected = c.sampleBytes == 2
                             ? RoughWord(2, 2) / 256.0f
                             : static_cast<float>(static_cast<unsigned char>(words[sample]));
        EXPECT_EQ(terrain.vertices[8].y, expected);
    }
    for (int sampleBytes : {1, 2}) {
        std::string name = std::string("scene") + HeightmapFileEnding(sampleBytes);
        EXPECT_EQ(HeightmapSampleBytes(name), sampleBytes) << name;
    }
}

TEST(HeightmapFileTest, StepWarningsNameOnlyStepsThatSpoilTheMesh) {
    struct Case {
        int step;
        const char* warning; // null: no warning
    };
    const std::vector<Case> cases = {
        {1, "collapses every patch to a point"},
        {3, "leaves gaps between the patches"},
        {15, "leaves gaps between the patches"},
        {2, nullptr},
        {16, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const char* warning = MeshStepWarning(c.step);
        if (c.warning == nullptr) {
            EXPECT_EQ(warning, nullptr);
        } else {
            ASSERT_NE(warning, nullptr);
            EXPECT_NE(std::string(warning).find(c.warning), std::string::npos) << warning;
            EXPECT_NE(std::string(warning).find("even and at least 2"), std::string::npos);
        }
    }
}

bool LoadsDefaultSmallMap(const std::string& path) {
    Terrain terrain;
    return LoadHeightmap(&terrain, path.c_str(), 100, 60, 10) && terrain.vertexCount == 72;
}

// Root may open a 0444 file for writing, so as root the load runs in a child that has become
// an ordinary user; the child answers through its exit code.
TEST(HeightmapFileTest, ReadOnlyFileLoads) {
    TempFolder folder;
    std::string path = folder.Write("map.raw", HeightmapBytes(100, 60, RoughSample));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (geteuid() != 0) {
        EXPECT_TRUE(LoadsDefaultSmallMap(path));
        return;
    }
    ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
    pid_t child = ForkInOwnGroup();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setuid(65534) != 0 || access(path.c_str(), W_OK) == 0) {
            _exit(2);
        }
        _exit(LoadsDefaultSmallMap(path) ? 0 : 1);
    }
    std::optional<ProgramEnd> end = WaitForEnd(child, 60000);
    EndProcessGroup(child);
    ASSERT_TRUE(end) << "the load did not end";
    EXPECT_EQ(end->signal, 0);
    EXPECT_EQ(end->exitCode, 0) << "1: the load failed; 2: could not become a user who "
                                   "cannot write the file";
}

TEST(BuildOctreeTest, CountsTheVertexListAndSortsItsPatches) {
    std::vector<Vector3> list;
    for (int v = 0; v < 18; ++v) {
        list.emplace_back(static_cast<float>(v), 0.0f, static_cast<float>(v % 3));
    }
    Terrain terrain;
    terrain.vertices = list;
    terrain.BuildOctree();
    EXPECT_EQ(terrain.vertexCount, 18);
    ASSERT_NE(terrain.root, nullptr);
    EXPECT_EQ(terrain.root->patchList, (std::vector<int>{0, 9}));
}

} // namespace

namespace {

// A terrain that keeps the samples gives every patch vertex and every height the mesh of the
// same file gives, and builds that very mesh from them when the designed drawing asks for it,
// the samples then given back. 8 and 16 bits, even and odd steps, a lone patch.
TEST(HeightmapSamplesTest, KeptSamplesGiveTheMeshVerticesAndHeightsAndBuildTheSameMesh) {
    struct Case {
        const char* name;
        const char* file;
        int width, height, step;
    };
    const Case cases[] = {
        {"8 bits, step 4", "map.raw", 64, 48, 4},
        {"16 bits, step 2", "map.r16", 41, 23, 2},
        {"odd step", "map.raw", 100, 100, 15},
        {"one patch", "map.raw", 12, 12, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        bool words = HeightmapSampleBytes(c.file) == 2;
        std::string bytes =
            words
                ? HeightmapWords(c.width, c.height,
                                 [](int x, int z) {
                                     return static_cast<std::uint16_t>((x * 977 + z * 131) % 65536);
                                 })
                : HeightmapBytes(c.width, c.height, RoughSample);
        std::string path = folder.Write(c.file, bytes);
        Terrain mesh;
        ASSERT_TRUE(LoadHeightmap(&mesh, path.c_str(), c.width, c.height, c.step));
        Terrain kept;
        ASSERT_TRUE(kept.LoadSamples(path.c_str(), c.width, c.height, c.step));
        EXPECT_TRUE(kept.vertices.empty());
        EXPECT_EQ(kept.root, nullptr);
        ASSERT_TRUE(kept.HasPatchVertices());
        EXPECT_FALSE(kept.HasOctreeDrawing());
        ASSERT_EQ(kept.patchesAcross, mesh.patchesAcross);
        ASSERT_EQ(kept.patchesDown, mesh.patchesDown);
        for (int i = 0; i < mesh.patchesDown; ++i) {
            for (int j = 0; j < mesh.patchesAcross; ++j) {
                for (int q = 0; q < 9; ++q) {
                    Vector3 a = kept.PatchVertex(i, j, q);
                    Vector3 b = mesh.PatchVertex(i, j, q);
                    ASSERT_TRUE(a.x == b.x && a.y == b.y && a.z == b.z)
                        << "patch " << i << ", " << j << " vertex " << q;
                }
            }
        }
        const Vector3& far = mesh.vertices.back();
        for (float x = -1.0f; x <= far.x + 1.0f; x += 0.75f) {
            for (float z = -1.0f; z <= far.z + 1.0f; z += 0.625f) {
                float fromMesh = -1.0f;
                float fromSamples = -2.0f;
                bool over = mesh.HeightAt(x, z, &fromMesh);
                ASSERT_EQ(kept.HeightAt(x, z, &fromSamples), over) << x << ", " << z;
                if (over) {
                    ASSERT_EQ(fromSamples, fromMesh) << x << ", " << z;
                }
            }
        }

        ASSERT_TRUE(kept.BuildOctreeDrawing());
        EXPECT_TRUE(kept.HasOctreeDrawing());
        EXPECT_NE(kept.root, nullptr);
        EXPECT_EQ(kept.samples.bytes, nullptr);
        EXPECT_EQ(kept.vertexCount, mesh.vertexCount);
        ASSERT_EQ(kept.vertices.size(), mesh.vertices.size());
        EXPECT_TRUE(std::equal(kept.vertices.begin(), kept.vertices.end(), mesh.vertices.begin(),
                               [](const Vector3& a, const Vector3& b) {
                                   return a.x == b.x && a.y == b.y && a.z == b.z;
                               }));
    }
}

} // namespace

namespace {

// Under Linux's overcommit an allocation larger than the memory succeeds and the system kills
// the viewer once it is written, so each build that grows with the map compares its need with
// the memory available first (lowered here through the test builds' hook). A 514 x 514 map at
// step 2: 264196 samples, 128 x 128 patches, whose mesh takes 1769472 bytes and, with its
// octree's build, 2490368; the lod renderer's grid takes about 5.4 MB.
TEST(HeightmapFileTest, EachBuildRefusesAMapLargerThanTheMemoryAvailable) {
    TempFolder folder;
    std::string path = folder.Write("map.raw", HeightmapBytes(514, 514, RoughSample));
    struct Case {
        const char* what;
        const char* available;
        std::string reason; // empty: the mesh loads
    };
    const std::vector<Case> cases = {
        {"less than the samples", "200000",
         "is too large to hold: no memory for its 264196 samples"},
        {"less than the mesh", "1000000",
         "is too large to hold: no memory for its mesh of 128 x 128 patches"},
        {"the mesh but not its octree", "2200000",
         "is too large to hold: no memory for its mesh of 128 x 128 patches"},
        {"the mesh and its octree", "2600000", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvironmentVariable available("VELTRA_TEST_AVAILABLE_MEMORY", c.available);
        Terrain terrain;
        std::string why;
        EXPECT_EQ(terrain.LoadMesh(path.c_str(), 514, 514, 2, &why), c.reason.empty()) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    }
    // The mesh from kept samples, and the lod renderer's grid, at their first use.
    Terrain kept;
    ASSERT_TRUE(kept.LoadSamples(path.c_str(), 514, 514, 2));
    {
        EnvironmentVariable available("VELTRA_TEST_AVAILABLE_MEMORY", "4000000");
        TerrainLod lod;
        EXPECT_FALSE(lod.Build(kept, 1));
        EXPECT_FALSE(lod.IsBuilt());
    }
    {
        EnvironmentVariable available("VELTRA_TEST_AVAILABLE_MEMORY", "2200000");
        EXPECT_FALSE(kept.BuildOctreeDrawing());
        EXPECT_FALSE(kept.HasOctreeDrawing());
        EXPECT_TRUE(kept.HasPatchVertices());
    }
    TerrainLod lod;
    EXPECT_TRUE(lod.Build(kept, 1));
    EXPECT_TRUE(kept.BuildOctreeDrawing());
    // The texture-coordinate table of the 147456 vertices, 1179648 bytes, is left out with the
    // warning, and the coordinates computed as drawn.
    {
        EnvironmentVariable available("VELTRA_TEST_AVAILABLE_MEMORY", "1000000");
        CapturedDiagnostics diagnostics;
        EXPECT_FALSE(kept.BuildTexCoordTable());
        EXPECT_TRUE(kept.texCoords.empty());
        EXPECT_EQ(diagnostics.Lines(),
                  std::vector<std::string>{"veltra: no memory for the texture coordinates of "
                                           "147456 vertices; they are computed as the terrain "
                                           "is drawn"});
    }
    EXPECT_TRUE(kept.BuildTexCoordTable());
}

} // namespace
