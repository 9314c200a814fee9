#include "platform/gl.h"
#include "terrain/heightmap_format.h"
#include "terrain/terrain.h"
#include "terrain/terrain_lod.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/heightmap_fixture.h"
#include "tests/terrain/plan_view_feedback.h"
#include "view/frustum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The picture's side, in pixels.
constexpr int kSide = 200;
// The map's extent along x and z: 32 x 32 patches at step 2, one lod sample a map sample, of a
// map of 130 x 130 samples.
constexpr int kExtent = 64;
constexpr int kStep = 2;
constexpr int kMapSize = kStep * (kExtent + 1);

// Nodata beyond a diagonal outline in the south-east, and in a square pit in the north-west.
bool IsNodata(int x, int z) {
    return x + z > 80 || (x >= 8 && x < 16 && z >= 8 && z < 16);
}

// Hills up to 100 world units in the north-west, around the pit; elsewhere a plain at 60, the
// lowest height, as flat as the floor of nodata beside it, so that only the rule for nodata
// keeps coarse triangles from reaching across the outline.
std::uint16_t HillsWithNodata(int x, int z) {
    if (IsNodata(x, z)) {
        return kNodataSample;
    }
    double hill = std::sin(x / 9.0) * std::cos(z / 7.0);
    double height = 60.0 + (x + z < 40 ? 40.0 * hill * hill : 0.0);
    return static_cast<std::uint16_t>(std::lround(height * kWordSamplesPerUnit));
}

// The lowest valid height of the whole map, as the test computes it.
float LowestValidHeight() {
    std::uint16_t lowest = kNodataSample;
    for (int z = 0; z < kMapSize; ++z) {
        for (int x = 0; x < kMapSize; ++x) {
            if (!IsNodata(x, z)) {
                lowest = std::min(lowest, HillsWithNodata(x, z));
            }
        }
    }
    return static_cast<float>(lowest) / kWordSamplesPerUnit;
}

class TerrainNodataTest : public ::testing::Test {
protected:
    HeadlessGL gl{kSide, kSide};
    TempFolder folder;
    Terrain terrain;
    TerrainLod lod;

    // Loads the map as a scene that marks nodata, or not, keeping its samples as the lod
    // renderer's start does, or building the designed mesh.
    void Load(bool marksNodata, bool mesh) {
        std::string path =
            folder.Write("map.r16", HeightmapWords(kMapSize, kMapSize, HillsWithNodata));
        terrain.marksNodata = marksNodata;
        std::string why;
        bool loaded = mesh ? terrain.LoadMesh(path.c_str(), kMapSize, kMapSize, kStep, &why)
                           : terrain.LoadSamples(path.c_str(), kMapSize, kMapSize, kStep, &why);
        ASSERT_TRUE(loaded) << why;
        if (mesh) {
            ASSERT_TRUE(terrain.BuildOctreeDrawing());
        }
    }
};

// A scene that marks nodata lays its nodata flat at the lowest valid height: the drawn surface,
// the heights under the camera and every renderer's vertices; without the mark 65535 is an
// ordinary height, as in every map before.
TEST_F(TerrainNodataTest, NodataLiesFlatAtTheLowestValidHeightOnlyWhereTheSceneMarksIt) {
    const float floor = LowestValidHeight();
    const float highestWord = static_cast<float>(kNodataSample) / kWordSamplesPerUnit;
    for (bool marks : {true, false}) {
        for (bool mesh : {true, false}) {
            SCOPED_TRACE(testing::Message() << (marks ? "marked" : "not marked") << ", "
                                            << (mesh ? "mesh" : "samples"));
            Load(marks, mesh);
            EXPECT_EQ(terrain.nodata.Any(), marks);
            float nodataHeight = marks ? floor : highestWord;
            for (int i = 0; i < terrain.patchesDown; ++i) {
                for (int j = 0; j < terrain.patchesAcross; ++j) {
                    for (int q = 0; q < 9; ++q) {
                        Vector3 v = terrain.PatchVertex(i, j, q);
                        int x = static_cast<int>(v.x);
                        int z = static_cast<int>(v.z);
                        EXPECT_EQ(terrain.nodata.At(x, z), marks && IsNodata(x, z));
                        float expected =
                            IsNodata(x, z)
                                ? nodataHeight
                                : static_cast<float>(HillsWithNodata(x, z)) / kWordSamplesPerUnit;
                        ASSERT_EQ(v.y, expected) << x << ", " << z;
                    }
                }
            }
            // Inside the outline's void and the pit, the ground under the camera is the floor.
            for (const auto& point : {std::array<float, 2>{60.5f, 50.25f}, {11.5f, 12.0f}}) {
                float height = 0.0f;
                ASSERT_TRUE(terrain.HeightAt(point[0], point[1], &height));
                EXPECT_EQ(height, nodataHeight);
            }
        }
    }
}

double GroundArea(const std::array<LodVertex, 3>& t) {
    return std::fabs((t[1].x - t[0].x) * (t[2].z - t[0].z) -
                     (t[2].x - t[0].x) * (t[1].z - t[0].z)) /
           2.0;
}

// What a frame of the lod renderer drew: the ground area of its triangles, and of those with no
// nodata corner.
struct DrawnGround {
    double area = 0.0;
    double areaWithoutNodata = 0.0;
};

