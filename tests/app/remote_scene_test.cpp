#include "app/remote_scene.h"

#include "app/scene_file.h"
#include "terrain/tile_source.h"
#include "tests/support/app_globals.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/environment_variable.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_server.h"
#include "tests/tools/import/import_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

struct RemoteSceneCase {
    const char* name;
    std::string text;    // the scene file on the server
    const char* refused; // the reason, or null for a scene read
};

// A scene file on a web server is read as one on disk, its items resolved beside it on its
// server; one that names a file of this computer, is over 1 MB or is not there is refused with
// the reason.
TEST(RemoteSceneTest, ASceneOnAServerNamesFilesOnTheWebOnly) {
    const std::string beside = "the server's folder";
    const RemoteSceneCase cases[] = {
        {"items beside it", "map.tif 1024 512 2 tiles/map-colours.tif\nsky on\n", nullptr},
        {"a heightmap of this computer", "/home/user/map.tif 1024 512 2 map-colours.tif\n",
         "its heightmap item names \"/home/user/map.tif\", not a file beside it on its server; a "
         "scene on a web server names its files by paths relative to it or by http:// or "
         "https:// URLs"},
        {"a texture of this computer", "map.tif 1024 512 2 C:\\maps\\colours.tif\n",
         "its texture item names \"C:\\\\maps\\\\colours.tif\", not a file beside it"},
        {"a file name too long", std::string(300, 'a') + ".tif 1024 512 2 c.tif\n",
         "names a file longer than 254 characters"},
        {"over a megabyte", "map.tif 1024 512 2 c.tif\n" + std::string(1 << 20, '\n'),
         "holds 1048601 bytes; a scene file holds at most 1048576 (1 MB)"},
    };
    TempFolder served, cache;
    EnvironmentVariable cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
    std::filesystem::create_directory(served.File("scenes"));
    WebServer server(served.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();
    for (const RemoteSceneCase& scene : cases) {
        SCOPED_TRACE(scene.name);
        ResetAppGlobals();
        served.Write("scenes/map.scene", scene.text);
        SceneDescription read;
        std::string why;
        bool opened = ReadRemoteScene(server.Url("/scenes/map.scene").c_str(), &read, &why);
        StopRunWebFiles();
        if (scene.refused != nullptr) {
            EXPECT_FALSE(opened);
            EXPECT_EQ(why.find(scene.refused), 0u) << why;
            continue;
        }
        ASSERT_TRUE(opened) << why;
        EXPECT_EQ(server.Url("/scenes/map.tif"), read.heightmapFile);
        EXPECT_EQ(server.Url("/scenes/tiles/map-colours.tif"), read.textureFile);
        EXPECT_EQ(1024, read.width);
        EXPECT_EQ(512, read.height);
        EXPECT_EQ(std::optional<bool>(true), read.settings.sky);
    }
    SceneDescription missing;
    std::string why;
    EXPECT_FALSE(ReadRemoteScene(server.Url("/scenes/none.scene").c_str(), &missing, &why));
    EXPECT_EQ("the server has no such file (404)", why);
    StopRunWebFiles();
}

// A remote scene's warnings name it by its URL without the user name and password it carries.
TEST(RemoteSceneTest, WarningsNameTheSceneWithoutCredentials) {
    TempFolder served, cache;
    EnvironmentVariable cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
    served.Write("map.scene", "map.tif 1024 512 2 map-colours.tif\nsky maybe\n");
    WebServer server(served.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();
    ResetAppGlobals();
    std::string url = server.Url("/map.scene");
    std::string withCredentials = "http://user:secret@" + url.substr(std::string("http://").size());
    CapturedDiagnostics diagnostics;
    SceneDescription read;
    std::string why;
    ASSERT_TRUE(ReadRemoteScene(withCredentials.c_str(), &read, &why)) << why;
    StopRunWebFiles();
    EXPECT_EQ("veltra: " + url +
                  " line 2: bad value for sky (on or off expected), the setting is kept\n",
              diagnostics.Text());
    EXPECT_EQ("http://user:secret@127.0.0.1:" + std::to_string(server.Port()) + "/map.tif",
              read.heightmapFile);
}

// The folder that veltra-import --output writes for a tiled scene is served as it is: its scene
// names its files beside it, so that the scene's URL on any static server opens them, in the
// tiled scene's profile and of the scene's size.
TEST(RemoteSceneTest, AnImportedTiledSceneFolderIsServedAsItIs) {
    TempFolder inputs, output, cache;
    EnvironmentVariable cacheHome("XDG_CACHE_HOME", cache.Path().c_str());
    std::string input = inputs.File("valley.tif");
    ASSERT_TRUE(WriteRaster(input, "GTiff", ProjectedModel(600, 300, 30.0, [](int x, int z) {
                                return 100.0 + 40.0 * std::sin(x / 50.0) + z / 10.0;
                            })));
    ToolRun run = RunImportTool({input, "--tiled", "--output", output.Path()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    WebServer server(output.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();
    ResetAppGlobals();
    SceneDescription scene;
    std::string why;
    ASSERT_TRUE(ReadRemoteScene(server.Url("/valley.scene").c_str(), &scene, &why)) << why;
    EXPECT_EQ(server.Url("/valley.tif"), scene.heightmapFile);
    EXPECT_EQ(server.Url("/valley-colours.tif"), scene.textureFile);
    RemoteTileFile heights{RangeReader(), scene.heightmapFile};
    RemoteTileFile colours{RangeReader(), scene.textureFile};
    ASSERT_TRUE(OpenRunWebFile(scene.heightmapFile, &heights.reader, &why)) << why;
    ASSERT_TRUE(OpenRunWebFile(scene.textureFile, &colours.reader, &why)) << why;
    TileSource source;
    ASSERT_TRUE(OpenRemoteTileSource(heights, colours, &source, &why)) << why;
    EXPECT_EQ(scene.width, source.shape.width);
    EXPECT_EQ(scene.height, source.shape.height);
    EXPECT_TRUE(source.hasColours);
    CloseTileSource(&source);
    StopRunWebFiles();
}

} // namespace
