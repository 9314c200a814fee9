#include "tests/e2e/tiled_scene_folder.h"
#include "tests/e2e/viewer_session.h"
#include "tests/support/environment_variable.h"
#include "tests/support/fault_proxy_process.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The title of the viewer's window on the scene at `shown` (a URL without credentials).
std::string TitleFor(const std::string& shown) {
    return shown + " - Veltra v0.1";
}

// The viewer on `scene` (a URL, or a scene file of `folder`), in a working folder of its own
// that holds only `folder`'s files (none of the served scene's when it is empty).
ViewerLaunch LaunchOn(const std::string& scene, const std::string& folder,
                      const std::string& title) {
    ViewerLaunch launch;
    launch.arguments = {scene};
    launch.sceneFolder = folder;
    launch.title = title;
    return launch;
}

// The settled picture of the tiled scene read from disk: the reference the web's pictures are
// held to.
std::optional<Screenshot> PictureFromDisk(const TiledSceneFolder& scenes) {
    std::optional<Screenshot> single;
    {
        ViewerSession viewer(LaunchOn("single.scene", scenes.Path(), ""), true);
        if (!viewer.Window()) {
            return std::nullopt;
        }
        single = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
    }
    if (!single) {
        return std::nullopt;
    }
    ViewerSession viewer(LaunchOn("tiled.scene", scenes.Path(), ""), true);
    if (!viewer.Window()) {
        return std::nullopt;
    }
    return StillPictureWhen(
        *viewer.Window(),
        [&](const Screenshot& shot) { return DifferingShare(*single, shot) < 0.001; },
        kPictureTimeoutMs);
}

// A viewer's picture once it holds still as `reference` (all tiles come), or nothing when it
// does not within the patience.
std::optional<Screenshot> PictureAs(const ViewerSession& viewer, const Screenshot& reference) {
    return StillPictureWhen(
        *viewer.Window(),
        [&](const Screenshot& shot) { return DifferingShare(reference, shot) < 0.001; },
        kPictureTimeoutMs);
}

class ViewerWebScene : public ::testing::Test {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        reference = PictureFromDisk(scenes);
        ASSERT_TRUE(reference);
        ASSERT_EQ(BackgroundPixels(*reference), 0);
    }

    TiledSceneFolder scenes;
    TempFolder empty;
    // Each test's disk cache of its own.
    TempFolder cache;
    EnvironmentVariable cacheHome{"XDG_CACHE_HOME", cache.Path().c_str()};
    std::optional<Screenshot> reference;
};

// The lines of standard error, each without its line end.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0, end = 0; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end;
        lines.push_back(text.substr(at, end - at));
    }
    return lines;
}

