#pragma once

#include "terrain/tile_source.h"

#include <cstddef>

// Resident tiles within a byte budget, least recently used evicted, read on background
// threads; no allocation per frame on the caller's side.
struct TileStore;

struct TileStoreOptions {
    std::size_t budgetBytes;
    int loaderThreads;
};

// Owns the source.
TileStore* StartTileStore(TileSource source, TileStoreOptions options);
// Joins its threads, closes the source.
void StopTileStore(TileStore* store);
// Called by the frame: asks for a tile (higher priority first; the newest call wins). Cheap,
// never blocks on the disk; requests not renewed in a frame may be dropped.
void RequestTile(TileStore* store, TileKey key, float priority);
// The resident tile or null; marks it used in this frame. Valid until the next EndTileFrame.
const TileData* FindTile(TileStore* store, TileKey key);
// Ends the frame's requests; eviction only ever removes tiles not used in this frame.
void EndTileFrame(TileStore* store);
// A damaged tile: named once on standard error, then reported here as absent-for-good so the
// renderer keeps drawing its parent.
bool TileFailed(TileStore* store, TileKey key);
std::size_t ResidentBytes(const TileStore* store);
