/*
 * Checks how a terrain maps a texture over its mesh, both when the coordinates are stored in a
 * table and when they are computed on demand. The tests load a height map, apply a texture, then
 * read coordinates back through GetTexCoord or from the triangles and pixels that Draw produces.
 * GetTexCoord leaves its output alone until ApplyTexture has been called, so that call comes first
 * wherever real coordinates are expected. The coordinate tests name an absent image, since the
 * mapping depends on the patch counts and not on the picture; the drawing tests write a real image
 * and need a GL context.
 */
#include "terrain/terrain.h"

#include "platform/gl.h"
#include "tests/support/headless_gl.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/heightmap_fixture.h"
#include "tests/terrain/plan_view_feedback.h"
#include "tests/terrain/texture_fixture.h"
#include "view/frustum.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr float kTolerance = 1e-6f;

// The default 1024 x 1024 map at step 16: 31 x 31 patches.
class TerrainTextureTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadTestMap(&terrain, folder, 1024, 1024, 16, RoughSample));
    }

    // The image is deliberately absent: ApplyTexture still returns true and sets up the
    // coordinates, so these tests need no GL context.
    void Apply(bool buildTable) {
        ASSERT_TRUE(terrain.ApplyTexture(folder.File("absent.tga").c_str(), terrain.patchesAcross,
                                         terrain.patchesDown, buildTable));
    }

    // The -7 start values lie outside the 0 to 1 range of real coordinates, so a call that writes
    // nothing can be told from one that writes a coordinate.
    TexCoord CoordOf(int vertex) const {
        TexCoord coord{-7.0f, -7.0f};
        terrain.GetTexCoord(&coord, vertex);
        return coord;
    }

    TempFolder folder;
    Terrain terrain;
};

TEST_F(TerrainTextureTest, KnownVerticesWithAndWithoutTable) {
    struct Expected {
        int vertex;
        float u;
        float v;
    };
    // Vertices are numbered nine to a patch, as a 3 x 3 grid, with patches running row by row. For
    // 608: 608 = 9 x 67 + 5 and 67 = 2 x 31 + 5, so it is corner 5 (middle row, right column) of
    // the patch in row 2, column 5. That gives u = (5 + 1) / 31 and v = 1 - (2 + 0.5) / 31.
    // Vertices 278 and 279 are neighbours in number but sit at opposite edges of the map.
    const std::vector<Expected> expected = {
        {0, 0.0f, 1.0f},         {4, 1.0f / 62, 61.0f / 62}, {608, 6.0f / 31, 1.0f - 2.5f / 31},
        {278, 1.0f, 30.0f / 31}, {279, 0.0f, 30.0f / 31},    {961 * 9 - 1, 1.0f, 0.0f},
    };
    // Both passes use the same terrain, table first, so the second also proves that applying
    // without a table turns off the one left by the first.
    for (bool buildTable : {true, false}) {
        SCOPED_TRACE(buildTable ? "with the table" : "computed");
        Apply(buildTable);
        EXPECT_EQ(terrain.hasTexCoordTable, buildTable);
        if (buildTable) {
            EXPECT_EQ(terrain.texCoords.size(), 961u * 9);
        }
        for (const Expected& e : expected) {
            SCOPED_TRACE(e.vertex);
            TexCoord coord = CoordOf(e.vertex);
            EXPECT_NEAR(coord.u, e.u, kTolerance);
            EXPECT_NEAR(coord.v, e.v, kTolerance);
        }
    }
}

// The texture is stretched once over the mesh: with an even step, u = x / (across x step) and
// v = 1 - z / (down x step) at every vertex, and the table agrees with the computed values.
TEST(TerrainTextureRuleTest, EveryVertexFollowsItsPositionAndTableMatchesComputation) {
    struct MapCase {
        int width;
        int height;
        int step;
    };
    // The two oblong maps, one wider and one deeper, would expose a mix-up of across and down that
    // the square map hides.
    for (const MapCase& map : std::vector<MapCase>{{1024, 1024, 16}, {600, 300, 8}, {96, 400, 4}}) {
        SCOPED_TRACE(testing::Message() << map.width << " x " << map.height);
        TempFolder folder;
        Terrain terrain;
        ASSERT_TRUE(LoadTestMap(&terrain, folder, map.width, map.height, map.step, RoughSample));
        float extentX = static_cast<float>(terrain.patchesAcross * map.step);
        float extentZ = static_cast<float>(terrain.patchesDown * map.step);
        std::string absent = folder.File("absent.tga");
        terrain.ApplyTexture(absent.c_str(), terrain.patchesAcross, terrain.patchesDown, true);
        // The table's answers are copied out here because the second ApplyTexture below switches
        // this same terrain to computed coordinates.
        std::vector<TexCoord> table(terrain.vertexCount);
        for (int v = 0; v < terrain.vertexCount; ++v) {
            terrain.GetTexCoord(&table[v], v);
            const Vector3& vertex = terrain.vertices[v];
            ASSERT_NEAR(table[v].u, vertex.x / extentX, kTolerance) << "vertex " << v;
            ASSERT_NEAR(table[v].v, 1.0f - vertex.z / extentZ, kTolerance) << "vertex " << v;
        }
        terrain.ApplyTexture(absent.c_str(), terrain.patchesAcross, terrain.patchesDown, false);
        for (int v = 0; v < terrain.vertexCount; ++v) {
            TexCoord computed{-7.0f, -7.0f};
            terrain.GetTexCoord(&computed, v);
            ASSERT_NEAR(computed.u, table[v].u, kTolerance) << "vertex " << v;
            ASSERT_NEAR(computed.v, table[v].v, kTolerance) << "vertex " << v;
        }
    }
}

