#include "terrain/tile_store.h"

#include "media/diagnostics.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// What the store's index holds for a tile: the slot that holds it (0 or more), or one of
// these, or a request's place as kFirstRequest - place.
constexpr std::int32_t kAbsent = -1;
constexpr std::int32_t kFailedUnnamed = -2; // failed, not yet named on standard error
constexpr std::int32_t kFailed = -3;
constexpr std::int32_t kFirstRequest = -4;

// The frame's requests the store keeps at most: past it a request replaces the lowest one
// when it is higher. Far more than the tiles a view can want at once.
constexpr std::size_t kMostRequests = 4096;

enum class SlotState { Free, Loading, Resident };

struct TileSlot {
    TileData data;
    TileKey key;
    SlotState state = SlotState::Free;
    std::uint64_t lastUsedFrame = 0;
    // The coarsest level's tiles stay for good.
    bool kept = false;
};

struct TileRequest {
    TileKey key;
    float priority;
    std::uint64_t frame;
};

// The most requests a loader takes together for a source that reads several tiles at a time:
// the highest one and the requests for its neighbours in its row of its level, whose data lie
// next to each other in the source's files.
constexpr int kMostTogether = 4;

// The requests a loader takes at once, each with the slot it fills.
struct LoadBatch {
    TileKey keys[kMostTogether];
    int slots[kMostTogether];
    int count = 0;
};

// A tile that failed on a loader thread, named on standard error at the frame's end.
struct TileFailure {
    TileKey key;
    std::string why;
};

} // namespace

struct TileStore {
    TileSource source;
    std::vector<TileSlot> slots;
    // The index of every tile of every level, from the first tile of its level.
    std::vector<std::int32_t> index;
    std::vector<std::size_t> levelStart;
    std::vector<TileRequest> requests;
    std::vector<TileFailure> failures;
    // Taken from `failures` at the frame's end, so that the lines are written unlocked.
    std::vector<TileFailure> failuresToName;
    std::uint64_t frame = 1;
    bool stopping = false;
    // Guards everything above but the data of a Loading slot, which its loader fills unlocked.
    mutable std::mutex mutex;
    std::condition_variable work;
    std::vector<std::thread> loaders;
};

