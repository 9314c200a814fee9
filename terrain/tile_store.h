#pragma once

#include "terrain/tile_source.h"

#include <cstddef>

// The tiles of a tiled scene that are in memory, within a byte budget. The store's memory is a
// fixed pool of tile slots, counted at its start: the budget's worth of tiles (at least the
// coarsest level and a tile for each loader thread), each slot taking its tile's memory when a
// loader first fills it. Loader threads read the requested tiles
// from the source, the highest priority first, each into a slot: a free one or the one used
// longest ago among those not used in the current frame (for a source that reads several tiles
// at a time, TileSource::readTogether, a loader takes with the highest request those of up to
// three of its neighbours in its row, each into a slot of its own, and reads them in one call);
// the coarsest level's tiles are read
// before StartTileStore returns and stay for good, so that the first picture shows the whole
// terrain and every tile has a parent in memory. The frame's side (RequestTile, FindTile,
// EndTileFrame, TileFailed) waits only for the store's lock, which a loader holds while it
// picks a request, never while it reads, and allocates nothing.

struct TileStore; // resident tiles within a byte budget, least recently used evicted,
                  // read on background threads; no allocation per frame on the caller's side
struct TileStoreOptions {
    std::size_t budgetBytes;
    int loaderThreads;
};
TileStore* StartTileStore(TileSource source, TileStoreOptions options); // owns the source
void StopTileStore(TileStore* store); // joins its threads, closes the source
// Called by the frame: asks for a tile (higher priority first; the newest call wins). Cheap,
// never blocks on the disk; requests not renewed in a frame may be dropped.
void RequestTile(TileStore* store, TileKey key, float priority);
// The resident tile or null; marks it used in this frame. Valid until the next EndTileFrame.
const TileData* FindTile(TileStore* store, TileKey key);
// Ends the frame's requests; eviction only ever removes tiles not used in this frame.
void EndTileFrame(TileStore* store);
// A damaged tile: named once on standard error (unless its source's file reader named the
// problem itself: a tile that could not be fetched), then reported here as absent-for-good so the
// renderer keeps drawing its parent.
bool TileFailed(TileStore* store, TileKey key);
std::size_t ResidentBytes(const TileStore* store);
// The bytes the store's source has read from its files so far (TileSource::bytesRead).
std::uint64_t TileBytesRead(const TileStore* store);

// The bytes a tile of the source takes in memory: its heights and its colours.
std::size_t TileBytes(const TileSource& source);

// The loader threads a store gets on a machine of `cores` cores: min(cores - 1, 4), at least
// one. One core is left to the frame; one thread already reads about 2500 tiles with colours a
// second, four read 3.2 to 3.4 times as many, and six or eight little more on a busy machine
// while they take cores from the renderer (docs/performance.md, "A tiled scene's tiles").
int TileLoaderThreadsFor(int cores);

// The loader threads of a store whose source reads from a web server: each waits on its
// requests to the server far more than it works, so that many requests are in flight. With 50 ms
// each way, 64 finest tiles with colours came in 2.46 s on 2 loaders, 1.58 s on 4, 0.60 s on 8
// and 0.31 s on 16 (docs/performance.md, "A remote scene's tiles").
constexpr int kRemoteTileLoaderThreads = 16;
