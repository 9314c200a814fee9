#include "tools/import/elevation_resampling.h"

#include "terrain/thread_team.h"
#include "tools/import/gdal_errors.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Source samples one task reads and blends, about: enough that waking a thread for them pays.
constexpr long long kTaskSamples = 1 << 20;
// Source samples a task reads at once where it reads windows of rows rather than blocks, and
// all readers of windows hold at once, at most.
constexpr long long kWindowSamples = 1 << 18;
constexpr long long kReadSamples = 1 << 23;
// Output cells whose blends of one task's rows a reader holds, at most, unless one row of
// blocks needs more.
constexpr long long kTaskBlends = 1 << 18;
// Blocks are read one at a time, each by the thread that blends its rows, when they are at most
// this tall and this large, and the blends of a block's rows are at most this many output cells:
// a taller or larger block (a whole image in one) is read in windows of rows.
constexpr int kTallestBlock = 512;
constexpr long long kLargestBlockSamples = 1 << 22;
constexpr long long kLargestBlockBlends = 1 << 21;
// Windows whose rows are whole blocks of up to this many rows decode every block once.
constexpr int kTallestWholeBlock = 256;
// Tasks run between two reports of progress, for each thread of the team.
constexpr int kTasksABatchPerThread = 4;
// Columns of the output added to at a time after a batch.
constexpr int kColumnsATask = 64;

// For each source sample along one axis, the output cells it adds to and with what weight.
struct AxisWeights {
    int cells = 0;
    std::vector<int> start; // entries of source i: start[i] to start[i + 1]
    std::vector<int> cell;
    std::vector<float> weight;
};

// Output cell k covers window positions [k r, (k + 1) r) with r = count / cells, the window
// being the `count` samples from `begin` of the axis's `sources`. Shrinking (r >= 1): every
// sample adds to the cells it overlaps, by the length of the overlap. Enlarging: cell k takes
// the bilinear blend of the two samples around its centre. Samples outside the window add to
// no cell.
AxisWeights BuildAxisWeights(int sources, int begin, int count, int cells, bool reversed) {
    std::vector<std::vector<std::pair<int, float>>> perSource(count);
    double ratio = static_cast<double>(count) / cells;
    for (int k = 0; k < cells; ++k) {
        if (ratio >= 1.0) {
            double first = k * ratio;
            double end = (k + 1) * ratio;
            int last = std::min(count - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int i = static_cast<int>(first); i <= last; ++i) {
                double overlap = std::min(end, i + 1.0) - std::max(first, static_cast<double>(i));
                if (overlap > 0.0) {
                    perSource[i].push_back({k, static_cast<float>(overlap)});
                }
            }
        } else {
            double centre = (k + 0.5) * ratio - 0.5;
            int below = static_cast<int>(std::floor(centre));
            float t = static_cast<float>(centre - below);
            int lower = std::clamp(below, 0, count - 1);
            int upper = std::clamp(below + 1, 0, count - 1);
            perSource[lower].push_back({k, 1.0f - t});
            perSource[upper].push_back({k, t});
        }
    }
    AxisWeights weights;
    weights.cells = cells;
    weights.start.push_back(0);
    for (int i = 0; i < sources; ++i) {
        int at = i - begin;
        if (at >= 0 && at < count) {
            for (const auto& [cell, weight] : perSource[reversed ? count - 1 - at : at]) {
                weights.cell.push_back(cell);
                weights.weight.push_back(weight);
            }
        }
        weights.start.push_back(static_cast<int>(weights.cell.size()));
    }
    return weights;
}

// Infinite samples are as void as NaN ones: no height can be made of them.
bool IsValid(double value, const ElevationSource& source) {
    return std::isfinite(value) && !(source.hasNodata && value == source.nodata);
}

// The grid holds heights as floats: a source whose valid heights lie beyond them (Float64
// samples near 1e308, whose relief may not even be a finite double) is refused before its
// heights are blended into the grid.
bool FitsTheGrid(const SourceStatistics& statistics, std::string* reason) {
    double largest = std::numeric_limits<float>::max();
    if (statistics.validSamples == 0 ||
        (statistics.lowest >= -largest && statistics.highest <= largest)) {
        return true;
    }
    char text[160];
    std::snprintf(text, sizeof text,
                  "holds heights from %.6g to %.6g, beyond the +-%.6g that can be scaled",
                  statistics.lowest, statistics.highest, largest);
    *reason = text;
    return false;
}

