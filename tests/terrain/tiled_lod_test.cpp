#include "terrain/tiled_lod.h"

#include "bench/allocation_counter.h"
#include "platform/gl.h"
#include "terrain/heightmap_format.h"
#include "terrain/terrain.h"
#include "terrain/tile_store.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/camera_view.h"
#include "tests/terrain/heightmap_fixture.h"
#include "tests/terrain/sampled_pyramid.h"
#include "view/frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 300;
// 513 samples a side in tiles of 64: five levels (9, 5, 3, 2 and 1 tiles across), the last
// tile of the finest level one column wide.
constexpr int kMapSamples = 513;
constexpr int kTileSize = 64;
constexpr int kAllTiles = 81 + 25 + 9 + 4 + 1;

struct Eye {
    const char* name;
    Vector3 position;
    Vector3 lookAt;
};

// Views from inside the map whose every pixel shows ground, so that any background in the
// picture is a crack, looking along and across the tiles' edges.
const Eye kEyes[] = {
    {"looking along z", {256, 260, 60}, {256, 40, 260}},
    {"looking diagonally", {120, 260, 120}, {260, 40, 260}},
    {"looking along -x", {450, 240, 300}, {250, 40, 280}},
    {"over the far corner", {400, 250, 420}, {250, 40, 250}},
};

Frustum LoadView(const Eye& eye) {
    return LoadPerspectiveView(kWidth, kHeight, eye.position, eye.lookAt, {0.0f, 1.0f, 0.0f},
                               2000.0);
}

// The picture's background pixels (nothing drawn), row by row from the bottom.
std::vector<bool> Background(const std::function<void()>& draw) {
    glEnable(GL_DEPTH_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    std::vector<std::uint8_t> rgb(kWidth * kHeight * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::vector<bool> background(kWidth * kHeight);
    for (std::size_t p = 0; p < background.size(); ++p) {
        background[p] = rgb[3 * p] == 0 && rgb[3 * p + 1] == 0 && rgb[3 * p + 2] == 0;
    }
    return background;
}

// Background in `tiled` with none within `reach` pixels of it in `single`: a hole the tiles
// opened where the single map's surface is.
int HolesAgainst(const std::vector<bool>& single, const std::vector<bool>& tiled, int reach) {
    int holes = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!tiled[y * kWidth + x]) {
                continue;
            }
            bool near = false;
            for (int ny = std::max(0, y - reach); ny <= std::min(kHeight - 1, y + reach); ++ny) {
                for (int nx = std::max(0, x - reach); nx <= std::min(kWidth - 1, x + reach); ++nx) {
                    near = near || single[ny * kWidth + nx];
                }
            }
            holes += near ? 0 : 1;
        }
    }
    return holes;
}

std::uint16_t HillyWord(int x, int z) {
    return static_cast<std::uint16_t>(HillySample(x, z) * 256);
}

class TiledLodTest : public ::testing::Test {
protected:
    HeadlessGL gl{kWidth, kHeight};
    TempFolder folder;
    SampledPyramid pyramid = MakePyramid(kMapSamples, kMapSamples, kTileSize, HillyWord, false);
    TileStore* store = nullptr;
    TiledLod tiled;

    void Start(int meshes = kAllTiles) {
        store = StartTileStore(GeneratedTileSource(&pyramid), TileStoreOptions{1 << 30, 1});
        ASSERT_TRUE(tiled.Start(store, pyramid.shape, meshes));
    }
    ~TiledLodTest() override {
        tiled.ReleaseGl();
        if (store != nullptr) {
            StopTileStore(store);
        }
    }