// The scene read from nginx by its URL draws the picture read from disk, with the URL (without
// its credentials) in the title and nothing on standard error; a scene file on disk naming the
// files by URLs draws it too; a second visit asks the server only whether the files changed;
// with the server stopped, a visit draws the same picture
// from the disk cache, naming the server's absence in one line for the run, however many files
// and reads the cache does not hold meet it.
TEST_F(ViewerWebScene, DrawsThePictureFromDiskThenFromTheCacheWithTheServerStopped) {
    auto server = std::make_unique<WebServer>(scenes.Path());
    ASSERT_TRUE(server->Running()) << server->Failure();
    std::string url = server->Url("/tiled.scene");
    std::string withCredentials = "http://user:secret@" + url.substr(std::string("http://").size());
    // The requests nginx has answered once no more come for a second: the viewer has every
    // tile its view asks for.
    auto settledRequests = [&] {
        std::size_t answered = 0;
        WaitFor(
            [&] {
                std::size_t now = server->Requests().size();
                bool settled = now == answered && now >= 3;
                answered = now;
                return settled;
            },
            30000, 1000);
        return answered;
    };
    {
        ViewerSession viewer(LaunchOn(withCredentials, empty.Path(), TitleFor(url)), true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        EXPECT_TRUE(PictureAs(viewer, *reference)) << viewer.ErrorOutput();
        EXPECT_EQ(viewer.ErrorOutput(), "");
        // The picture may match before the last fine tiles come; the first visit ends once they
        // have, so that the cache holds the whole view.
        settledRequests();
    }
    // A second visit of the same view asks nginx only whether the three files changed.
    std::size_t firstVisit = settledRequests();
    {
        ViewerSession viewer(LaunchOn(withCredentials, empty.Path(), TitleFor(url)), true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        EXPECT_TRUE(PictureAs(viewer, *reference)) << viewer.ErrorOutput();
        EXPECT_EQ(viewer.ErrorOutput(), "");
    }
    std::vector<ServedRequest> requests = server->WaitForRequests(firstVisit + 3);
    std::string listed;
    for (const ServedRequest& request : requests) {
        listed += request.requestLine + " " + request.range + " " + std::to_string(request.status) +
                  " " + std::to_string(request.connection) + "\n";
    }
    ASSERT_EQ(requests.size(), firstVisit + 3) << listed;
    for (std::size_t at = firstVisit; at < requests.size(); ++at) {
        EXPECT_EQ(requests[at].status, 304)
            << requests[at].requestLine << " " << requests[at].range;
    }
    {
        TempFolder local;
        local.Write("web.scene", server->Url("/heights.tif") + " 1024 1024 2 " +
                                     server->Url("/colours.tif") +
                                     "\nrenderer lod\nstart-position 420 400 740\n"
                                     "start-target 520 100 480\n");
        ViewerSession viewer(LaunchOn("web.scene", local.Path(), ""), true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        EXPECT_TRUE(PictureAs(viewer, *reference)) << viewer.ErrorOutput();
        EXPECT_EQ(viewer.ErrorOutput(), "");
    }
    server.reset();
    ViewerSession viewer(LaunchOn(withCredentials, empty.Path(), TitleFor(url)), true);
    ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
    EXPECT_TRUE(PictureAs(viewer, *reference)) << viewer.ErrorOutput();
    EXPECT_EQ(viewer.ErrorOutput(), "veltra: web file \"" + url +
                                        "\": the server could not be reached; reading what the "
                                        "cache holds\n");
}

struct FaultCase {
    const char* name;
    std::vector<std::string> faults;
    // Whether every tile comes (the retries win), else some are drawn from their parents.
    bool wholePicture;
    // The one line on standard error, after "veltra: "; empty for none.
    const char* said;
};

// Faults between the viewer and nginx, each in a run of its own: the terrain is drawn, its
// faulty tiles from their parents, well within the patience, with one line on standard error
// for the problem however many tiles it hits. The heights' level-0 tiles lie past the first
// 100000 bytes of the file, and only their ranges start "bytes=1".
TEST_F(ViewerWebScene, FaultsOfTheServerAreNamedOnceAndTheTerrainIsDrawn) {
    WebServer server(scenes.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();
    const FaultCase cases[] = {
        {"404 on some tiles",
         {"status=404,match=bytes=1"},
         false,
         "web file \"%s/heights.tif\": the server has no such file (404)"},
        {"reset mid-body",
         {"reset=1000,match=bytes=1,times=2"},
         true,
         "web file \"%s/heights.tif\": the connection to the server was broken"},
        {"short body",
         {"short=1000,match=bytes=1,times=2"},
         true,
         "web file \"%s/heights.tif\": the server sent less than it said it would"},
        {"a slow server", {"delay=50"}, true, ""},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.name);
        TempFolder caseCache;
        EnvironmentVariable caseCacheHome("XDG_CACHE_HOME", caseCache.Path().c_str());
        FaultProxy proxy(server.Port(), fault.faults);
        ASSERT_TRUE(proxy.Running()) << proxy.Failure();
        std::string url = proxy.Url("/tiled.scene");
        auto start = Clock::now();
        ViewerSession viewer(LaunchOn(url, empty.Path(), TitleFor(url)), true);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        if (fault.wholePicture) {
            EXPECT_TRUE(PictureAs(viewer, *reference)) << viewer.ErrorOutput();
        } else {
            std::optional<Screenshot> shot = SettledPicture(*viewer.Window(), kPictureTimeoutMs);
            ASSERT_TRUE(shot);
            EXPECT_EQ(BackgroundPixels(*shot), 0);
        }
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(15));
        std::string said = fault.said;
        std::size_t mark = said.find("%s");
        if (mark != std::string::npos) {
            said.replace(mark, 2, url.substr(0, url.rfind('/')));
        }
        EXPECT_EQ(viewer.ErrorOutput(), said.empty() ? said : "veltra: " + said + "\n");
        EXPECT_GT(proxy.Stats().faulted, 0u);
    }
}

struct RefusalCase {
    const char* name;
    bool https;
    std::vector<std::string> faults; // through the proxy; none: straight to nginx
    bool caFile;                     // tls-ca-file names the test's CA
    // The refusal on standard error after the scene file's URL; null: the scene is drawn.
    const char* refused;
};

// What the server and the settings decide before the terrain: a server that answers a range
// request with the whole file is refused with that reason, and HTTPS is verified against the
// system's store unless tls-ca-file names a CA file, with which the test's own server is drawn.
// A refusal shows the scene file's box and its one line on standard error, the web file naming
// nothing of its own (a server that answers 503 at every try among them).
TEST_F(ViewerWebScene, RangesAndCertificatesAreCheckedBeforeTheScene) {
    const RefusalCase cases[] = {
        {"no byte ranges", false, {"norange"}, false, ": the server does not serve byte ranges"},
        {"a server that answers 503",
         false,
         {"status=503"},
         false,
         ": the server answered 503 (the server is busy or down)"},
        {"HTTPS with the test's CA file", true, {}, true, nullptr},
        {"HTTPS against the system's store",
         true,
         {},
         false,
         ": the server's certificate could not be verified"},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.name);
        TempFolder caseCache;
        EnvironmentVariable caseCacheHome("XDG_CACHE_HOME", caseCache.Path().c_str());
        WebServerOptions options;
        options.https = refusal.https;
        WebServer server(scenes.Path(), options);
        ASSERT_TRUE(server.Running()) << server.Failure();
        std::unique_ptr<FaultProxy> proxy;
        std::string url = server.Url("/tiled.scene");
        if (!refusal.faults.empty()) {
            proxy = std::make_unique<FaultProxy>(server.Port(), refusal.faults);
            ASSERT_TRUE(proxy->Running()) << proxy->Failure();
            url = proxy->Url("/tiled.scene");
        }
        std::string settings = std::string(ViewerSession::kOptions) +
                               (refusal.caFile ? "\ntls-ca-file " + server.CaFile() + "\n" : "\n");
        ViewerSession viewer(LaunchOn(url, empty.Path(), TitleFor(url)), true, settings);
        ASSERT_TRUE(viewer.Window()) << viewer.ErrorOutput();
        if (refusal.refused == nullptr) {
            EXPECT_TRUE(PictureAs(viewer, *reference)) << viewer.ErrorOutput();
            EXPECT_EQ(viewer.ErrorOutput(), "");
            continue;
        }
        std::optional<XWindow> box = FindWindow("Error", kPictureTimeoutMs);
        ASSERT_TRUE(box) << viewer.ErrorOutput();
        EXPECT_TRUE(AnswerBox(*box));
        std::string said = "veltra: scene file \"" + url + "\"" + refusal.refused;
        std::vector<std::string> lines = LinesOf(viewer.ErrorOutput());
        ASSERT_EQ(lines.size(), 1u) << viewer.ErrorOutput();
        EXPECT_EQ(lines[0].rfind(said, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find("; the default scene is shown"), std::string::npos) << lines[0];
    }
}

} // namespace