// The smallest window that holds both.
SourceWindow Union(const SourceWindow& a, const SourceWindow& b) {
    int left = std::min(a.left, b.left);
    int top = std::min(a.top, b.top);
    int right = std::max(a.left + a.width, b.left + b.width);
    int bottom = std::max(a.top + a.height, b.top + b.height);
    return SourceWindow{left, top, right - left, bottom - top};
}

struct Accumulator {
    int width;
    std::vector<double> sums;
    std::vector<double> weights;
};

// A handle on the source's band that one thread at a time reads through, and what it last read:
// a block as the file stores it, samples as heights, the blends of a task's rows along x.
struct Reader {
    // The source opened again for this reader; null when it reads through the source's own.
    GDALDatasetH dataset = nullptr;
    GDALRasterBandH band = nullptr;
    std::vector<unsigned char> block;
    std::vector<double> samples;
    std::vector<double> sums;
    std::vector<double> weights;
};

// The handles the threads read through. GDAL lets a dataset handle serve one thread at a time,
// so each thread that reads takes a handle of its own: the source's own, then the source opened
// again by its name. When it cannot be opened again the threads wait for the handles there are.
struct ReaderPool {
    const ElevationSource& source;
    int limit;
    std::mutex mutex;
    std::condition_variable returned;
    std::vector<std::unique_ptr<Reader>> readers;
    std::vector<Reader*> idle;
    bool reopens = true;

    ReaderPool(const ElevationSource& source, int limit) : source(source), limit(limit) {}
    ReaderPool(const ReaderPool&) = delete;
    ReaderPool& operator=(const ReaderPool&) = delete;

    ~ReaderPool() {
        for (const std::unique_ptr<Reader>& reader : readers) {
            if (reader->dataset != nullptr) {
                GDALClose(reader->dataset);
            }
        }
    }

    // A reader no other thread holds.
    Reader* Take() {
        std::unique_lock<std::mutex> lock(mutex);
        if (idle.empty() && static_cast<int>(readers.size()) < limit && reopens) {
            AddReader();
        }
        returned.wait(lock, [&] { return !idle.empty(); });
        Reader* reader = idle.back();
        idle.pop_back();
        return reader;
    }

    void Give(Reader* reader) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            idle.push_back(reader);
        }
        returned.notify_one();
    }

private:
    // Under the mutex: the first reader reads through the source's own handle, each further one
    // through the source opened again, when that gives the same band.
    void AddReader() {
        auto reader = std::make_unique<Reader>();
        if (readers.empty()) {
            reader->band = source.band;
        } else {
            // Through the driver the source was opened with, as the checks at its opening saw it.
            const char* const driver[] = {
                GDALGetDriverShortName(GDALGetDatasetDriver(source.dataset)), nullptr};
            reader->dataset =
                GDALOpenEx(GDALGetDescription(source.dataset), GDAL_OF_RASTER | GDAL_OF_READONLY,
                           driver, nullptr, nullptr);
            int number = GDALGetBandNumber(source.band);
            if (reader->dataset == nullptr || number < 1 ||
                number > GDALGetRasterCount(reader->dataset) ||
                GDALGetRasterXSize(reader->dataset) != source.width ||
                GDALGetRasterYSize(reader->dataset) != source.height) {
                if (reader->dataset != nullptr) {
                    GDALClose(reader->dataset);
                }
                reopens = false;
                return;
            }
            reader->band = GDALGetRasterBand(reader->dataset, number);
        }
        idle.push_back(reader.get());
        readers.push_back(std::move(reader));
    }
};

// How the source is read: in tasks of whole rows, numbered from the file's first row, each task's
// rows in pieces side by side, either the file's own blocks or one window of whole rows.
struct ReadLayout {
    bool byBlocks = false;
    int blockWidth = 0;
    int blockHeight = 0;
    int taskRows = 0;
    int tasks = 0;
};