namespace {

std::int32_t* IndexOf(TileStore* store, TileKey key) {
    std::size_t place = store->levelStart[static_cast<std::size_t>(key.level)] +
                        static_cast<std::size_t>(key.row) *
                            static_cast<std::size_t>(store->source.shape.TilesAcross(key.level)) +
                        static_cast<std::size_t>(key.column);
    return &store->index[place];
}

std::int32_t RequestMark(std::size_t place) {
    return kFirstRequest - static_cast<std::int32_t>(place);
}

std::size_t RequestPlace(std::int32_t mark) {
    return static_cast<std::size_t>(kFirstRequest - mark);
}

// Takes the request at `place` out of the list, the last one moving into its place.
void RemoveRequest(TileStore* store, std::size_t place, std::int32_t markLeft) {
    *IndexOf(store, store->requests[place].key) = markLeft;
    if (place + 1 != store->requests.size()) {
        store->requests[place] = store->requests.back();
        *IndexOf(store, store->requests[place].key) = RequestMark(place);
    }
    store->requests.pop_back();
}

std::size_t HighestRequest(const TileStore& store) {
    std::size_t highest = 0;
    for (std::size_t place = 1; place < store.requests.size(); ++place) {
        if (store.requests[place].priority > store.requests[highest].priority) {
            highest = place;
        }
    }
    return highest;
}

std::size_t LowestRequest(const TileStore& store) {
    std::size_t lowest = 0;
    for (std::size_t place = 1; place < store.requests.size(); ++place) {
        if (store.requests[place].priority < store.requests[lowest].priority) {
            lowest = place;
        }
    }
    return lowest;
}

// A free slot, or else the resident one used longest ago that this frame has not used; -1
// when every slot is in use.
int SlotToFill(const TileStore& store) {
    int chosen = -1;
    for (std::size_t slot = 0; slot < store.slots.size(); ++slot) {
        const TileSlot& candidate = store.slots[slot];
        if (candidate.state == SlotState::Free) {
            return static_cast<int>(slot);
        }
        if (candidate.state == SlotState::Resident && !candidate.kept &&
            candidate.lastUsedFrame < store.frame &&
            (chosen < 0 || candidate.lastUsedFrame <
                               store.slots[static_cast<std::size_t>(chosen)].lastUsedFrame)) {
            chosen = static_cast<int>(slot);
        }
    }
    return chosen;
}

// A slot takes its memory when it is first filled, on the thread that fills it, so that the
// store holds no more than the tiles it has read and its start touches none of the budget.
bool GiveSlotItsMemory(const TileSource& source, TileData* data, TileKey key, std::string* why) {
    if (!data->heights.empty()) {
        return true;
    }
    std::size_t samples = static_cast<std::size_t>(source.shape.tileSize) *
                          static_cast<std::size_t>(source.shape.tileSize);
    try {
        data->heights.resize(samples);
        data->rgb.resize(source.hasColours ? 3 * samples : 0);
    } catch (const std::bad_alloc&) {
        *data = TileData();
        *why = "tile (level " + std::to_string(key.level) + ", column " +
               std::to_string(key.column) + ", row " + std::to_string(key.row) +
               ") finds no memory left";
        return false;
    }
    return true;
}

// Gives the slot to the tile of `key`, which a loader fills next; under the lock.
void ClaimSlot(TileStore* store, int slotNumber, TileKey key, LoadBatch* batch) {
    TileSlot& slot = store->slots[static_cast<std::size_t>(slotNumber)];
    if (slot.state == SlotState::Resident) {
        *IndexOf(store, slot.key) = kAbsent;
    }
    slot.state = SlotState::Loading;
    slot.key = key;
    *IndexOf(store, key) = slotNumber;
    batch->keys[batch->count] = key;
    batch->slots[batch->count] = slotNumber;
    ++batch->count;
}

// Takes the highest request into `slot` and, for a source that reads several tiles at a time,
// the requests for the tiles beside it in its row, while slots are left; under the lock.
LoadBatch TakeRequests(TileStore* store, int slot) {
    LoadBatch batch;
    std::size_t place = HighestRequest(*store);
    TileKey key = store->requests[place].key;
    RemoveRequest(store, place, kAbsent);
    ClaimSlot(store, slot, key, &batch);
    for (int step : {1, -1}) {
        for (TileKey next{key.level, key.column + step, key.row};
             store->source.readTogether != nullptr && batch.count < kMostTogether &&
             IsTileOf(store->source.shape, next) && *IndexOf(store, next) <= kFirstRequest;
             next.column += step) {
            int free = SlotToFill(*store);
            if (free < 0) {
                return batch;
            }
            RemoveRequest(store, RequestPlace(*IndexOf(store, next)), kAbsent);
            ClaimSlot(store, free, next, &batch);
        }
    }
    return batch;
}

// Reads the batch's tiles into their slots, unlocked: together when the source reads several at
// a time.
void ReadBatch(TileStore* store, const LoadBatch& batch, bool* read, std::string* why) {
    TileKey keys[kMostTogether];
    TileData* tiles[kMostTogether];
    int places[kMostTogether];
    int ready = 0;
    for (int at = 0; at < batch.count; ++at) {
        TileData* data = &store->slots[static_cast<std::size_t>(batch.slots[at])].data;
        read[at] = GiveSlotItsMemory(store->source, data, batch.keys[at], &why[at]);
        if (read[at]) {
            keys[ready] = batch.keys[at];
            tiles[ready] = data;
            places[ready++] = at;
        }
    }
    bool readHere[kMostTogether];
    std::string whyHere[kMostTogether];
    if (ready == 1) {
        readHere[0] = store->source.read(store->source.state, keys[0], tiles[0], &whyHere[0]);
    } else if (ready > 1) {
        store->source.readTogether(store->source.state, keys, tiles, ready, readHere, whyHere);
    }
    for (int at = 0; at < ready; ++at) {
        read[places[at]] = readHere[at];
        why[places[at]] = std::move(whyHere[at]);
    }
}

// Reads the batch's tiles and records the outcomes; entered and left with the lock held.
void LoadIntoSlots(TileStore* store, std::unique_lock<std::mutex>& lock, const LoadBatch& batch) {
    lock.unlock();
    bool read[kMostTogether];
    std::string why[kMostTogether];
    ReadBatch(store, batch, read, why);
    lock.lock();
    for (int at = 0; at < batch.count; ++at) {
        TileSlot& slot = store->slots[static_cast<std::size_t>(batch.slots[at])];
        if (read[at]) {
            slot.state = SlotState::Resident;
            slot.lastUsedFrame = store->frame;
            continue;
        }
        slot.state = SlotState::Free;
        slot.kept = false;
        *IndexOf(store, batch.keys[at]) = kFailedUnnamed;
        store->failures.push_back({batch.keys[at], std::move(why[at])});
    }
}

void LoaderLoop(TileStore* store) {
    std::unique_lock<std::mutex> lock(store->mutex);
    while (!store->stopping) {
        int slot = store->requests.empty() ? -1 : SlotToFill(*store);
        if (slot < 0) {
            store->work.wait(lock);
            continue;
        }
        LoadIntoSlots(store, lock, TakeRequests(store, slot));
    }
}

// A failure without a reason is a fetch that the source's file reader has named itself.
void NameFailure(const TileFailure& failure) {
    if (!failure.why.empty()) {
        WriteDiagnostic("%s; the viewer goes on without it", failure.why.c_str());
    }
}

// The coarsest level, read on the calling thread into slots kept for good.
void LoadCoarsestLevel(TileStore* store) {
    int top = store->source.shape.levelCount - 1;
    std::unique_lock<std::mutex> lock(store->mutex);
    for (int row = 0; row < store->source.shape.TilesDown(top); ++row) {
        for (int column = 0; column < store->source.shape.TilesAcross(top); ++column) {
            int slot = SlotToFill(*store);
            store->slots[static_cast<std::size_t>(slot)].kept = true;
            LoadBatch batch;
            ClaimSlot(store, slot, TileKey{top, column, row}, &batch);
            LoadIntoSlots(store, lock, batch);
        }
    }
    lock.unlock();
    EndTileFrame(store);
}

std::size_t SlotCount(const TileSource& source, TileStoreOptions options) {
    const PyramidShape& shape = source.shape;
    int top = shape.levelCount - 1;
    std::size_t least = static_cast<std::size_t>(shape.TilesAcross(top) * shape.TilesDown(top)) +
                        static_cast<std::size_t>(std::max(options.loaderThreads, 1));
    std::size_t tiles = static_cast<std::size_t>(PyramidTileCount(shape));
    return std::max(std::min(options.budgetBytes / TileBytes(source), tiles), least);
}

} // namespace

