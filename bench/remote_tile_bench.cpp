// How the number of loader threads of a store whose source reads from a web server decides how
// fast a view's tiles come: a 4096 x 4096 tiled scene (heights DEFLATE, colours JPEG, tiles of
// 256) served by nginx on the loopback address through the tests' fault proxy, which holds each
// request and each answer 50 ms on its way, as a distant server would. For each count of
// loaders, the seconds from the first request of an 8 x 8 block of finest tiles (64 tiles, the
// coarsest level already in) until all are in memory, the median of three passes, each on files
// opened afresh with no disk cache, and the bytes fetched against the tiles' own compressed
// bytes (the heads of the files and the gaps that one read of neighbouring tiles takes).

#include "bench/samples.h"
#include "media/web_file.h"
#include "platform/http_transport.h"
#include "terrain/tile_store.h"
#include "tests/support/fault_proxy_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_server.h"
#include "tests/terrain/tile_pyramid_fixture.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSide = 4096;
constexpr int kBlock = 8;

struct Pass {
    double seconds = 0;
    double fetchedShare = 0; // bytes fetched / the tiles' compressed bytes
};

bool OpenFile(const std::string& url, HttpTransport* transport, RemoteTileFile* file) {
    WebFileOptions options;
    options.transport = transport;
    file->name = url;
    std::string why;
    if (!OpenWebFile(url.c_str(), options, &file->reader, &why)) {
        std::fprintf(stderr, "%s: %s\n", url.c_str(), why.c_str());
        return false;
    }
    return true;
}

bool FetchBlock(const FaultProxy& proxy, HttpTransport* transport, int loaders, Pass* pass) {
    RemoteTileFile heights, colours;
    if (!OpenFile(proxy.Url("/h.tif"), transport, &heights) ||
        !OpenFile(proxy.Url("/c.tif"), transport, &colours)) {
        return false;
    }
    // The readers' states stay the source's own; the copies only ask them what they fetched.
    RangeReader heightsReader = heights.reader, coloursReader = colours.reader;
    TileSource source;
    std::string why;
    if (!OpenRemoteTileSource(heights, colours, &source, &why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return false;
    }
    std::size_t budget = 400 * TileBytes(source);
    TileStore* store = StartTileStore(source, {budget, loaders});
    auto fetchedSoFar = [&] {
        return heightsReader.bytesFetched(heightsReader.state) +
               coloursReader.bytesFetched(coloursReader.state);
    };
    std::uint64_t fetchedBefore = fetchedSoFar();
    std::uint64_t tileBytesBefore = TileBytesRead(store);
    auto start = Clock::now();
    bool all = false;
    while (!all && Clock::now() - start < std::chrono::seconds(60)) {
        all = true;
        for (int row = 0; row < kBlock; ++row) {
            for (int column = 0; column < kBlock; ++column) {
                TileKey key{0, 4 + column, 4 + row};
                if (FindTile(store, key) == nullptr && !TileFailed(store, key)) {
                    all = false;
                    RequestTile(store, key, 1.0f / (1 + row * kBlock + column));
                }
            }
        }
        EndTileFrame(store);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pass->seconds = std::chrono::duration<double>(Clock::now() - start).count();
    pass->fetchedShare = static_cast<double>(fetchedSoFar() - fetchedBefore) /
                         static_cast<double>(TileBytesRead(store) - tileBytesBefore);
    StopTileStore(store);
    return all;
}

} // namespace

int main() {
    GDALAllRegister();
    TempFolder folder;
    WriteHeightsCog(folder.File("h.tif"), kSide, kSide, 256);
    WriteColoursCog(folder.File("c.tif"), kSide, kSide, 256, "JPEG");
    WebServer server(folder.Path());
    FaultProxy proxy(server.Port(), {"delay=50"});
    std::string why;
    HttpTransport* transport = StartHttpTransport(&why);
    if (!server.Running() || !proxy.Running() || transport == nullptr) {
        std::fprintf(stderr, "%s%s%s\n", server.Failure().c_str(), proxy.Failure().c_str(),
                     why.c_str());
        return 1;
    }
    std::printf("### Remote tiles: %d finest tiles of 256 x 256 with colours, 50 ms each way\n\n"
                "| loaders | seconds | tiles a second | bytes fetched / tiles' bytes |\n"
                "|---|---|---|---|\n",
                kBlock * kBlock);
    for (int loaders : {2, 4, 8, 16}) {
        Samples seconds, shares;
        for (int run = 0; run < 3; ++run) {
            Pass pass;
            if (!FetchBlock(proxy, transport, loaders, &pass)) {
                std::fprintf(stderr, "the block did not come with %d loaders\n", loaders);
                return 1;
            }
            seconds.Add(pass.seconds);
            shares.Add(pass.fetchedShare);
        }
        std::printf("| %d | %.2f | %.0f | %.3f |\n", loaders, seconds.Median(),
                    kBlock * kBlock / seconds.Median(), shares.Median());
    }
    StopHttpTransport(transport);
    return 0;
}