// A file stored in blocks (tiles, strips) decodes a block for every read that reaches into it.
// Where its blocks are small enough, each task reads whole rows of blocks, block by block; else
// it reads a window of whole rows, rows of whole blocks where they are not too tall.
ReadLayout LayoutOf(const ElevationSource& source, int outputWidth) {
    ReadLayout layout;
    GDALGetBlockSize(source.band, &layout.blockWidth, &layout.blockHeight);
    long long blockWidth = std::max(1, layout.blockWidth);
    long long blockHeight = std::max(1, layout.blockHeight);
    layout.byBlocks = blockHeight <= kTallestBlock &&
                      blockWidth * blockHeight <= kLargestBlockSamples &&
                      blockHeight * outputWidth <= kLargestBlockBlends;
    long long rows =
        std::max<long long>(1, (layout.byBlocks ? kTaskSamples : kWindowSamples) / source.width);
    rows = std::min(rows, std::max<long long>(1, kTaskBlends / outputWidth));
    if (layout.byBlocks || (blockHeight > 1 && blockHeight <= kTallestWholeBlock)) {
        rows = std::max(blockHeight, rows / blockHeight * blockHeight);
    }
    layout.taskRows = static_cast<int>(std::min<long long>(rows, source.height));
    layout.tasks = (source.height + layout.taskRows - 1) / layout.taskRows;
    return layout;
}

// What the resampling shares among its threads: the weights, the reading, the output, and for
// each output row the task of its first source row, which adds that task's rows to it.
struct Resampling {
    const ElevationSource& source;
    AxisWeights across;
    AxisWeights down;
    ReadLayout layout;
    std::vector<int> owner;
    Accumulator accumulator;
};

// The task that reads each output row's first source row, in file order.
std::vector<int> OwningTasks(const AxisWeights& down, int taskRows) {
    std::vector<int> owner(static_cast<std::size_t>(down.cells), -1);
    for (std::size_t row = 0; row + 1 < down.start.size(); ++row) {
        for (int e = down.start[row]; e < down.start[row + 1]; ++e) {
            if (owner[down.cell[e]] < 0) {
                owner[down.cell[e]] = static_cast<int>(row) / taskRows;
            }
        }
    }
    return owner;
}

// What one task read: the statistics of its rows, and the blends of those of its rows that
// add to output rows owned by an earlier task, added after the batch in file order.
struct TaskResult {
    SourceStatistics statistics;
    std::vector<int> laterRows;
    std::vector<double> laterSums;
    std::vector<double> laterWeights;
};

// Blends samples `first` on of one source row along x into the row's buffers, after the
// samples of the row before them, noting the valid heights. The sums of the cell being added to
// stay in registers until the samples move on to another cell (a source sample adds to one
// cell, or two where it straddles their border), in the same order as adding each in memory.
template <typename Sample>
void BlendPiece(const Sample* samples, int first, int count, const Resampling& resampling,
                double* rowSums, double* rowWeights, SourceStatistics* statistics) {
    const AxisWeights& across = resampling.across;
    const ElevationSource& source = resampling.source;
    SourceStatistics seen = *statistics;
    int firstValid = INT_MAX;
    int lastValid = -1;
    // Any cell to begin with: its sums go back unchanged when the first sample adds elsewhere.
    int cell = 0;
    double sum = rowSums[cell];
    double weights = rowWeights[cell];
    for (int j = first; j < first + count; ++j) {
        double value = static_cast<double>(samples[j - first]);
        if (!IsValid(value, source)) {
            continue;
        }
        if (seen.validSamples == 0) {
            seen.lowest = seen.highest = value;
        }
        seen.lowest = std::min(seen.lowest, value);
        seen.highest = std::max(seen.highest, value);
        ++seen.validSamples;
        firstValid = std::min(firstValid, j);
        lastValid = j;
        for (int e = across.start[j]; e < across.start[j + 1]; ++e) {
            if (across.cell[e] != cell) {
                rowSums[cell] = sum;
                rowWeights[cell] = weights;
                cell = across.cell[e];
                sum = rowSums[cell];
                weights = rowWeights[cell];
            }
            sum += across.weight[e] * value;
            weights += across.weight[e];
        }
    }
    rowSums[cell] = sum;
    rowWeights[cell] = weights;
    if (lastValid >= 0) {
        SourceWindow piece{firstValid, 0, lastValid + 1 - firstValid, 1};
        seen.valid = statistics->validSamples == 0 ? piece : Union(statistics->valid, piece);
    }
    *statistics = seen;
}

// Blends a row of a block as the file stores its samples.
using BlendStored = void (*)(const unsigned char* samples, int first, int count,
                             const Resampling& resampling, double* rowSums, double* rowWeights,
                             SourceStatistics* statistics);

