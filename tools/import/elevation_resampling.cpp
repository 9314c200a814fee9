#include "tools/import/elevation_resampling.h"

#include "terrain/thread_team.h"
#include "tools/import/gdal_errors.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Output cells blended from source rows and held at once, before they are added up.
constexpr long long kStripCells = 1 << 20;
// Source samples one task reads and blends.
constexpr long long kTaskSamples = 1 << 18;
// Source samples all readers hold at once, at most.
constexpr long long kReadSamples = 1 << 23;
// Blocks of up to this many rows are read whole by one task.
constexpr int kTallestWholeBlock = 256;

// The rows one task reads. A file stored in blocks of several rows (tiles, strips) decodes a
// block for every handle that reads from it, so tasks take whole blocks where they are not too
// tall.
int TaskRows(const ElevationSource& source) {
    int blockWidth = 0;
    int blockHeight = 0;
    GDALGetBlockSize(source.band, &blockWidth, &blockHeight);
    int rows = static_cast<int>(std::max<long long>(1, kTaskSamples / source.width));
    if (blockHeight > 1 && blockHeight <= kTallestWholeBlock) {
        rows = std::max(blockHeight, rows / blockHeight * blockHeight);
    }
    return std::min(rows, source.height);
}

// For each source sample along one axis, the output cells it adds to and with what weight.
struct AxisWeights {
    int cells = 0;
    std::vector<int> start; // entries of source i: start[i] to start[i + 1]
    std::vector<int> cell;
    std::vector<float> weight;
};