    // Frames for the view until its tiles have all come (or `frames` have passed).
    void Settle(const Eye& eye, float pixelError, int frames = 200, float verticalScale = 1.0f) {
        Frustum frustum = LoadView(eye);
        for (int f = 0; f < frames; ++f) {
            int reads = TilesRead(store);
            int uploads = tiled.uploads;
            std::set<int> drawnBefore = Drawn();
            tiled.Update(LodView{eye.position, kWidth, kHeight, 45.0f, pixelError, verticalScale},
                         frustum);
            if (f > 2 && TilesRead(store) == reads && tiled.uploads == uploads &&
                Drawn() == drawnBefore) {
                return;
            }
        }
    }
    std::set<int> Drawn() const {
        return std::set<int>(tiled.drawList.get(), tiled.drawList.get() + tiled.drawCount);
    }
    std::set<int> LevelsDrawn() const {
        std::set<int> levels;
        for (int m : Drawn()) {
            levels.insert(tiled.meshes[m].key.level);
        }
        return levels;
    }
    // The strides of the blocks drawn, in samples.
    std::set<int> StridesDrawn() const {
        std::set<int> strides;
        int blocks = tiled.blocksAlong * tiled.blocksAlong;
        for (int d = 0; d < tiled.drawCount * blocks; ++d) {
            if (tiled.drawStrides[d] != 0) {
                strides.insert(1 << (tiled.drawStrides[d] - 1));
            }
        }
        return strides;
    }
    // The finest samples between the vertices drawn at world (x, z): the drawn tile's level and
    // its block's stride there; 0 where no block is drawn.
    int SpacingAt(float x, float z) const {
        int blocks = tiled.blocksAlong * tiled.blocksAlong;
        for (int d = 0; d < tiled.drawCount; ++d) {
            const TiledLod::Mesh& mesh = tiled.meshes[tiled.drawList[d]];
            if (x < mesh.minX || x >= mesh.maxX || z < mesh.minZ || z >= mesh.maxZ) {
                continue;
            }
            float span = (mesh.maxX - mesh.minX) / (mesh.across - 1) * tiled.blockCells;
            int bx = static_cast<int>((x - mesh.minX) / span);
            int bz = static_cast<int>((z - mesh.minZ) / span);
            int stride = tiled.drawStrides[d * blocks + bz * tiled.blocksAlong + bx];
            return stride == 0 ? 0 : (1 << (stride - 1)) << mesh.key.level;
        }
        return 0;
    }
    bool IsDrawn(TileKey key) const {
        int m = tiled.FindMesh(key);
        return m >= 0 && Drawn().count(m) == 1;
    }
};

// The same heights as one 8-bit map whose designed mesh covers samples 0 to 512: 1028
// samples at step 2.
class SingleMap {
public:
    explicit SingleMap(const TempFolder& folder) {
        EXPECT_TRUE(LoadTestMap(&terrain, folder, 1028, 1028, 2, HillySample));
    }
    std::vector<bool> Background(const Eye& eye, float verticalScale = 1.0f) {
        Frustum frustum = LoadView(eye);
        return ::Background([&] {
            glPushMatrix();
            glScalef(1.0f, verticalScale, 1.0f);
            terrain.Draw(frustum.InStretchedHeights(verticalScale), false);
            glPopMatrix();
        });
    }

private:
    Terrain terrain;
};

} // namespace

TEST_F(TiledLodTest, TileBordersMeetAtEveryLevelWithNoCrack) {
    Start();
    SingleMap single(folder);
    for (const Eye& eye : kEyes) {
        std::vector<bool> reference = single.Background(eye);
        ASSERT_EQ(std::count(reference.begin(), reference.end(), true), 0);
        for (float pixelError : {0.0f, 1.0f, 8.0f, 24.0f}) {
            SCOPED_TRACE(testing::Message() << eye.name << ", " << pixelError << " px");
            Settle(eye, pixelError);
            if (pixelError == 0.0f) {
                EXPECT_EQ(LevelsDrawn(), std::set<int>{0});
                EXPECT_EQ(StridesDrawn(), std::set<int>{1});
            } else if (pixelError >= 8.0f) {
                // Blocks of different strides and tiles of different levels meet in the
                // picture.
                EXPECT_GE(StridesDrawn().size(), 2u);
                EXPECT_GE(LevelsDrawn().size(), 2u);
            }
            LoadView(eye);
            std::vector<bool> picture = Background([&] { tiled.Draw(false); });
            EXPECT_EQ(HolesAgainst(reference, picture, static_cast<int>(pixelError) + 1), 0);
        }
    }
}

