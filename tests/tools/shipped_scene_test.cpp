#include "app/scene_file.h"
#include "terrain/terrain.h"
#include "tests/terrain/terrain_load.h"
#include "tests/tools/shipped_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string FileHead(const std::string& path, std::size_t bytes) {
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(bytes));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}

class ShippedSceneTest : public testing::TestWithParam<ShippedScene> {};

TEST_P(ShippedSceneTest, HeightmapLoadsIntoTheFullPatchGridWithRealRelief) {
    const ShippedScene& scene = GetParam();
    Terrain terrain;
    ASSERT_TRUE(LoadHeightmap(&terrain, DataFile(scene.heightmap).c_str(), scene.size, scene.size,
                              scene.step));
    EXPECT_EQ(terrain.vertexCount / 9, scene.patchesAcross * scene.patchesAcross);
    EXPECT_EQ(terrain.patchesAcross, scene.patchesAcross);
    EXPECT_EQ(terrain.patchesDown, scene.patchesAcross);
    auto [lowest, highest] =
        std::minmax_element(terrain.vertices.begin(), terrain.vertices.end(),
                            [](const Vector3& a, const Vector3& b) { return a.y < b.y; });
    ASSERT_NE(lowest, terrain.vertices.end());
    EXPECT_GE(highest->y - lowest->y, scene.minimumRelief);
}

// The viewer maps the texture through its own texture-coordinate rule, so the texture must be
// an uncompressed true-colour TGA of the map's size that its reader takes, stored bottom-up.
TEST_P(ShippedSceneTest, TextureIsAnUncompressedBottomUpImageOfTheMapSize) {
    const ShippedScene& scene = GetParam();
    TgaPicture picture(DataFile(scene.texture));
    ASSERT_NE(picture.pixels, nullptr);
    EXPECT_EQ(picture.width, scene.size);
    EXPECT_EQ(picture.height, scene.size);
    EXPECT_EQ(picture.channels, 3);
    std::string header = FileHead(DataFile(scene.texture), 18);
    ASSERT_EQ(header.size(), 18u);
    EXPECT_EQ(header[0], 0) << "no image ID";
    EXPECT_EQ(header[1], 0) << "no colour map";
    EXPECT_EQ(header[2], 2) << "uncompressed true colour";
    EXPECT_EQ(header[16], 24) << "bits per pixel";
    EXPECT_EQ(header[17] & 0x30, 0) << "origin bottom-left";
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShippedSceneTest, testing::Values(kDefaultScene, kValleyScene),
                         [](const testing::TestParamInfo<ShippedScene>& info) {
                             std::string name = info.param.heightmap;
                             return name.substr(0, name.find('.'));
                         });

// The start-up camera at (0, 255, 120) looks down at the origin and sees the mesh's corner,
// about x 0 to 160 and z 0 to 120: that ground must have relief, and the ground round the
// camera must stay well below it.
TEST(DefaultScene, StartViewLooksAtReliefFromWellAboveTheGround) {
    Terrain terrain;
    ASSERT_TRUE(LoadHeightmap(&terrain, DataFile(kDefaultScene.heightmap).c_str(), 1024, 1024, 16));
    float lowestInView = 255.0f;
    float highestInView = 0.0f;
    float highestNearCamera = 0.0f;
    for (const Vector3& vertex : terrain.vertices) {
        if (vertex.x <= 160.0f && vertex.z <= 120.0f) {
            lowestInView = std::min(lowestInView, vertex.y);
            highestInView = std::max(highestInView, vertex.y);
        }
        if (std::hypot(vertex.x, vertex.z - 120.0f) <= 100.0f) {
            highestNearCamera = std::max(highestNearCamera, vertex.y);
        }
    }
    EXPECT_GE(highestInView - lowestInView, 60.0f);
    EXPECT_LT(highestNearCamera, 200.0f);
}

TEST(ShippedTextFiles, OptionsAskFor800By600WindowedWithTheWholeMeshInView) {
    std::FILE* file = std::fopen(DataFile("options.txt").c_str(), "r");
    ASSERT_NE(file, nullptr);
    int width = 0, height = 0, depth = 0, bits = 0, fullScreen = -1;
    int read = std::fscanf(file, "%d %d %d %d %d", &width, &height, &depth, &bits, &fullScreen);
    std::fclose(file);
    ASSERT_EQ(read, 5);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(fullScreen, 0);
    // From the start position the far corner of the mesh, (496, 0, 496), is about 670 away.
    EXPECT_EQ(depth, 1000);
}

TEST(ShippedTextFiles, ValleySceneNamesTheValleyMapItsSizeStepAndTexture) {
    std::FILE* file = std::fopen(DataFile("valley.scene").c_str(), "r");
    ASSERT_NE(file, nullptr);
    SceneDescription scene;
    int read = ReadSceneFile(file, "valley.scene", &scene, nullptr);
    std::fclose(file);
    ASSERT_EQ(read, 5);
    EXPECT_EQ(scene.heightmapFile, kValleyScene.heightmap);
    EXPECT_EQ(scene.width, kValleyScene.size);
    EXPECT_EQ(scene.height, kValleyScene.size);
    EXPECT_EQ(scene.step, kValleyScene.step);
    EXPECT_EQ(scene.textureFile, kValleyScene.texture);
    // The shipped scene is a designed one: it gives no setting of its own.
    EXPECT_EQ(FormatSceneFile(scene).find('\n'), FormatSceneFile(scene).size() - 1);
}

} // namespace