DrawnGround GroundOf(const TerrainLod& lod) {
    DrawnGround ground;
    for (int at = 0; at + 3 <= lod.indexCount; at += 3) {
        std::array<LodVertex, 3> t = {lod.vertices[lod.indices[at]],
                                      lod.vertices[lod.indices[at + 1]],
                                      lod.vertices[lod.indices[at + 2]]};
        bool touches = false;
        for (const LodVertex& corner : t) {
            touches = touches || IsNodata(static_cast<int>(corner.x), static_cast<int>(corner.z));
        }
        ground.area += GroundArea(t);
        ground.areaWithoutNodata += touches ? 0.0 : GroundArea(t);
    }
    return ground;
}

// Hiding nodata, the lod renderer leaves out exactly the mesh's triangles that touch a nodata
// sample, at every pixel error: coarse triangles never reach over nodata, and all the valid
// ground is drawn. Without hiding it draws the whole mesh, nodata at the floor.
TEST_F(TerrainNodataTest, HiddenNodataLeavesOutTheTrianglesThatTouchIt) {
    Load(true, false);
    const LodView above{{32, 300, 32}, kSide, kSide, 45.0f, 0.0f};
    // Every mesh triangle, and the area of those that touch no nodata.
    ASSERT_TRUE(lod.Build(terrain));
    lod.Update(above, EverythingVisible());
    const DrawnGround mesh = GroundOf(lod);
    const int meshTriangles = lod.TriangleCount();
    ASSERT_EQ(mesh.area, kExtent * kExtent);
    ASSERT_LT(mesh.areaWithoutNodata, mesh.area);
    for (bool hides : {true, false}) {
        lod.hidesNodata = hides;
        ASSERT_TRUE(lod.Build(terrain));
        for (float pixelError : {0.0f, 1.0f, 8.0f}) {
            SCOPED_TRACE(testing::Message()
                         << (hides ? "hidden" : "grey") << ", " << pixelError << " px");
            LodView view = above;
            view.pixelError = pixelError;
            lod.Update(view, EverythingVisible());
            DrawnGround drawn = GroundOf(lod);
            // Coarser triangles than the mesh's where the error allows, over hills and floor.
            EXPECT_EQ(lod.TriangleCount() < meshTriangles, pixelError > 0.0f || hides);
            EXPECT_NEAR(drawn.area, hides ? mesh.areaWithoutNodata : mesh.area, 1e-6);
            EXPECT_EQ(drawn.areaWithoutNodata == drawn.area, hides);
        }
    }
}

// The picture from straight above, the map filling the middle of the window, rows from the
// bottom.
std::vector<std::uint8_t> PictureFromAbove(void (*draw)(void*), void* context) {
    glViewport(0, 0, kSide, kSide);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, kExtent, 0.0, kExtent, -1000.0, 1000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Looking down the y axis with north (z = 0) at the top and east (x) to the right, higher
    // ground nearer the eye.
    glTranslatef(0.0f, static_cast<float>(kExtent), 0.0f);
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw(context);
    std::vector<std::uint8_t> rgb(kSide * kSide * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSide, kSide, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    return rgb;
}

// Whether the pixel over map point (x, z) shows the cleared background.
bool ShowsBackground(const std::vector<std::uint8_t>& rgb, float x, float z) {
    int column = static_cast<int>(x / kExtent * kSide);
    int row = static_cast<int>((1.0f - z / kExtent) * kSide);
    const std::uint8_t* p = &rgb[(static_cast<std::size_t>(row) * kSide + column) * 3];
    return p[0] == 0 && p[1] == 0 && p[2] == 255;
}

// On a real context: hidden nodata shows the background through, grey nodata is ground; the
// designed renderer draws it grey either way, since it cannot leave triangles out.
TEST_F(TerrainNodataTest, HiddenNodataShowsTheBackgroundWhereGreyShowsGround) {
    Load(true, true);
    struct Case {
        const char* name;
        bool lodRenderer;
        bool hides;
        bool showsBackground;
    };
    const Case cases[] = {{"lod, hidden", true, true, true},
                          {"lod, grey", true, false, false},
                          {"designed", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lod.hidesNodata = c.hides;
        ASSERT_TRUE(lod.Build(terrain));
        lod.Update(LodView{{32, 300, 32}, kSide, kSide, 45.0f, 1.0f}, EverythingVisible());
        struct Drawn {
            Terrain* terrain;
            TerrainLod* lod;
            bool lodRenderer;
        } drawn{&terrain, &lod, c.lodRenderer};
        std::vector<std::uint8_t> picture = PictureFromAbove(
            [](void* context) {
                auto* d = static_cast<Drawn*>(context);
                if (d->lodRenderer) {
                    d->lod->Draw(false);
                } else {
                    d->terrain->Draw(EverythingVisible(), false);
                }
            },
            &drawn);
        // Deep in the outline's void and in the pit; valid ground is drawn in every case.
        EXPECT_EQ(ShowsBackground(picture, 58.0f, 50.0f), c.showsBackground);
        EXPECT_EQ(ShowsBackground(picture, 12.0f, 12.0f), c.showsBackground);
        EXPECT_FALSE(ShowsBackground(picture, 20.0f, 30.0f));
        EXPECT_FALSE(ShowsBackground(picture, 4.0f, 4.0f));
    }
}

} // namespace