// Under the vertical scale the walk measures the heights as drawn: a tile is in view where its
// stretched ground is, and its errors are as large as drawn. Looking up from above the map's
// highest sample, only the stretched ground is in view; seen from above, the stretched heights
// need finer tiles and strides at the same pixel error.
TEST_F(TiledLodTest, TheWalkMeasuresTheHeightsAsTheVerticalScaleDrawsThem) {
    Start();
    SingleMap single(folder);
    const Eye lookingUp{"looking up over the map", {256, 240, -100}, {256, 287, 0}};
    ASSERT_EQ(single.Background(lookingUp, 1.0f), std::vector<bool>(kWidth * kHeight, true));
    std::vector<bool> reference = single.Background(lookingUp, 2.0f);
    ASSERT_LT(std::count(reference.begin(), reference.end(), true), kWidth * kHeight / 2);
    Settle(lookingUp, 1.0f, 200, 2.0f);
    LoadView(lookingUp);
    std::vector<bool> picture = Background([&] {
        glPushMatrix();
        glScalef(1.0f, 2.0f, 1.0f);
        tiled.Draw(false);
        glPopMatrix();
    });
    EXPECT_EQ(HolesAgainst(reference, picture, 2), 0);

    const Eye above{"above", {256, 1400, 256}, {256, 0, 257}};
    Settle(above, 4.0f, 200, 1.0f);
    int flat = tiled.TriangleCount();
    Settle(above, 4.0f, 200, 3.0f);
    EXPECT_GT(tiled.TriangleCount(), flat * 3 / 2);
}

// The error is projected for the view's direction: seen from straight above, a vertical error
// only moves a point towards the picture's middle, so the ground there is drawn coarser than
// the same ground seen across from as far away, where the error moves it on the screen whole.
TEST_F(TiledLodTest, GroundSeenFromAboveIsDrawnCoarserThanSeenAcrossFromAsFar) {
    Start();
    const Eye fromAbove{"from above", {256, 720, 256.5f}, {256, 120, 256}};
    const Eye across{"across", {256, 120, -344}, {256, 120, 256}};
    Settle(fromAbove, 2.0f);
    int above = SpacingAt(256, 256);
    Settle(across, 2.0f);
    int side = SpacingAt(256, 256);
    EXPECT_GT(side, 0);
    EXPECT_GT(above, side);
}

