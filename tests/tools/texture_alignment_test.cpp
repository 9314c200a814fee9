#include "terrain/terrain.h"
#include "tests/support/headless_gl.h"
#include "tests/terrain/terrain_load.h"
#include "tests/tools/shipped_data.h"
#include "tools/landscape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

bool IsWater(const unsigned char* rgb) {
    return rgb[2] > rgb[0] + 40;
}

// Snow, in sun or in shade: light, and a little blue where rock is a little red.
bool IsSnow(const unsigned char* rgb) {
    return std::min({rgb[0], rgb[1], rgb[2]}) >= 90 && rgb[2] >= rgb[0] && rgb[2] < rgb[0] + 40;
}

std::string Describe(const unsigned char* rgb) {
    return "(" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " +
           std::to_string(rgb[2]) + ")";
}

// A shipped scene loaded and textured the way the viewer does it, with each mesh vertex's
// texel looked up through the terrain's own texture coordinates.
class TexturedScene {
public:
    explicit TexturedScene(const ShippedScene& scene)
        : gl(64, 64), picture(DataFile(scene.texture)) {
        loaded = LoadHeightmap(&terrain, DataFile(scene.heightmap).c_str(), scene.size, scene.size,
                               scene.step) &&
                 picture.pixels != nullptr;
        terrain.ApplyTexture(DataFile(scene.texture).c_str(), terrain.patchesAcross,
                             terrain.patchesDown, true);
    }

    bool Loaded() const { return loaded && terrain.textureName != -1; }
    int VertexCount() const { return terrain.vertexCount; }
    float Height(int vertex) const { return terrain.vertices[vertex].y; }

    // The texture's first stored row is v = 0, so v picks the stored row directly.
    const unsigned char* Texel(int vertex) const {
        TexCoord coord{-1.0f, -1.0f};
        terrain.GetTexCoord(&coord, vertex);
        int column = std::clamp(static_cast<int>(coord.u * picture.width), 0, picture.width - 1);
        int row = std::clamp(static_cast<int>(coord.v * picture.height), 0, picture.height - 1);
        return picture.Pixel(column, row);
    }

private:
    HeadlessGL gl;
    Terrain terrain;
    TgaPicture picture;
    bool loaded = false;
};

class TextureAlignmentTest : public testing::TestWithParam<ShippedScene> {};

// A texel centre lies within a quarter sample of its vertex, so two height units either side
// of the water level are enough to keep clear of the shore line.
TEST_P(TextureAlignmentTest, WaterAndDryLandFallOnTheHeightsTheyWerePaintedFrom) {
    TexturedScene scene(GetParam());
    ASSERT_TRUE(scene.Loaded());
    int underwater = 0;
    int dry = 0;
    int misplaced = 0;
    std::string firstMisplaced;
    for (int vertex = 0; vertex < scene.VertexCount(); ++vertex) {
        float height = scene.Height(vertex);
        bool wet = height <= kWaterLevel - 2;
        if (!wet && height < kWaterLevel + 2) {
            continue;
        }
        (wet ? underwater : dry) += 1;
        const unsigned char* texel = scene.Texel(vertex);
        if (IsWater(texel) != wet && misplaced++ == 0) {
            firstMisplaced = "vertex " + std::to_string(vertex) + " at height " +
                             std::to_string(height) + " shows " + Describe(texel);
        }
    }
    EXPECT_GT(underwater, 0);
    EXPECT_GT(dry, 0);
    EXPECT_EQ(misplaced, 0) << firstMisplaced;
}

INSTANTIATE_TEST_SUITE_P(Scenes, TextureAlignmentTest, testing::Values(kDefaultScene, kValleyScene),
                         [](const testing::TestParamInfo<ShippedScene>& info) {
                             std::string name = info.param.heightmap;
                             return name.substr(0, name.find('.'));
                         });

// A summit: a patch centre above the snow line that no other vertex of its patch overtops.
bool IsSummit(const TexturedScene& scene, int patch) {
    int centre = 9 * patch + 4;
    for (int q = 0; q < 9; ++q) {
        if (scene.Height(9 * patch + q) > scene.Height(centre)) {
            return false;
        }
    }
    return scene.Height(centre) >= 225;
}

TEST(DefaultSceneTexture, SummitsAreSnowAndTheLowestPointIsWater) {
    TexturedScene scene(kDefaultScene);
    ASSERT_TRUE(scene.Loaded());
    int lowest = 0;
    for (int vertex = 0; vertex < scene.VertexCount(); ++vertex) {
        lowest = scene.Height(vertex) < scene.Height(lowest) ? vertex : lowest;
    }
    EXPECT_TRUE(IsWater(scene.Texel(lowest))) << Describe(scene.Texel(lowest));
    int summits = 0;
    for (int patch = 0; patch < scene.VertexCount() / 9; ++patch) {
        if (IsSummit(scene, patch)) {
            ++summits;
            const unsigned char* texel = scene.Texel(9 * patch + 4);
            EXPECT_TRUE(IsSnow(texel)) << "patch " << patch << " shows " << Describe(texel);
        }
    }
    EXPECT_GT(summits, 0);
}

} // namespace