std::size_t TileBytes(const TileSource& source) {
    std::size_t samples = static_cast<std::size_t>(source.shape.tileSize) *
                          static_cast<std::size_t>(source.shape.tileSize);
    return samples * (sizeof(std::uint16_t) + (source.hasColours ? 3 : 0));
}

int TileLoaderThreadsFor(int cores) {
    return std::clamp(cores - 1, 1, 4);
}

TileStore* StartTileStore(TileSource source, TileStoreOptions options) {
    auto* store = new TileStore;
    store->source = source;
    const PyramidShape& shape = source.shape;
    std::size_t tiles = 0;
    for (int level = 0; level < shape.levelCount; ++level) {
        store->levelStart.push_back(tiles);
        tiles += static_cast<std::size_t>(shape.TilesAcross(level)) *
                 static_cast<std::size_t>(shape.TilesDown(level));
    }
    store->index.assign(tiles, kAbsent);
    store->slots.resize(SlotCount(source, options));
    store->requests.reserve(kMostRequests);
    LoadCoarsestLevel(store);
    for (int loader = 0; loader < options.loaderThreads; ++loader) {
        try {
            store->loaders.emplace_back(LoaderLoop, store);
        } catch (const std::system_error&) {
            break; // the store makes do with the loaders the system gave it
        }
    }
    return store;
}

void StopTileStore(TileStore* store) {
    {
        std::lock_guard<std::mutex> lock(store->mutex);
        store->stopping = true;
    }
    store->work.notify_all();
    for (std::thread& loader : store->loaders) {
        loader.join();
    }
    CloseTileSource(&store->source);
    delete store;
}

void RequestTile(TileStore* store, TileKey key, float priority) {
    if (!IsTileOf(store->source.shape, key)) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(store->mutex);
        std::int32_t* mark = IndexOf(store, key);
        if (*mark <= kFirstRequest) {
            TileRequest& request = store->requests[RequestPlace(*mark)];
            request.priority = priority;
            request.frame = store->frame;
            return;
        }
        if (*mark != kAbsent) {
            return; // resident, loading or failed
        }
        if (store->requests.size() == kMostRequests) {
            std::size_t lowest = LowestRequest(*store);
            if (store->requests[lowest].priority >= priority) {
                return;
            }
            RemoveRequest(store, lowest, kAbsent);
        }
        *mark = RequestMark(store->requests.size());
        store->requests.push_back({key, priority, store->frame});
    }
    store->work.notify_one();
}

const TileData* FindTile(TileStore* store, TileKey key) {
    if (!IsTileOf(store->source.shape, key)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(store->mutex);
    std::int32_t mark = *IndexOf(store, key);
    if (mark < 0) {
        return nullptr;
    }
    TileSlot& slot = store->slots[static_cast<std::size_t>(mark)];
    if (slot.state != SlotState::Resident) {
        return nullptr;
    }
    slot.lastUsedFrame = store->frame;
    return &slot.data;
}

void EndTileFrame(TileStore* store) {
    {
        std::lock_guard<std::mutex> lock(store->mutex);
        for (std::size_t place = store->requests.size(); place-- > 0;) {
            if (store->requests[place].frame != store->frame) {
                RemoveRequest(store, place, kAbsent);
            }
        }
        ++store->frame;
        store->failuresToName.swap(store->failures);
        for (const TileFailure& failure : store->failuresToName) {
            *IndexOf(store, failure.key) = kFailed;
        }
    }
    store->work.notify_all();
    for (const TileFailure& failure : store->failuresToName) {
        NameFailure(failure);
    }
    store->failuresToName.clear();
}

bool TileFailed(TileStore* store, TileKey key) {
    if (!IsTileOf(store->source.shape, key)) {
        return false;
    }
    std::lock_guard<std::mutex> lock(store->mutex);
    return *IndexOf(store, key) == kFailed;
}

std::uint64_t TileBytesRead(const TileStore* store) {
    const TileSource& source = store->source;
    return source.bytesRead != nullptr ? source.bytesRead(source.state) : 0;
}

std::size_t ResidentBytes(const TileStore* store) {
    std::lock_guard<std::mutex> lock(store->mutex);
    std::size_t held = 0;
    for (const TileSlot& slot : store->slots) {
        held += slot.state == SlotState::Free ? 0 : 1;
    }
    return held * TileBytes(store->source);
}