template <typename Sample>
void BlendStoredAs(const unsigned char* samples, int first, int count, const Resampling& resampling,
                   double* rowSums, double* rowWeights, SourceStatistics* statistics) {
    BlendPiece(reinterpret_cast<const Sample*>(samples), first, count, resampling, rowSums,
               rowWeights, statistics);
}

// The blend of a sample type whose every value is a double as it is, as GDAL would convert it;
// null for the others (complex samples), which GDAL converts to doubles first.
BlendStored BlendFor(GDALDataType type) {
    switch (type) {
    case GDT_Byte:
        return BlendStoredAs<std::uint8_t>;
    case GDT_UInt16:
        return BlendStoredAs<std::uint16_t>;
    case GDT_Int16:
        return BlendStoredAs<std::int16_t>;
    case GDT_UInt32:
        return BlendStoredAs<std::uint32_t>;
    case GDT_Int32:
        return BlendStoredAs<std::int32_t>;
    case GDT_Float32:
        return BlendStoredAs<float>;
    case GDT_Float64:
        return BlendStoredAs<double>;
    default:
        return nullptr;
    }
}

// Reads the block of the file at block column `column` and block row `row`, whose samples
// start at column `left` and row `top`, into the reader's block as the file stores them. A block
// that cannot be read alone is read again through a window of the band: where that fails too,
// GDAL's error names the file, the band and the block.
bool ReadStoredBlock(const ReadLayout& layout, int column, int row, int left, int top, int columns,
                     int rows, GDALDataType type, Reader* reader) {
    if (GDALReadBlock(reader->band, column, row, reader->block.data()) == CE_None) {
        return true;
    }
    int typeBytes = GDALGetDataTypeSizeBytes(type);
    return GDALRasterIO(reader->band, GF_Read, left, top, columns, rows, reader->block.data(),
                        columns, rows, type, typeBytes, layout.blockWidth * typeBytes) == CE_None;
}

// Reads the task's rows from `first` block by block, left to right in each row of blocks, and
// blends them into the reader's row buffers. False when a block cannot be read, with the first
// row of its row of blocks.
bool ReadByBlocks(const Resampling& resampling, int first, int rows, Reader* reader,
                  std::vector<SourceStatistics>* statistics, int* unread) {
    const ReadLayout& layout = resampling.layout;
    const ElevationSource& source = resampling.source;
    int width = resampling.accumulator.width;
    GDALDataType type = GDALGetRasterDataType(reader->band);
    int typeBytes = GDALGetDataTypeSizeBytes(type);
    BlendStored blend = BlendFor(type);
    reader->block.resize(static_cast<std::size_t>(layout.blockWidth) * layout.blockHeight *
                         typeBytes);
    reader->samples.resize(static_cast<std::size_t>(layout.blockWidth));
    int blocksAcross = (source.width + layout.blockWidth - 1) / layout.blockWidth;
    for (int top = first; top < first + rows; top += layout.blockHeight) {
        int blockRow = top / layout.blockHeight;
        int blockRows = std::min(layout.blockHeight, source.height - top);
        for (int blockColumn = 0; blockColumn < blocksAcross; ++blockColumn) {
            int left = blockColumn * layout.blockWidth;
            int columns = std::min(layout.blockWidth, source.width - left);
            if (!ReadStoredBlock(layout, blockColumn, blockRow, left, top, columns, blockRows, type,
                                 reader)) {
                *unread = top;
                return false;
            }
            for (int r = 0; r < blockRows; ++r) {
                std::size_t row = static_cast<std::size_t>(top - first + r);
                const unsigned char* stored =
                    &reader->block[static_cast<std::size_t>(r) * layout.blockWidth * typeBytes];
                double* rowSums = &reader->sums[row * width];
                double* rowWeights = &reader->weights[row * width];
                if (blend != nullptr) {
                    blend(stored, left, columns, resampling, rowSums, rowWeights,
                          &(*statistics)[row]);
                    continue;
                }
                GDALCopyWords64(stored, type, typeBytes, reader->samples.data(), GDT_Float64,
                                sizeof(double), columns);
                BlendPiece(reader->samples.data(), left, columns, resampling, rowSums, rowWeights,
                           &(*statistics)[row]);
            }
        }
    }
    return true;
}