TEST_F(TerrainTextureTest, NothingIsWrittenWhileUntexturedOrOutsideTheMesh) {
    // Runs before any Apply, so even valid vertex numbers must leave the start values in place.
    for (int vertex : {0, 608}) {
        TexCoord coord = CoordOf(vertex);
        EXPECT_EQ(coord.u, -7.0f);
        EXPECT_EQ(coord.v, -7.0f);
    }
    for (bool buildTable : {true, false}) {
        Apply(buildTable);
        // The nearest numbers outside the mesh on either side; the last valid one is vertexCount -
        // 1.
        for (int vertex : {-1, terrain.vertexCount}) {
            TexCoord coord = CoordOf(vertex);
            EXPECT_EQ(coord.u, -7.0f);
            EXPECT_EQ(coord.v, -7.0f);
        }
    }
}

TEST_F(TerrainTextureTest, MissingTextureStillSwitchesToTexturedDrawing) {
    Apply(true);
    EXPECT_TRUE(terrain.textured);
    // -1 means no texture was loaded; the textured flag is set independently of it.
    EXPECT_EQ(terrain.textureName, -1);
    EXPECT_EQ(terrain.patchesAcross, 31);
    EXPECT_EQ(terrain.patchesDown, 31);
}

TEST(TerrainTextureNoMeshTest, TexturesATerrainWithoutMesh) {
    TempFolder folder;
    Terrain terrain;
    // A map this small for its step yields no patches, so there is no tree and no table even
    // though one is requested.
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 47, 50, 16, RoughSample));
    EXPECT_TRUE(terrain.ApplyTexture(folder.File("absent.bmp").c_str(), terrain.patchesAcross,
                                     terrain.patchesDown, true));
    EXPECT_TRUE(terrain.textured);
    EXPECT_TRUE(terrain.texCoords.empty());
    EXPECT_EQ(terrain.root, nullptr);
}

// The texture coordinate of each vertex must reach OpenGL before the vertex itself, so that
// the vertex carries its own coordinate and not the previous one.
TEST(TerrainTexturedDrawTest, EveryVertexCarriesItsOwnCoordinate) {
    HeadlessGL gl(800, 600);
    TempFolder folder;
    std::string image = WriteSolidTga(folder, "red.tga", 255, 0, 0);
    for (bool buildTable : {true, false}) {
        SCOPED_TRACE(buildTable ? "with the table" : "computed");
        Terrain terrain;
        ASSERT_TRUE(LoadTestMap(&terrain, folder, 256, 128, 4, RoughSample));
        ASSERT_TRUE(terrain.ApplyTexture(image.c_str(), terrain.patchesAcross, terrain.patchesDown,
                                         buildTable));
        ASSERT_NE(terrain.textureName, -1);
        // Known current values, exact in binary so that they can be compared for equality. The
        // coordinate also matches no vertex: u = 0.125 would be x = 15.5, while vertices stand 2
        // units apart, so a vertex sent without its own coordinate fails the check.
        glColor4f(0.5f, 0.25f, 1.0f, 1.0f);
        glTexCoord2f(0.125f, 0.375f);
        std::vector<CapturedVertex> stream =
            CaptureTriangles([&] { terrain.Draw(EverythingVisible(), true); }, 200000);
        ASSERT_FALSE(stream.empty());
        // 31 x 15 patches of 4 units.
        for (const CapturedVertex& vertex : stream) {
            ASSERT_NEAR(vertex.u, vertex.x / (31 * 4), 1e-5f);
            ASSERT_NEAR(vertex.v, 1.0f - vertex.z / (15 * 4), 1e-5f);
            // The colour is left alone: it tints the texture.
            ASSERT_EQ(vertex.green, 0.25f);
        }
        // Draw must put back the current texture coordinate it found, although it sends one for
        // each vertex.
        GLfloat coord[4];
        glGetFloatv(GL_CURRENT_TEXTURE_COORDS, coord);
        EXPECT_EQ(coord[0], 0.125f);
        EXPECT_EQ(coord[1], 0.375f);
    }
}

TEST(TerrainTexturedDrawTest, TerrainShowsItsTexture) {
    HeadlessGL gl(800, 600);
    TempFolder folder;
    Terrain terrain;
    ASSERT_TRUE(LoadTestMap(&terrain, folder, 256, 256, 4, RoughSample));
    terrain.ApplyTexture(WriteSolidTga(folder, "blue.tga", 0, 0, 255).c_str(),
                         terrain.patchesAcross, terrain.patchesDown, true);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // White leaves the texture's own colour unchanged when the two are multiplied.
    glColor3f(1, 1, 1);
    LoadPlanView();
    terrain.Draw(EverythingVisible(), true);
    using Rgb = std::array<std::uint8_t, 3>;
    // The mesh spans 31 x 4 = 124 units each way, so (60, 60) falls on it and must be blue, while
    // x = 300 lies beyond its edge and keeps the clear colour.
    EXPECT_EQ(gl.Pixel(PlanViewPixelX(60), PlanViewPixelY(60)), (Rgb{0, 0, 255}));
    EXPECT_EQ(gl.Pixel(PlanViewPixelX(300), PlanViewPixelY(60)), (Rgb{0, 0, 0}));
}

} // namespace
