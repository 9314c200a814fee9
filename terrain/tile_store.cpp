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

// Reads the tile into the slot and records the outcome; entered and left with the lock held.
void LoadIntoSlot(TileStore* store, std::unique_lock<std::mutex>& lock, int slotNumber,
                  TileKey key) {
    TileSlot& slot = store->slots[static_cast<std::size_t>(slotNumber)];
    if (slot.state == SlotState::Resident) {
        *IndexOf(store, slot.key) = kAbsent;
    }
    slot.state = SlotState::Loading;
    slot.key = key;
    *IndexOf(store, key) = slotNumber;
    lock.unlock();
    std::string why;
    bool read = GiveSlotItsMemory(store->source, &slot.data, key, &why) &&
                store->source.read(store->source.state, key, &slot.data, &why);
    lock.lock();
    if (read) {
        slot.state = SlotState::Resident;
        slot.lastUsedFrame = store->frame;
        return;
    }
    slot.state = SlotState::Free;
    slot.kept = false;
    *IndexOf(store, key) = kFailedUnnamed;
    store->failures.push_back({key, std::move(why)});
}

void LoaderLoop(TileStore* store) {
    std::unique_lock<std::mutex> lock(store->mutex);
    while (!store->stopping) {
        int slot = store->requests.empty() ? -1 : SlotToFill(*store);
        if (slot < 0) {
            store->work.wait(lock);
            continue;
        }
        std::size_t place = HighestRequest(*store);
        TileKey key = store->requests[place].key;
        RemoveRequest(store, place, kAbsent);
        LoadIntoSlot(store, lock, slot, key);
    }
}

void NameFailure(const TileFailure& failure) {
    WriteDiagnostic("%s; the viewer goes on without it", failure.why.c_str());
}

// The coarsest level, read on the calling thread into slots kept for good.
void LoadCoarsestLevel(TileStore* store) {
    int top = store->source.shape.levelCount - 1;
    std::unique_lock<std::mutex> lock(store->mutex);
    for (int row = 0; row < store->source.shape.TilesDown(top); ++row) {
        for (int column = 0; column < store->source.shape.TilesAcross(top); ++column) {
            int slot = SlotToFill(*store);
            store->slots[static_cast<std::size_t>(slot)].kept = true;
            LoadIntoSlot(store, lock, slot, TileKey{top, column, row});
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