// Reads the task's rows from `first` in one window and blends them into the reader's row
// buffers. False when they cannot be read, with `first`.
bool ReadByWindow(const Resampling& resampling, int first, int rows, Reader* reader,
                  std::vector<SourceStatistics>* statistics, int* unread) {
    const ElevationSource& source = resampling.source;
    int width = resampling.accumulator.width;
    reader->samples.resize(static_cast<std::size_t>(rows) * source.width);
    if (GDALRasterIO(reader->band, GF_Read, 0, first, source.width, rows, reader->samples.data(),
                     source.width, rows, GDT_Float64, 0, 0) != CE_None) {
        *unread = first;
        return false;
    }
    for (int r = 0; r < rows; ++r) {
        std::size_t row = static_cast<std::size_t>(r);
        BlendPiece(&reader->samples[row * source.width], 0, source.width, resampling,
                   &reader->sums[row * width], &reader->weights[row * width], &(*statistics)[row]);
    }
    return true;
}

// Which of a source row's additions a pass makes: those to the output rows that the row's own
// task owns, or those to output rows owned by an earlier task.
enum class Additions { OwnTask, EarlierTasks };

// Adds the blended row, columns `begin` to `end`, to the output rows it reaches that `which`
// names. Each output cell's sums grow in source row order: the owner adds the rows of its task
// first, the later rows follow after the batch.
void AddRow(int sourceRow, Additions which, const double* rowSums, const double* rowWeights,
            int begin, int end, Resampling* resampling) {
    const AxisWeights& down = resampling->down;
    Accumulator* accumulator = &resampling->accumulator;
    int task = sourceRow / resampling->layout.taskRows;
    for (int e = down.start[sourceRow]; e < down.start[sourceRow + 1]; ++e) {
        bool own = resampling->owner[down.cell[e]] == task;
        if (own != (which == Additions::OwnTask)) {
            continue;
        }
        double weight = down.weight[e];
        std::size_t base = static_cast<std::size_t>(down.cell[e]) * accumulator->width;
        for (int x = begin; x < end; ++x) {
            accumulator->sums[base + x] += weight * rowSums[x];
            accumulator->weights[base + x] += weight * rowWeights[x];
        }
    }
}

// Whether a source row adds to an output row owned by an earlier task.
bool AddsToEarlierTasks(int sourceRow, const Resampling& resampling) {
    const AxisWeights& down = resampling.down;
    int task = sourceRow / resampling.layout.taskRows;
    for (int e = down.start[sourceRow]; e < down.start[sourceRow + 1]; ++e) {
        if (resampling.owner[down.cell[e]] != task) {
            return true;
        }
    }
    return false;
}

// Adds what one source row, or one task, held to what those before it held.
void MergeStatistics(const SourceStatistics& row, SourceStatistics* total) {
    if (row.validSamples == 0) {
        return;
    }
    if (total->validSamples == 0) {
        *total = row;
        return;
    }
    total->lowest = std::min(total->lowest, row.lowest);
    total->highest = std::max(total->highest, row.highest);
    total->validSamples += row.validSamples;
    total->valid = Union(total->valid, row.valid);
}

// Reads and blends one task's rows through `reader`, adds them to the output rows the task
// owns and keeps the others' blends in `result`. False with the first row that failed.
bool RunTask(int task, Reader* reader, Resampling* resampling, TaskResult* result, int* unread) {
    const ReadLayout& layout = resampling->layout;
    int width = resampling->accumulator.width;
    int first = task * layout.taskRows;
    int rows = std::min(layout.taskRows, resampling->source.height - first);
    std::size_t cells = static_cast<std::size_t>(rows) * width;
    reader->sums.assign(cells, 0.0);
    reader->weights.assign(cells, 0.0);
    std::vector<SourceStatistics> statistics(static_cast<std::size_t>(rows));
    bool read = layout.byBlocks
                    ? ReadByBlocks(*resampling, first, rows, reader, &statistics, unread)
                    : ReadByWindow(*resampling, first, rows, reader, &statistics, unread);
    if (!read) {
        return false;
    }
    *result = TaskResult{};
    for (int r = 0; r < rows; ++r) {
        const double* rowSums = &reader->sums[static_cast<std::size_t>(r) * width];
        const double* rowWeights = &reader->weights[static_cast<std::size_t>(r) * width];
        AddRow(first + r, Additions::OwnTask, rowSums, rowWeights, 0, width, resampling);
        if (AddsToEarlierTasks(first + r, *resampling)) {
            result->laterRows.push_back(first + r);
            result->laterSums.insert(result->laterSums.end(), rowSums, rowSums + width);
            result->laterWeights.insert(result->laterWeights.end(), rowWeights, rowWeights + width);
        }
        SourceStatistics& row = statistics[static_cast<std::size_t>(r)];
        row.valid.top = first + r;
        MergeStatistics(row, &result->statistics);
    }
    return true;
}