// The uploads of a frame keep to its time budget: with none, one tile a frame, so that the
// tiles still come level by level; with one no upload can reach, every tile that arrived (the
// store here reads the frame's requests at its end, so that a frame finds the whole finest
// level in view waiting, as many as are drawn at the end); with a share of frames made slow,
// several tiles a frame where a fixed budget of none would take one.
TEST_F(TiledLodTest, TheCoarsestLevelIsTheFirstPictureAndUploadsKeepToTheTimeBudget) {
    enum Uploads { kOneAFrame, kEveryWaitingTile, kSeveral };
    const struct {
        const char* name;
        double milliseconds;
        double shareOfFrame;
        int frameMilliseconds; // the time each frame takes beyond its Update
        Uploads uploads;
    } kBudgets[] = {
        {"no time", 0.0, 0.0, 0, kOneAFrame},
        {"all the time needed", 1e9, 0.0, 0, kEveryWaitingTile},
        {"a quarter of a slow frame", 0.0, 0.25, 80, kSeveral},
    };
    for (const auto& budget : kBudgets) {
        SCOPED_TRACE(budget.name);
        Start();
        tiled.uploadMilliseconds = budget.milliseconds;
        tiled.uploadShareOfFrame = budget.shareOfFrame;
        const Eye& eye = kEyes[2];
        Frustum frustum = LoadView(eye);
        LodView view{eye.position, kWidth, kHeight, 45.0f, 0.0f};
        EXPECT_FALSE(tiled.HasCoarsestLevel());
        tiled.Update(view, frustum);
        EXPECT_EQ(tiled.TilesDrawn(), 0);
        // The store read the coarsest tile the first frame asked for; the next frame draws it.
        tiled.Update(view, frustum);
        EXPECT_TRUE(tiled.HasCoarsestLevel());
        EXPECT_EQ(LevelsDrawn(), std::set<int>{pyramid.shape.levelCount - 1});
        int most = 0;
        for (int frame = 0; frame < 200; ++frame) {
            int uploads = tiled.uploads;
            int reads = TilesRead(store);
            std::this_thread::sleep_for(std::chrono::milliseconds(budget.frameMilliseconds));
            tiled.Update(view, frustum);
            most = std::max(most, tiled.uploads - uploads);
            if (tiled.uploads == uploads && TilesRead(store) == reads) {
                break;
            }
        }
        EXPECT_EQ(LevelsDrawn(), std::set<int>{0});
        if (budget.uploads == kOneAFrame) {
            EXPECT_EQ(most, 1);
        } else if (budget.uploads == kEveryWaitingTile) {
            EXPECT_GE(most, tiled.TilesDrawn());
            EXPECT_GT(tiled.TilesDrawn(), 1);
        } else {
            EXPECT_GT(most, 1);
        }
        tiled.ReleaseGl();
        StopTileStore(store);
        store = nullptr;
    }
}