// Output cell k covers source positions [k r, (k + 1) r) with r = sources / cells. Shrinking
// (r >= 1): every source sample adds to the cells it overlaps, by the length of the overlap.
// Enlarging: cell k takes the bilinear blend of the two samples around its centre.
AxisWeights BuildAxisWeights(int sources, int cells, bool reversed) {
    std::vector<std::vector<std::pair<int, float>>> perSource(sources);
    double ratio = static_cast<double>(sources) / cells;
    for (int k = 0; k < cells; ++k) {
        if (ratio >= 1.0) {
            double begin = k * ratio;
            double end = (k + 1) * ratio;
            int last = std::min(sources - 1, static_cast<int>(std::ceil(end)) - 1);
            for (int i = static_cast<int>(begin); i <= last; ++i) {
                double overlap = std::min(end, i + 1.0) - std::max(begin, static_cast<double>(i));
                if (overlap > 0.0) {
                    perSource[i].push_back({k, static_cast<float>(overlap)});
                }
            }
        } else {
            double centre = (k + 0.5) * ratio - 0.5;
            int below = static_cast<int>(std::floor(centre));
            float t = static_cast<float>(centre - below);
            int first = std::clamp(below, 0, sources - 1);
            int second = std::clamp(below + 1, 0, sources - 1);
            perSource[first].push_back({k, 1.0f - t});
            perSource[second].push_back({k, t});
        }
    }
    AxisWeights weights;
    weights.cells = cells;
    weights.start.push_back(0);
    for (int i = 0; i < sources; ++i) {
        for (const auto& [cell, weight] : perSource[reversed ? sources - 1 - i : i]) {
            weights.cell.push_back(cell);
            weights.weight.push_back(weight);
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

struct Accumulator {
    int width;
    std::vector<double> sums;
    std::vector<double> weights;
};

// A handle on the source's band that one thread at a time reads rows through, and the rows it
// last read.
struct Reader {
    // The source opened again for this reader; null when it reads through the source's own.
    GDALDatasetH dataset = nullptr;
    GDALRasterBandH band = nullptr;
    std::vector<double> rows;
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

// A strip of source rows blended along x: row r's blend in sums and weights[r x output width
// ...], what it held in statistics[r].
struct BlendedStrip {
    int first = 0;
    int rows = 0;
    std::vector<double> sums;
    std::vector<double> weights;
    std::vector<SourceStatistics> statistics;
};

// Blends one source row along x into the row buffers, noting the valid heights.
void BlendRow(const double* row, const ElevationSource& source, const AxisWeights& across,
              double* rowSums, double* rowWeights, SourceStatistics* statistics) {
    *statistics = SourceStatistics{};
    std::fill(rowSums, rowSums + across.cells, 0.0);
    std::fill(rowWeights, rowWeights + across.cells, 0.0);
    for (int j = 0; j < source.width; ++j) {
        double value = row[j];
        if (!IsValid(value, source)) {
            continue;
        }
        if (statistics->validSamples == 0) {
            statistics->lowest = statistics->highest = value;
        }
        statistics->lowest = std::min(statistics->lowest, value);
        statistics->highest = std::max(statistics->highest, value);
        ++statistics->validSamples;
        for (int e = across.start[j]; e < across.start[j + 1]; ++e) {
            rowSums[across.cell[e]] += across.weight[e] * value;
            rowWeights[across.cell[e]] += across.weight[e];
        }
    }
}

// Adds the blended row, columns `begin` to `end`, to the output rows the source row reaches.
void AddRow(int sourceRow, const AxisWeights& down, const double* rowSums, const double* rowWeights,
            int begin, int end, Accumulator* accumulator) {
    for (int e = down.start[sourceRow]; e < down.start[sourceRow + 1]; ++e) {
        double weight = down.weight[e];
        std::size_t base = static_cast<std::size_t>(down.cell[e]) * accumulator->width;
        for (int x = begin; x < end; ++x) {
            accumulator->sums[base + x] += weight * rowSums[x];
            accumulator->weights[base + x] += weight * rowWeights[x];
        }
    }
}

// Adds what one source row held to what the rows before it held.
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
}

void FinishGrid(const Accumulator& accumulator, HeightField* grid) {
    for (std::size_t i = 0; i < grid->heights.size(); ++i) {
        grid->heights[i] = accumulator.weights[i] > 1e-9
                               ? static_cast<float>(accumulator.sums[i] / accumulator.weights[i])
                               : std::numeric_limits<float>::quiet_NaN();
    }
}

} // namespace

bool ResampleElevation(const ElevationSource& source, HeightField* grid,
                       SourceStatistics* statistics, const ImportProgress* progress,
                       ThreadTeam* team, std::string* reason) {
    int width = grid->width;
    int height = grid->height;
    AxisWeights across = BuildAxisWeights(source.width, width, source.columnsFromEast);
    AxisWeights down = BuildAxisWeights(source.height, height, source.rowsFromSouth);
    std::size_t cells = static_cast<std::size_t>(width) * height;
    Accumulator accumulator{width, std::vector<double>(cells, 0.0),
                            std::vector<double>(cells, 0.0)};
    // A task's rows bound what it reads; a strip's rows, whole tasks, bound the blends held at
    // once.
    int taskRows = TaskRows(source);
    int stripRows = static_cast<int>(
        std::clamp<long long>(kStripCells / width / taskRows * taskRows, taskRows, source.height));
    int readerLimit = static_cast<int>(std::clamp<long long>(
        kReadSamples / (static_cast<long long>(taskRows) * source.width), 1, team->Size()));
    BlendedStrip strip;
    strip.sums.resize(static_cast<std::size_t>(stripRows) * width);
    strip.weights.resize(static_cast<std::size_t>(stripRows) * width);
    strip.statistics.resize(static_cast<std::size_t>(stripRows));
    ReaderPool readers(source, readerLimit);
    std::atomic<int> unreadRow{INT_MAX};
    // Each task reads its rows through a reader of its own and blends them.
    auto readAndBlend = [&](std::size_t task) {
        int first = static_cast<int>(task) * taskRows;
        int rows = std::min(taskRows, strip.rows - first);
        int sourceRow = strip.first + first;
        Reader* reader = readers.Take();
        reader->rows.resize(static_cast<std::size_t>(taskRows) * source.width);
        if (GDALRasterIO(reader->band, GF_Read, 0, sourceRow, source.width, rows,
                         reader->rows.data(), source.width, rows, GDT_Float64, 0, 0) != CE_None) {
            // The first row that failed, whichever thread read it first.
            int unread = unreadRow.load();
            while (sourceRow < unread && !unreadRow.compare_exchange_weak(unread, sourceRow)) {
            }
            readers.Give(reader);
            return;
        }
        for (int r = 0; r < rows; ++r) {
            std::size_t row = static_cast<std::size_t>(first + r);
            BlendRow(&reader->rows[static_cast<std::size_t>(r) * source.width], source, across,
                     &strip.sums[row * width], &strip.weights[row * width], &strip.statistics[row]);
        }
        readers.Give(reader);
    };
    // Columns of the output added to at a time: each cell's sums grow in source row order
    // whatever the number of threads, so the grid is the same on any.
    constexpr int kColumnsATask = 64;
    auto add = [&](std::size_t task) {
        int begin = static_cast<int>(task) * kColumnsATask;
        int end = std::min(width, begin + kColumnsATask);
        for (int r = 0; r < strip.rows; ++r) {
            AddRow(strip.first + r, down, &strip.sums[static_cast<std::size_t>(r) * width],
                   &strip.weights[static_cast<std::size_t>(r) * width], begin, end, &accumulator);
        }
    };
    *statistics = SourceStatistics{};
    ForgetGdalError();
    for (int first = 0; first < source.height; first += stripRows) {
        strip.first = first;
        strip.rows = std::min(stripRows, source.height - first);
        team->Run(static_cast<std::size_t>((strip.rows + taskRows - 1) / taskRows), readAndBlend);
        if (unreadRow.load() != INT_MAX) {
            *reason = WithGdalError("cannot be read past row " + std::to_string(unreadRow.load()));
            return false;
        }
        team->Run(static_cast<std::size_t>((width + kColumnsATask - 1) / kColumnsATask), add);
        for (int r = 0; r < strip.rows; ++r) {
            MergeStatistics(strip.statistics[r], statistics);
        }
        progress->Report("reading", static_cast<double>(first + strip.rows) / source.height);
    }
    if (!FitsTheGrid(*statistics, reason)) {
        return false;
    }
    FinishGrid(accumulator, grid);
    return true;
}