void FinishGrid(const Accumulator& accumulator, HeightField* grid) {
    for (std::size_t i = 0; i < grid->heights.size(); ++i) {
        grid->heights[i] = accumulator.weights[i] > 1e-9
                               ? static_cast<float>(accumulator.sums[i] / accumulator.weights[i])
                               : std::numeric_limits<float>::quiet_NaN();
    }
}

} // namespace

bool ResampleElevation(const ElevationSource& source, const SourceWindow& window, HeightField* grid,
                       SourceStatistics* statistics, const ImportProgress* progress,
                       ThreadTeam* team, std::string* reason) {
    int width = grid->width;
    std::size_t cells = static_cast<std::size_t>(width) * grid->height;
    ReadLayout layout = LayoutOf(source, width);
    Resampling resampling{
        source,
        BuildAxisWeights(source.width, window.left, window.width, width, source.columnsFromEast),
        BuildAxisWeights(source.height, window.top, window.height, grid->height,
                         source.rowsFromSouth),
        layout,
        {},
        Accumulator{width, std::vector<double>(cells, 0.0), std::vector<double>(cells, 0.0)}};
    resampling.owner = OwningTasks(resampling.down, layout.taskRows);
    int batchTasks = kTasksABatchPerThread * team->Size();
    std::vector<TaskResult> results(static_cast<std::size_t>(std::min(batchTasks, layout.tasks)));
    // A reader of windows holds whole rows of the source: their number bounds the readers.
    int readerLimit =
        layout.byBlocks
            ? team->Size()
            : static_cast<int>(std::clamp<long long>(
                  kReadSamples / (static_cast<long long>(layout.taskRows) * source.width), 1,
                  team->Size()));
    ReaderPool readers(source, readerLimit);
    std::atomic<int> unreadRow{INT_MAX};
    int batchFirst = 0;
    // Each task reads its rows through a reader of its own, blends them and adds them to the
    // output rows no other task adds to.
    auto read = [&](std::size_t task) {
        Reader* reader = readers.Take();
        int unread = INT_MAX;
        int number = batchFirst + static_cast<int>(task);
        if (!RunTask(number, reader, &resampling, &results[task], &unread)) {
            // The first row that failed, whichever thread read it first.
            int first = unreadRow.load();
            while (unread < first && !unreadRow.compare_exchange_weak(first, unread)) {
            }
        }
        readers.Give(reader);
    };
    int batchSize = 0;
    // Then the rows that reach output rows owned by an earlier task, in file order.
    auto addLater = [&](std::size_t task) {
        int begin = static_cast<int>(task) * kColumnsATask;
        int end = std::min(width, begin + kColumnsATask);
        for (int t = 0; t < batchSize; ++t) {
            const TaskResult& result = results[static_cast<std::size_t>(t)];
            for (std::size_t i = 0; i < result.laterRows.size(); ++i) {
                AddRow(result.laterRows[i], Additions::EarlierTasks, &result.laterSums[i * width],
                       &result.laterWeights[i * width], begin, end, &resampling);
            }
        }
    };
    *statistics = SourceStatistics{};
    ForgetGdalError();
    progress->Report("reading", 0.0);
    for (; batchFirst < layout.tasks; batchFirst += batchSize) {
        batchSize = std::min(batchTasks, layout.tasks - batchFirst);
        team->Run(static_cast<std::size_t>(batchSize), read);
        if (unreadRow.load() != INT_MAX) {
            *reason = WithGdalError("cannot be read past row " + std::to_string(unreadRow.load()));
            return false;
        }
        team->Run(static_cast<std::size_t>((width + kColumnsATask - 1) / kColumnsATask), addLater);
        for (int t = 0; t < batchSize; ++t) {
            MergeStatistics(results[static_cast<std::size_t>(t)].statistics, statistics);
        }
        int rowsRead = std::min(source.height, (batchFirst + batchSize) * layout.taskRows);
        progress->Report("reading", static_cast<double>(rowsRead) / source.height);
    }
    if (!FitsTheGrid(*statistics, reason)) {
        return false;
    }
    FinishGrid(resampling.accumulator, grid);
    return true;
}