TEST_F(TiledLodTest, ATileAbsentOrDamagedIsDrawnByItsParent) {
    SingleMap single(folder);
    const Eye& eye = kEyes[0];
    std::vector<bool> reference = single.Background(eye);
    const TileKey missing{0, 1, 3};
    const TileKey parent{1, 0, 1};
    const struct {
        const char* name;
        bool damaged;
    } kCases[] = {{"damaged", true}, {"not read yet", false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        pyramid.damaged.clear();
        if (c.damaged) {
            pyramid.damaged.push_back(missing);
        }
        Start();
        if (!c.damaged) {
            // The first levels arrive; then the disk holds every read.
            Settle(eye, 0.0f, 3);
            HoldTileReads(store, true);
        }
        Settle(eye, 0.0f);
        EXPECT_EQ(TileFailed(store, missing), c.damaged);
        EXPECT_FALSE(IsDrawn(missing));
        if (c.damaged) {
            EXPECT_TRUE(IsDrawn(parent));
            // Its siblings wait with it: the parent covers them all.
            EXPECT_FALSE(IsDrawn({0, 0, 3}));
            EXPECT_TRUE(IsDrawn({0, 2, 3}));
        }
        LoadView(eye);
        std::vector<bool> picture = Background([&] { tiled.Draw(false); });
        EXPECT_EQ(HolesAgainst(reference, picture, 1), 0);
        tiled.ReleaseGl();
        StopTileStore(store);
        store = nullptr;
    }
}

// The memory budget is shared between the store and the uploaded tiles, and holds through a
// flight that evicts: the store's resident tiles and the renderer's uploaded ones together
// never pass it, and twice the budget uploads twice the tiles.
TEST_F(TiledLodTest, AFlightKeepsTheStoreAndTheUploadedTilesWithinTheMemoryBudget) {
    const std::size_t budget = std::size_t{6} << 20;
    TiledMemoryShare share = ShareTiledMemory(budget, kTileSize);
    EXPECT_EQ(ShareTiledMemory(2 * budget, kTileSize).uploadedTiles / 2, share.uploadedTiles);
    store = StartTileStore(GeneratedTileSource(&pyramid), TileStoreOptions{share.storeBytes, 1});
    ASSERT_TRUE(tiled.Start(store, pyramid.shape, share.uploadedTiles));
    ASSERT_EQ(tiled.meshCount, share.uploadedTiles);
    std::size_t most = 0;
    for (int step = 0; step < 12; ++step) {
        float along = 60.0f + 35.0f * step;
        Eye eye{"flying", {along, 200.0f, along}, {along + 100.0f, 40.0f, along + 100.0f}};
        Frustum frustum = LoadView(eye);
        for (int f = 0; f < 6; ++f) {
            tiled.Update(LodView{eye.position, kWidth, kHeight, 45.0f, 0.0f}, frustum);
            most = std::max(most, ResidentBytes(store));
        }
    }
    EXPECT_GT(tiled.uploads, tiled.meshCount);
    EXPECT_LE(most + tiled.meshCount * UploadedTileBytes(kTileSize), budget);
}

TEST_F(TiledLodTest, AFlightWithFewMeshesEvictsTheOldestAndOpensNoHoleNorAllocates) {
    // Room for the tiles of a view or two: the flight evicts.
    Start(30);
    SingleMap single(folder);
    std::size_t allocations = 0;
    for (int step = 0; step < 8; ++step) {
        float along = 80.0f + 30.0f * step;
        Eye eye{"flying", {along, 260.0f, along}, {along + 100.0f, 40.0f, along + 100.0f}};
        SCOPED_TRACE(step);
        Frustum frustum = LoadView(eye);
        LodView view{eye.position, kWidth, kHeight, 45.0f, 1.0f};
        for (int f = 0; f < 6; ++f) {
            std::size_t before = AllocationCount();
            tiled.Update(view, frustum);
            allocations += AllocationCount() - before;
        }
        std::vector<bool> picture = Background([&] { tiled.Draw(false); });
        EXPECT_EQ(HolesAgainst(single.Background(eye), picture, 1), 0);
    }
    EXPECT_EQ(allocations, 0u);
    // More uploads than room: tiles were evicted on the way.
    EXPECT_GT(tiled.uploads, tiled.meshCount);
}

TEST_F(TiledLodTest, HeightsAreTheDrawnSurfacesAndColoursComeFromTheTiles) {
    pyramid = MakePyramid(kMapSamples, kMapSamples, kTileSize, HillyWord, true);
    Start();
    const Eye eye{"above", {256, 1400, 256}, {256, 0, 257}};
    Settle(eye, 0.0f);
    const struct {
        float x, z;
    } kPoints[] = {{0, 0}, {63, 64}, {64, 64}, {200.25f, 300.5f}, {512, 512}, {511.5f, 0}};
    for (const auto& p : kPoints) {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.z);
        float height = 0.0f;
        ASSERT_TRUE(tiled.HeightAt(p.x, p.z, &height));
        int x = static_cast<int>(std::floor(p.x));
        int z = static_cast<int>(std::floor(p.z));
        float lowest = std::min({HillySample(x, z), HillySample(std::min(x + 1, 512), z),
                                 HillySample(x, std::min(z + 1, 512))}) *
                       1.0f;
        float highest = std::max({HillySample(x, z), HillySample(std::min(x + 1, 512), z),
                                  HillySample(x, std::min(z + 1, 512)),
                                  HillySample(std::min(x + 1, 512), std::min(z + 1, 512))}) *
                        1.0f;
        EXPECT_GE(height, std::min(lowest, highest) - 1e-3f);
        EXPECT_LE(height, highest + 1e-3f);
        if (p.x == std::floor(p.x) && p.z == std::floor(p.z)) {
            EXPECT_FLOAT_EQ(height, HillySample(x, z));
        }
    }
    float ignored = 0.0f;
    EXPECT_FALSE(tiled.HeightAt(-1.0f, 10.0f, &ignored));
    EXPECT_FALSE(tiled.HeightAt(10.0f, 513.0f, &ignored));
    // Straight down at the middle of the map: the tile's colour there, not green.
    LoadView(eye);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    tiled.Draw(true);
    EXPECT_TRUE(tiled.DrewFromBufferObjects());
    std::array<std::uint8_t, 3> pixel = gl.Pixel(kWidth / 2, kHeight / 2);
    int h = HillySample(256, 256);
    EXPECT_NEAR(pixel[0], h, 12);
    EXPECT_NEAR(pixel[1], 255 - h, 12);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// In a scene that marks nodata, nodata (kNodataSample) is drawn flat no higher than the lowest
// valid height around it, in the neutral grey of nodata, never as the height its word would
// give (256).
TEST_F(TiledLodTest, NodataLiesFlatAtTheFloorInGrey) {
    auto holed = [](int x, int z) {
        bool hole = x >= 100 && x < 160 && z >= 100 && z < 160;
        return hole ? kNodataSample : HillyWord(x, z);
    };
    pyramid = MakePyramid(kMapSamples, kMapSamples, kTileSize, holed, true);
    tiled.marksNodata = true;
    Start();
    const Eye eye{"above the hole", {130, 700, 130}, {130, 0, 131}};
    Settle(eye, 0.0f);
    for (int at : {100, 130, 159}) {
        // The lowest valid sample of the finest tile that holds the point.
        int first = at / kTileSize * kTileSize;
        int lowest = 255;
        for (int z = first; z < first + kTileSize; ++z) {
            for (int x = first; x < first + kTileSize; ++x) {
                if (holed(x, z) != kNodataSample) {
                    lowest = std::min(lowest, int{HillySample(x, z)});
                }
            }
        }
        float height = 0.0f;
        ASSERT_TRUE(tiled.HeightAt(at, at, &height));
        EXPECT_GE(height, 0.0f);
        EXPECT_LE(height, static_cast<float>(lowest)) << at;
    }
    LoadView(eye);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    tiled.Draw(true);
    std::array<std::uint8_t, 3> pixel = gl.Pixel(kWidth / 2, kHeight / 2);
    for (std::uint8_t channel : pixel) {
        EXPECT_NEAR(channel, kNodataGrey, 4);
    }
}

// A scene that marks nodata lays its nodata samples flat at height 0, at every level (a
// coarse sample is nodata only where every sample under it is); in one that does not, 65535 is
// an ordinary height, 256 units up. The valid samples around keep their heights either way.
TEST_F(TiledLodTest, NodataLiesFlatAtZeroOnlyWhereTheSceneMarksIt) {
    // A void of 96 x 96 samples: whole coarse samples down to the third level.
    auto holed = [](int x, int z) {
        bool hole = x >= 192 && x < 288 && z >= 192 && z < 288;
        return hole ? kNodataSample : HillyWord(x, z);
    };
    pyramid = MakePyramid(kMapSamples, kMapSamples, kTileSize, holed, false);
    const struct {
        const char* name;
        bool marksNodata;
        float voidHeight;
    } cases[] = {{"marked", true, 0.0f}, {"not marked", false, kNodataSample / 256.0f}};
    const Eye eye{"above", {256, 1400, 256}, {256, 0, 257}};
    Frustum frustum = LoadView(eye);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TileStore* tiles =
            StartTileStore(GeneratedTileSource(&pyramid), TileStoreOptions{1 << 30, 1});
        TiledLod lod;
        lod.marksNodata = c.marksNodata;
        ASSERT_TRUE(lod.Start(tiles, pyramid.shape, kAllTiles));
        // The coarsest level alone, then the finest drawn.
        for (float pixelError : {1e9f, 0.0f}) {
            SCOPED_TRACE(pixelError);
            for (int f = 0; f < 200; ++f) {
                lod.Update(LodView{eye.position, kWidth, kHeight, 45.0f, pixelError}, frustum);
            }
            float height = -1.0f;
            ASSERT_TRUE(lod.HeightAt(240.0f, 240.0f, &height));
            EXPECT_FLOAT_EQ(height, c.voidHeight);
            ASSERT_TRUE(lod.HeightAt(100.0f, 400.0f, &height));
            EXPECT_NEAR(height, HillySample(100, 400), pixelError > 1.0f ? 40.0f : 1e-3f);
        }
        lod.ReleaseGl();
        StopTileStore(tiles);
    }
}
