/*
 * Tests tile sources over tiled TIFF files of heights and colours, opened by path or through range
 * readers. The fixture writes the files into a temporary folder, an open fills a TileSource, and
 * tiles are read through the source's function pointers with its `state` into buffers sized
 * beforehand, until CloseTileSource ends it. What is read is compared with GDAL's reading or with
 * an earlier reading by a source. A FileRangeLog keeps the byte ranges asked of a reader, which
 * shows how many reads a tile costs and lets a test make a range fail. Further tests cover
 * threads, memory use, refused files and damaged tiles.
 */
#include "terrain/tile_source.h"

#include "terrain/heightmap_format.h"
#include "tests/support/file_contents.h"
#include "tests/support/file_range_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/terrain/tile_pyramid_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Gives a tile buffers of the source's size: in tiles of 64 that is 4096 heights and, where the
// source has colours, 12288 colour bytes. Without colours `rgb` stays empty.
TileData SizedTile(const TileSource& source) {
    std::size_t samples = static_cast<std::size_t>(source.shape.tileSize) * source.shape.tileSize;
    TileData tile;
    tile.heights.resize(samples);
    tile.rgb.resize(source.hasColours ? 3 * samples : 0);
    return tile;
}

// Every sample of the tile against GDAL's reading of its level; past GDAL's level, nodata.
void ExpectTileAsGdalReadsIt(const TileSource& source, TileKey key, const TileData& tile,
                             const GdalLevel& heights, const GdalLevel* colours) {
    int size = source.shape.tileSize;
    // Differences are counted and checked once at the end, so that a tile from the wrong place
    // gives one failure and not thousands.
    int mismatches = 0;
    for (int row = 0; row < size; ++row) {
        for (int column = 0; column < size; ++column) {
            int x = key.column * size + column;
            int y = key.row * size + row;
            // Tiles at the east and south edges reach past the image: in a level 300 wide with
            // tiles of 64, column 44 of tile 4 is x = 300, the first one outside.
            bool inside = x < heights.width && y < heights.height;
            std::size_t at = static_cast<std::size_t>(row) * size + column;
            // Means something only inside the level: for an x past the width it would point into
            // the next row, so it is used only where `inside` holds.
            std::size_t there = static_cast<std::size_t>(y) * heights.width + x;
            std::uint16_t wanted = inside ? heights.samples[there] : kNodataSample;
            mismatches += tile.heights[at] != wanted;
            for (int channel = 0; colours != nullptr && channel < 3; ++channel) {
                // GDAL's samples are interleaved by pixel, and the colours' level has the heights'
                // width, so the same index times 3 finds the pixel. Outside the image the colours
                // are expected to be a middle grey.
                std::uint16_t colour = inside ? colours->samples[3 * there + channel] : 128;
                mismatches += tile.rgb[3 * at + channel] != colour;
            }
        }
    }
    EXPECT_EQ(0, mismatches) << "level " << key.level << " column " << key.column << " row "
                             << key.row;
}

// The two ways a tiled scene's files are opened: by their paths, and through range readers as a
// remote scene's files are (over the same files, named by their paths), whose reads `log` keeps.
struct Opening {
    const char* name;
    // One signature for both ways, so that a test can loop over them; opening by paths leaves the
    // log alone.
    bool (*open)(const std::string& heights, const std::string& colours, FileRangeLog* log,
                 TileSource* source, std::string* why);
};

bool OpenByPaths(const std::string& heights, const std::string& colours, FileRangeLog*,
                 TileSource* source, std::string* why) {
    return OpenTiffTileSource(heights.c_str(), colours.c_str(), source, why);
}

bool OpenThroughReaders(const std::string& heights, const std::string& colours, FileRangeLog* log,
                        TileSource* source, std::string* why) {
    RemoteTileFile heightsFile{RangeReader(), heights};
    RemoteTileFile coloursFile{RangeReader(), colours};
    if (!OpenFileRangeReader(heights, log, &heightsFile.reader) ||
        (!colours.empty() && !OpenFileRangeReader(colours, log, &coloursFile.reader))) {
        // The heights' reader may be open already when the colours' fails, and no source has taken
        // it over yet, so it is closed here.
        CloseRangeReader(&heightsFile.reader);
        *why = "the test's files cannot be opened";
        return false;
    }
    // The readers go to the source with this call; the tests do not close them afterwards, whether
    // it succeeds or not.
    return OpenRemoteTileSource(heightsFile, coloursFile, source, why);
}

// Tests that loop over this table hold both ways of opening to the same results.
const Opening kOpenings[] = {{"by paths", OpenByPaths}, {"through readers", OpenThroughReaders}};

// A pyramid to write and read back. Its levels follow from the image's and the tiles' sizes: 300 x
// 200 in tiles of 64 gets overviews of 150 x 100, 75 x 50 and 37 x 25, the last of which fits in
// one tile.
struct PyramidCase {
    const char* name;
    int width, height, tileSize;
    const char* colours; // compression, or null for no colours file
};

TEST(TiffTileSourceTest, EveryTileOfEveryLevelHoldsWhatGdalReads) {
    const PyramidCase cases[] = {
        {"several levels, JPEG colours", 300, 200, 64, "JPEG"},
        {"sides that GDAL halves rounding down, DEFLATE colours", 301, 129, 64, "DEFLATE"},
        {"heights alone", 200, 300, 128, nullptr},
        {"one tile, no overview", 50, 40, 64, "JPEG"},
    };
    for (const Opening& opening : kOpenings) {
        for (const PyramidCase& pyramid : cases) {
            SCOPED_TRACE(std::string(pyramid.name) + ", " + opening.name);
            // A new folder for each case, so that no file of the case before can be read by
            // mistake.
            TempFolder folder;
            std::string heightsPath = folder.File("heights.tif");
            std::string coloursPath = pyramid.colours ? folder.File("colours.tif") : "";
            WriteHeightsCog(heightsPath, pyramid.width, pyramid.height, pyramid.tileSize);
            if (pyramid.colours != nullptr) {
                WriteColoursCog(coloursPath, pyramid.width, pyramid.height, pyramid.tileSize,
                                pyramid.colours);
            }
            TileSource source;
            std::string why;
            FileRangeLog log;
            ASSERT_TRUE(opening.open(heightsPath, coloursPath, &log, &source, &why)) << why;
            EXPECT_EQ(pyramid.width, source.shape.width);
            EXPECT_EQ(pyramid.height, source.shape.height);
            EXPECT_EQ(pyramid.tileSize, source.shape.tileSize);
            EXPECT_EQ(pyramid.colours != nullptr, source.hasColours);
            int top = source.shape.levelCount - 1;
            // The product is 1 only when the coarsest level is one tile across and one down.
            EXPECT_EQ(1, source.shape.TilesAcross(top) * source.shape.TilesDown(top));
            ASSERT_NE(nullptr, source.bytesRead);
            // The counter leaves out what the open itself read of headers and directories; the
            // sums below rely on it starting at zero.
            EXPECT_EQ(0u, source.bytesRead(source.state));
            std::uint64_t first = 0;
            for (int level = 0; level < source.shape.levelCount; ++level) {
                GdalLevel heights = ReadLevelWithGdal(heightsPath, level);
                GdalLevel colours =
                    pyramid.colours ? ReadLevelWithGdal(coloursPath, level) : heights;
                // The source's level may be one sample wider than GDAL's: half of 301 is 150
                // rounded down and 151 rounded up. The samples in between are expected as nodata.
                EXPECT_LE(source.shape.LevelWidth(level) - 1, heights.width);
                for (int row = 0; row < source.shape.TilesDown(level); ++row) {
                    for (int column = 0; column < source.shape.TilesAcross(level); ++column) {
                        TileKey key{level, column, row};
                        TileData tile = SizedTile(source);
                        ASSERT_TRUE(source.read(source.state, key, &tile, &why)) << why;
                        // Keeps the count after the very first tile, which the loops make tile (0,
                        // 0) of level 0. The second reading of that tile further down is measured
                        // against it.
                        first = first == 0 ? source.bytesRead(source.state) : first;
                        ExpectTileAsGdalReadsIt(source, key, tile, heights,
                                                pyramid.colours ? &colours : nullptr);
                    }
                }
            }
            // What the reads took from the files: each tile's compressed bytes, so the files' size
            // less their headers and directories (a few KB a level) for every tile once, and a
            // tile's bytes again for a tile read again.
            std::uint64_t all = source.bytesRead(source.state);
            std::uint64_t files = FileContents(heightsPath).size() +
                                  (pyramid.colours ? FileContents(coloursPath).size() : 0);
            EXPECT_LE(all, files);
            // An allowance of 4096 bytes for each level of each file: 4 levels in two files make
            // 32768 bytes that the tiles' reads may leave out.
            std::uint64_t headers = 4096u * source.shape.levelCount * (pyramid.colours ? 2 : 1);
            EXPECT_GE(all + headers, files) << all << " of " << files;
            TileData again = SizedTile(source);
            ASSERT_TRUE(source.read(source.state, {0, 0, 0}, &again, &why)) << why;
            // Nothing is kept from the first reading of the tile: reading it again takes the same
            // number of bytes from the files again.
            EXPECT_EQ(all + first, source.bytesRead(source.state));
            CloseTileSource(&source);
            // Closing clears the function pointer, and a null `read` is also how the refusal test
            // recognises a source that was not opened.
            EXPECT_EQ(nullptr, source.read);
        }
    }
}

// The loader threads read at once, each through handles of its own.
TEST(TiffTileSourceTest, ThreadsReadingAtOnceReadWhatOneReads) {
    TempFolder folder;
    WriteHeightsCog(folder.File("h.tif"), 512, 384, 64);
    WriteColoursCog(folder.File("c.tif"), 512, 384, 64, "JPEG");
    TileSource source;
    std::string why;
    ASSERT_TRUE(OpenTiffTileSource(folder.File("h.tif").c_str(), folder.File("c.tif").c_str(),
                                   &source, &why))
        << why;
    // Every tile of every level: 48 + 12 + 4 + 1 = 65 for 512 x 384 samples in tiles of 64.
    std::vector<TileKey> keys;
    for (int level = 0; level < source.shape.levelCount; ++level) {
        for (int row = 0; row < source.shape.TilesDown(level); ++row) {
            for (int column = 0; column < source.shape.TilesAcross(level); ++column) {
                keys.push_back({level, column, row});
            }
        }
    }
    // What one thread reads from the same source, before the others start, is the reference; the
    // threads only read from it.
    std::vector<TileData> alone;
    for (TileKey key : keys) {
        alone.push_back(SizedTile(source));
        ASSERT_TRUE(source.read(source.state, key, &alone.back(), &why)) << why;
    }
    constexpr int kThreads = 4;
    // Each thread adds to its own element, so the counts need no lock, and the main thread looks
    // at them only after the joins.
    std::vector<int> differences(kThreads, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread's number is captured by value, since the loop changes it while the threads
        // run. The rest is captured by reference and outlives them because of the joins below.
        threads.emplace_back([&, thread] {
            TileData tile = SizedTile(source);
            std::string failure;
            for (std::size_t round = 0; round < 3 * keys.size(); ++round) {
                // Each thread starts 5 tiles after the one before and steps by 7. As 7 shares no
                // factor with 65, every thread meets each tile three times in its 195 rounds, in
                // an order that jumps between places and levels.
                std::size_t which = (round * 7 + thread * 5) % keys.size();
                bool read = source.read(source.state, keys[which], &tile, &failure);
                // A failed read counts as a difference too, so the threads make no assertions
                // themselves.
                differences[thread] +=
                    !read || tile.heights != alone[which].heights || tile.rgb != alone[which].rgb;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::vector<int>(kThreads, 0), differences);
    // The threads use the source's state, so it can be closed only once they have all been joined.
    CloseTileSource(&source);
}

// After the open, a remote file is read for its tiles' data alone: libtiff's reads of its
// directories and of a level's tile offsets, again at each change of level, come from what the
// open fetched, not from the server again.
TEST(TiffTileSourceTest, ChangesOfLevelFetchNothingButTheTiles) {
    TempFolder folder;
    std::string heightsPath = folder.File("h.tif");
    WriteHeightsCog(heightsPath, 512, 384, 64);
    FileRangeLog log;
    TileSource remote;
    std::string why;
    ASSERT_TRUE(OpenThroughReaders(heightsPath, "", &log, &remote, &why)) << why;
    // Drops the reads of the open, so that the log holds only what the tile reads below ask for.
    log.ForgetReads();
    // Each key is of another level than the one before it, so each read after the first makes a
    // change of level.
    const TileKey keys[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {1, 1, 0}, {0, 2, 1}};
    std::vector<TileExtent> extents;
    for (TileKey key : keys) {
        TileData tile = SizedTile(remote);
        EXPECT_TRUE(remote.read(remote.state, key, &tile, &why)) << why;
        // GDAL opens the file by its path here, not through the logged reader, so this look-up
        // adds nothing to the reads counted below.
        extents.push_back(TileExtentInFile(heightsPath, key.level, key.column, key.row));
    }
    std::vector<FileRangeLog::Range> reads = log.Reads();
    // One read a tile, 6 in all; a directory fetched again would make it more.
    EXPECT_EQ(reads.size(), std::size(keys));
    for (const FileRangeLog::Range& range : reads) {
        bool ofATile = std::any_of(extents.begin(), extents.end(), [&](const TileExtent& tile) {
            // Only the start is compared: a read may run past the tile's own bytes up to where the
            // next tile's data begin, as the test of neighbours below checks.
            return range.offset == static_cast<std::uint64_t>(tile.offset);
        });
        EXPECT_TRUE(ofATile) << range.offset << " + " << range.length;
    }
    CloseTileSource(&remote);
}

// A reader of a remote file (the heights' or the colours') whose tile reads wait, once `armed`,
// until the other file's reader has been asked too: the two files' tile reads must be in flight
// together for either to be served. Waits are bounded, so that reads one after the other fail
// rather than hang.
struct MeetingReaders {
    // Guards `armed` and `asked`. Waiting on `met` gives the lock up, which is what lets the other
    // file's read in to count itself.
    std::mutex mutex;
    std::condition_variable met;
    // False while the source is being opened, when a read of one file may have no partner from the
    // other and would wait until it fails.
    bool armed = false;
    int asked = 0; // reads of either file begun since `armed`
};

// The state behind one file's reader: the real reader it passes reads on to, and the meeting that
// both files share.
struct MeetingReader {
    RangeReader file;
    MeetingReaders* meeting = nullptr;
};

bool ReadWhenBothAreAsked(void* state, std::uint64_t offset, std::size_t length, std::uint8_t* into,
                          std::string* why) {
    auto* reader = static_cast<MeetingReader*>(state);
    MeetingReaders& meeting = *reader->meeting;
    {
        std::unique_lock<std::mutex> lock(meeting.mutex);
        if (meeting.armed) {
            // Counted before the wait, so the read that comes second finds 2 at once and goes on,
            // and its notification wakes the first. Later reads find 2 or more and do not wait
            // until the count is set back to 0.
            ++meeting.asked;
            meeting.met.notify_all();
            if (!meeting.met.wait_for(lock, std::chrono::seconds(3),
                                      [&] { return meeting.asked >= 2; })) {
                *why = "the other file's read did not come";
                return false;
            }
        }
    }
    // Reached after the lock is released, so that the two files' reads can run at the same time.
    return reader->file.read(reader->file.state, offset, length, into, why);
}

// Ends the wrapped reader first and then the wrapper, which the test made with `new` and handed
// over as the reader's state.
void CloseMeetingReader(void* state) {
    auto* reader = static_cast<MeetingReader*>(state);
    CloseRangeReader(&reader->file);
    delete reader;
}

// A tile's heights and colours are fetched at once, not one after the other: a remote server's
// round trip is paid once a tile.
TEST(TiffTileSourceTest, ATilesHeightsAndColoursAreFetchedTogether) {
    TempFolder folder;
    std::string paths[2] = {folder.File("h.tif"), folder.File("c.tif")};
    WriteHeightsCog(paths[0], 256, 256, 64);
    WriteColoursCog(paths[1], 256, 256, 64, "JPEG");
    FileRangeLog log;
    MeetingReaders meeting;
    RemoteTileFile files[2];
    for (int f = 0; f < 2; ++f) {
        auto* reader = new MeetingReader{RangeReader(), &meeting};
        // Comes before the wrapper is put together below, which copies the size from the reader
        // opened here.
        ASSERT_TRUE(OpenFileRangeReader(paths[f], &log, &reader->file));
        // From here CloseMeetingReader is responsible for the allocation, through the `state`
        // pointer.
        files[f] = {RangeReader{reader, reader->file.size, ReadWhenBothAreAsked, CloseMeetingReader,
                                reader->file.bytesFetched},
                    paths[f]};
    }
    TileSource remote;
    std::string why;
    ASSERT_TRUE(OpenRemoteTileSource(files[0], files[1], &remote, &why)) << why;
    for (TileKey key : {TileKey{0, 1, 2}, TileKey{1, 0, 1}}) {
        {
            // The count goes back to 0 for each tile; left at 2 from the first tile, it would let
            // the second pass without any meeting.
            std::lock_guard<std::mutex> hold(meeting.mutex);
            meeting.armed = true;
            meeting.asked = 0;
        }
        TileData tile = SizedTile(remote);
        EXPECT_TRUE(remote.read(remote.state, key, &tile, &why)) << why;
    }
    CloseTileSource(&remote);
}

// Tiles read together whose data lie next to each other in a file are fetched in one read of it;
// a tile whose bytes are not served fails alone, with no reason of its own (the file's reader
// names the problem), its neighbours read as they were.
TEST(TiffTileSourceTest, NeighboursReadTogetherAreFetchedInOneReadOfEachFile) {
    TempFolder folder;
    std::string heightsPath = folder.File("h.tif");
    std::string coloursPath = folder.File("c.tif");
    WriteHeightsCog(heightsPath, 512, 384, 64);
    WriteColoursCog(coloursPath, 512, 384, 64, "JPEG");
    // A second source over the same files, opened by path, gives the tiles that the remote one is
    // compared with.
    TileSource onDisk;
    std::string why;
    ASSERT_TRUE(OpenTiffTileSource(heightsPath.c_str(), coloursPath.c_str(), &onDisk, &why)) << why;
    // A log for each file, so that a range can fail in the heights alone and each file's reads can
    // be counted by themselves.
    FileRangeLog heightsLog, coloursLog;
    RemoteTileFile heights{RangeReader(), heightsPath};
    RemoteTileFile colours{RangeReader(), coloursPath};
    ASSERT_TRUE(OpenFileRangeReader(heightsPath, &heightsLog, &heights.reader));
    ASSERT_TRUE(OpenFileRangeReader(coloursPath, &coloursLog, &colours.reader));
    TileSource remote;
    ASSERT_TRUE(OpenRemoteTileSource(heights, colours, &remote, &why)) << why;
    ASSERT_NE(nullptr, remote.readTogether);
    // A tile read alone is read up to where its neighbour's data start, so that the reads of
    // tiles alone and together are made of the same ranges (the disk cache serves either from
    // the other's entries).
    TileExtent alone = TileExtentInFile(heightsPath, 0, 3, 1);
    // The tile to the right in the same row, whose data the checks below expect to follow in the
    // file.
    TileExtent next = TileExtentInFile(heightsPath, 0, 4, 1);
    heightsLog.ForgetReads();
    TileData single = SizedTile(remote);
    ASSERT_TRUE(remote.read(remote.state, {0, 3, 1}, &single, &why)) << why;
    std::vector<FileRangeLog::Range> singleReads;
    for (const FileRangeLog::Range& range : heightsLog.Reads()) {
        // Picks out the reads that hold some of this tile's data; reads of anything else do not
        // count here.
        if (range.Touches(static_cast<std::uint64_t>(alone.offset),
                          static_cast<std::uint64_t>(alone.bytes))) {
            singleReads.push_back(range);
        }
    }
    ASSERT_EQ(1u, singleReads.size());
    EXPECT_EQ(static_cast<std::uint64_t>(alone.offset), singleReads[0].offset);
    // The read ends exactly where the neighbour starts. For example, a tile of 200 bytes at 1000
    // with a neighbour at 1208 is read as 208 bytes.
    EXPECT_EQ(static_cast<std::uint64_t>(next.offset),
              singleReads[0].offset + singleReads[0].length);
    // Makes sure the check above says something: there are bytes between the two tiles, so a read
    // of the tile's data alone would end earlier.
    EXPECT_LT(alone.offset + alone.bytes, next.offset);
    constexpr int kCount = 4;
    // Columns 2 to 5 of one row, given out of order: a single read can cover them only if they are
    // put into the file's order first, while the results still have to come back by their place
    // here.
    const TileKey keys[kCount] = {{0, 3, 1}, {0, 4, 1}, {0, 2, 1}, {0, 5, 1}};
    struct Round {
        const char* name;
        int unserved; // the place of the tile whose heights are not served, or -1
    };
    // The round with everything served comes first, because a failure set in the log is not taken
    // back within this test.
    for (Round round : {Round{"all served", -1}, Round{"one tile not served", 1}}) {
        SCOPED_TRACE(round.name);
        if (round.unserved >= 0) {
            TileKey key = keys[round.unserved];
            TileExtent extent = TileExtentInFile(heightsPath, key.level, key.column, key.row);
            // Makes reads of this tile's bytes fail in the heights file only; the colours are
            // still served.
            heightsLog.Fail({static_cast<std::uint64_t>(extent.offset),
                             static_cast<std::uint64_t>(extent.bytes)});
        }
        heightsLog.ForgetReads();
        coloursLog.ForgetReads();
        std::vector<TileData> tiles(kCount, SizedTile(remote));
        TileData* into[kCount];
        for (int place = 0; place < kCount; ++place) {
            into[place] = &tiles[static_cast<std::size_t>(place)];
        }
        bool read[kCount];
        std::string whys[kCount];
        // `into`, `read` and `whys` each have one element a key, in the order of `keys`, so that
        // every tile gets its own result and its own reason.
        remote.readTogether(remote.state, keys, into, kCount, read, whys);
        for (int place = 0; place < kCount; ++place) {
            SCOPED_TRACE(place);
            if (place == round.unserved) {
                EXPECT_FALSE(read[place]);
                EXPECT_EQ("", whys[place]);
                continue;
            }
            ASSERT_TRUE(read[place]) << whys[place];
            // The tile read alone from disk has to match the one read in company, in heights and
            // in colours.
            TileData alone = SizedTile(onDisk);
            ASSERT_TRUE(onDisk.read(onDisk.state, keys[place], &alone, &why)) << why;
            EXPECT_EQ(alone.heights, tiles[static_cast<std::size_t>(place)].heights);
            EXPECT_EQ(alone.rgb, tiles[static_cast<std::size_t>(place)].rgb);
        }
        // The reads that took some tile's data: one of each file for all four when they are
        // served; else, in the heights, the failed one and one for each tile alone.
        for (auto [log, path] : {std::pair{&heightsLog, heightsPath}, {&coloursLog, coloursPath}}) {
            SCOPED_TRACE(path);
            std::vector<TileExtent> extents;
            for (TileKey key : keys) {
                // The ranges are looked up for each file separately, since the same tile lies at
                // different offsets in the heights and the colours.
                extents.push_back(TileExtentInFile(path, key.level, key.column, key.row));
            }
            std::vector<FileRangeLog::Range> reads;
            for (const FileRangeLog::Range& range : log->Reads()) {
                bool touches = false;
                for (TileExtent extent : extents) {
                    touches = touches || range.Touches(static_cast<std::uint64_t>(extent.offset),
                                                       static_cast<std::uint64_t>(extent.bytes));
                }
                if (touches) {
                    // A range is added once, however many of the four tiles it touches.
                    reads.push_back(range);
                }
            }
            if (round.unserved >= 0) {
                if (log == &heightsLog) {
                    // 5 reads: the joint one that failed, and then one for each of the 4 tiles,
                    // including the tile that fails again. The colours' reads are not counted in
                    // this round.
                    EXPECT_EQ(1u + kCount, reads.size());
                }
                continue;
            }
            ASSERT_EQ(1u, reads.size());
            for (TileExtent extent : extents) {
                // The single read has to begin at or before the first tile's data and end at or
                // after the last one's, which checking it against each tile brings out.
                EXPECT_LE(reads[0].offset, static_cast<std::uint64_t>(extent.offset));
                EXPECT_GE(reads[0].offset + reads[0].length,
                          static_cast<std::uint64_t>(extent.offset + extent.bytes));
            }
        }
    }
    CloseTileSource(&remote);
    CloseTileSource(&onDisk);
}

// A set of files that the open has to refuse, and the words it has to give for it.
struct RefusalCase {
    const char* name;
    std::function<void(const TempFolder&)> write; // writes h.tif and, if it wants, c.tif
    // Whether the colours' path is handed to the open; otherwise the scene is opened with heights
    // alone.
    bool colours;
    // The whole refusal or a part of it, with %h and %c standing for the paths of the heights and
    // the colours files, which are known only once the folder exists.
    const char* reason;
    // Whether veltra(1) shows the refusal's whole line, for files named heights.tif and
    // colours.tif.
    bool inManualPage = false;
};

// The manual page's line for a refusal `why` of files at `heights` and `colours`, as the viewer
// writes it for files named heights.tif and colours.tif, in the page's own escapes.
std::string ManualPageLine(std::string why, const std::string& heights,
                           const std::string& colours) {
    for (auto [path, name] :
         {std::pair{heights, "heights.tif"}, std::pair{colours, "colours.tif"}}) {
        // Replaces the path wherever it occurs. The test for an empty path comes first because an
        // empty string is found at every position, and the loop would not end.
        for (std::size_t at = why.find(path); !path.empty() && at != std::string::npos;
             at = why.find(path)) {
            why.replace(at, path.size(), name);
        }
    }
    std::string line = "veltra: heightmap \"heights.tif\": " + why + "; no terrain is drawn";
    // The page writes a hyphen as a backslash and a hyphen, so "16-bit" is looked for as
    // "16\-bit". The search goes on 2 characters further, past the hyphen just moved, or it would
    // find the same one again.
    for (std::size_t at = line.find('-'); at != std::string::npos; at = line.find('-', at + 2)) {
        line.insert(at, "\\");
    }
    return line;
}

// Tiles of 64 and overviews at a half, a quarter and an eighth, down to a level that fits in one
// tile, so that the sample type or the number of bands is what is left to refuse.
void CogHeightsOfType(const std::string& path, GDALDataType type, int bands) {
    WriteGeoTiff(path, 300, 200, type, bands, {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64"},
                 {2, 4, 8}, 0);
}

namespace {

// The process's resident memory backed by files (its programs' and libraries' pages and those
// of files it maps), in bytes.
long long ResidentFileBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssFile:", 0) == 0) {
            // The line reads like "RssFile: 5120 kB". The number starts after the 8 characters of
            // the name, the conversion skips blanks and stops at the unit, and 5120 kB becomes
            // 5242880 bytes.
            return std::atoll(line.c_str() + 8) * 1024;
        }
    }
    // No such line was found; the test below checks for a value above zero and so stops here
    // instead of comparing with nothing.
    return -1;
}

} // namespace

// The files are read, not mapped into memory: tiles read keep none of the files' pages in the
// process's memory, where a mapping would hold the pages around each tile read, more the more
// tiles a flight reads.
TEST(TiffTileSourceTest, TilesReadKeepNoneOfTheFileInTheProcesssMemory) {
    TempFolder folder;
    // 1024 tiles at full size, so that pages held for each tile read would add up to a clear share
    // of the file.
    WriteHeightsCog(folder.File("h.tif"), 2048, 2048, 64);
    auto fileBytes = static_cast<long long>(std::filesystem::file_size(folder.File("h.tif")));
    TileSource source;
    std::string why;
    ASSERT_TRUE(OpenTiffTileSource(folder.File("h.tif").c_str(), nullptr, &source, &why)) << why;
    TileData tile = SizedTile(source);
    // A first tile brings the decoder's own code into memory before the count.
    ASSERT_TRUE(source.read(source.state, TileKey{0, 0, 0}, &tile, &why)) << why;
    long long before = ResidentFileBytes();
    ASSERT_GT(before, 0);
    for (int row = 0; row < source.shape.TilesDown(0); ++row) {
        for (int column = 0; column < source.shape.TilesAcross(0); ++column) {
            ASSERT_TRUE(source.read(source.state, TileKey{0, column, row}, &tile, &why)) << why;
        }
    }
    // Measured while the source is still open, since closing it would also give up a mapping. A
    // tenth of the file is allowed for, as other code may be loaded into memory in the meantime.
    EXPECT_LT(ResidentFileBytes() - before, fileBytes / 10) << "of a file of " << fileBytes;
    CloseTileSource(&source);
}

TEST(TiffTileSourceTest, FilesOutsideTheProfileAreRefusedWithTheReason) {
    // Read once for all cases; those marked `inManualPage` look for their line in it.
    const std::string manualPage =
        FileContents(std::string(VELTRA_SOURCE_DIR) + "/packaging/veltra.1.in");
    ASSERT_FALSE(manualPage.empty());
    // A heights file that the open accepts, for the cases whose fault lies in the colours.
    auto heights = [](const TempFolder& folder) {
        WriteHeightsCog(folder.File("h.tif"), 300, 200, 64);
    };
    // Several cases give only a piece of the refusal, enough to tell it from the others, because
    // the check looks for the text anywhere in the message.
    const RefusalCase cases[] = {
        {"no such heights file", [](const TempFolder&) {}, false,
         "the heights file \"%h\" cannot be opened"},
        {"not a TIFF file", [](const TempFolder& folder) { folder.Write("h.tif", "P5 1 1 255 x"); },
         false, "the heights file \"%h\" cannot be opened"},
        {"floating-point heights",
         [](const TempFolder& folder) { CogHeightsOfType(folder.File("h.tif"), GDT_Float32, 1); },
         false,
         "the heights file \"%h\" holds one band of 32-bit floating-point samples; a tiled "
         "scene's heights file holds one band of 16-bit unsigned samples (the height x 256)",
         true},
        {"signed heights",
         [](const TempFolder& folder) { CogHeightsOfType(folder.File("h.tif"), GDT_Int16, 1); },
         false, "holds one band of 16-bit signed samples"},
        {"three bands of heights",
         [](const TempFolder& folder) { CogHeightsOfType(folder.File("h.tif"), GDT_UInt16, 3); },
         false, "holds 3 bands of 16-bit unsigned samples"},
        {"strips",
         [](const TempFolder& folder) {
             // Without the TILED option GDAL writes the image in strips.
             WriteGeoTiff(folder.File("h.tif"), 300, 200, GDT_UInt16, 1, {}, {2, 4, 8}, 0);
         },
         false, "the heights file \"%h\" is stored in strips, not in tiles"},
        {"tiles not square",
         [](const TempFolder& folder) {
             WriteGeoTiff(folder.File("h.tif"), 300, 200, GDT_UInt16, 1,
                          {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=32"}, {2, 4, 8}, 0);
         },
         false, "has tiles of 64 x 32 samples; a tiled scene's tiles are square"},
        {"tiles too large",
         [](const TempFolder& folder) {
             // The whole image of 300 x 200 fits in one such tile, so it needs no overview, and
             // the tile size alone is at fault.
             WriteGeoTiff(folder.File("h.tif"), 300, 200, GDT_UInt16, 1,
                          {"TILED=YES", "BLOCKXSIZE=2048", "BLOCKYSIZE=2048"}, {}, 0);
         },
         false,
         "the heights file \"%h\" has tiles of 2048 samples a side; a tiled scene's tiles are 16 "
         "to 1024 samples a side",
         true},
        {"overviews' tiles of another size",
         [](const TempFolder& folder) {
             // The last argument gives the overviews tiles of 128 where the full-size image has
             // 64.
             WriteGeoTiff(folder.File("h.tif"), 300, 200, GDT_UInt16, 1,
                          {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64"}, {2, 4, 8}, 128);
         },
         false,
         "the heights file \"%h\" (its overview 1) has tiles of 128 samples a side where its "
         "full-size image has 64"},
        {"an overview a quarter of the level below",
         [](const TempFolder& folder) {
             // With factors 4 and 8 the first overview is 75 x 50, so the level of 150 x 100
             // between it and the full size is not there.
             WriteGeoTiff(folder.File("h.tif"), 300, 200, GDT_UInt16, 1,
                          {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64"}, {4, 8}, 0);
         },
         false, "(its overview 1) is 75 x 50 samples where half the level below is 150 x 100"},
        {"no overview of one tile",
         [](const TempFolder& folder) {
             // At full size the image takes 5 x 4 tiles of 64, and without overviews no level fits
             // in one tile.
             WriteGeoTiff(folder.File("h.tif"), 300, 200, GDT_UInt16, 1,
                          {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64"}, {}, 0);
         },
         false, "has no overview of one tile (its full-size image is 300 x 200 samples)"},
        {"no such colours file", heights, true, "the colours file \"%c\" cannot be opened"},
        {"colours of one band",
         [&](const TempFolder& folder) {
             heights(folder);
             CogHeightsOfType(folder.File("c.tif"), GDT_Byte, 1);
         },
         true,
         "the colours file \"%c\" holds one band of 8-bit unsigned samples; a tiled scene's "
         "colours file holds three bands of 8-bit unsigned samples (red, green, blue)"},
        {"colours of another size",
         [&](const TempFolder& folder) {
             heights(folder);
             // Half the heights' size each way, which also makes one overview fewer: 75 x 50 and
             // 37 x 25.
             WriteColoursCog(folder.File("c.tif"), 150, 100, 64, "JPEG");
         },
         true,
         "the colours file \"%c\" is 150 x 100 samples in tiles of 64 with 2 overviews where "
         "the heights are 300 x 200 samples in tiles of 64 with 3 overviews",
         true},
        {"colours whose overviews round the other way",
         [](const TempFolder& folder) {
             WriteHeightsCog(folder.File("h.tif"), 301, 129, 64);
             // For 301 x 129 the COG driver's first overview is rounded down to 150 x 64, while
             // overviews built by factor are rounded up to 151 x 65. The two files agree at full
             // size and differ from the first overview on.
             WriteGeoTiff(folder.File("c.tif"), 301, 129, GDT_Byte, 3,
                          {"TILED=YES", "BLOCKXSIZE=64", "BLOCKYSIZE=64", "PHOTOMETRIC=RGB"},
                          {2, 4, 8}, 64);
         },
         true,
         "the colours file \"%c\" (its overview 1) is 151 x 65 samples where the heights' is "
         "150 x 64"},
        {"colours in tiles of another size",
         [&](const TempFolder& folder) {
             heights(folder);
             // The size matches, but with tiles of 128 the pyramid ends after 150 x 100 and 75 x
             // 50, at 2 overviews instead of 3.
             WriteColoursCog(folder.File("c.tif"), 300, 200, 128, "JPEG");
         },
         true, "is 300 x 200 samples in tiles of 128 with 2 overviews where the heights are"},
    };
    for (const Opening& opening : kOpenings) {
        for (const RefusalCase& refusal : cases) {
            SCOPED_TRACE(std::string(refusal.name) + ", " + opening.name);
            TempFolder folder;
            refusal.write(folder);
            std::string reason = refusal.reason;
            for (auto [mark, file] : {std::pair{"%h", "h.tif"}, std::pair{"%c", "c.tif"}}) {
                // Each mark is replaced where it first occurs; a reason without the mark stays as
                // it is.
                std::size_t at = reason.find(mark);
                if (at != std::string::npos) {
                    reason.replace(at, 2, folder.File(file));
                }
            }
            TileSource source;
            std::string why;
            std::string colours = refusal.colours ? folder.File("c.tif") : "";
            // A remote file that is not there is the web file's refusal, before any reading.
            bool there = !FileContents(folder.File("h.tif")).empty() &&
                         (colours.empty() || !FileContents(colours).empty());
            if (opening.open == OpenThroughReaders && !there) {
                continue;
            }
            FileRangeLog log;
            EXPECT_FALSE(opening.open(folder.File("h.tif"), colours, &log, &source, &why));
            EXPECT_NE(std::string::npos, why.find(reason)) << why;
            // A refused open leaves nothing to close, so the case ends without CloseTileSource.
            EXPECT_EQ(nullptr, source.read);
            if (refusal.inManualPage) {
                std::string line = ManualPageLine(why, folder.File("h.tif"), colours);
                // The newline makes the refusal's line end where the page's line ends, so that a
                // longer text in the page does not pass for it.
                EXPECT_NE(std::string::npos, manualPage.find(line + "\n")) << line;
            }
        }
    }
}

TEST(TiffTileSourceTest, ADamagedTileFailsWithTheReasonAndTheOthersStillRead) {
    for (const Opening& opening : kOpenings) {
        for (const TileDamage& damage : kTileDamages) {
            SCOPED_TRACE(std::string(damage.name) + ", " + opening.name);
            TempFolder folder;
            std::string path = folder.File("h.tif");
            // A fresh file for each way and each damage, since the damage is lasting.
            WriteHeightsCog(path, 300, 200, 64);
            TileSource source;
            std::string why;
            FileRangeLog log;
            ASSERT_TRUE(opening.open(path, "", &log, &source, &why)) << why;
            // The last tile in the file is the one to damage, because cutting the file inside any
            // other would take the tiles after it too.
            TileAt last = LastTileInFile(path);
            TileKey damaged{last.level, last.column, last.row};
            // Every tile as it was before the damage, in order of level, row and column.
            std::vector<TileData> before;
            for (int level = 0; level < source.shape.levelCount; ++level) {
                for (int row = 0; row < source.shape.TilesDown(level); ++row) {
                    for (int column = 0; column < source.shape.TilesAcross(level); ++column) {
                        before.push_back(SizedTile(source));
                        ASSERT_TRUE(
                            source.read(source.state, {level, column, row}, &before.back(), &why));
                    }
                }
            }
            // Done while the first source is still open; the reads that are checked go through a
            // second source, opened on the damaged file.
            damage.damage(path, TileExtentInFile(path, damaged.level, damaged.column, damaged.row));
            TileSource reopened;
            // The open has to succeed, since the damage lies in a tile's data and not in the
            // directories that the open goes by.
            ASSERT_TRUE(opening.open(path, "", &log, &reopened, &why)) << why;
            // Counts through `before`, so the loops below have to run in the same order as those
            // that filled it.
            std::size_t index = 0;
            for (int level = 0; level < reopened.shape.levelCount; ++level) {
                for (int row = 0; row < reopened.shape.TilesDown(level); ++row) {
                    for (int column = 0; column < reopened.shape.TilesAcross(level); ++column) {
                        TileKey key{level, column, row};
                        TileData tile = SizedTile(reopened);
                        // Emptied for each tile, so that the reason checked below comes from this
                        // read and not from an earlier one.
                        why.clear();
                        bool read = reopened.read(reopened.state, key, &tile, &why);
                        if (key == damaged) {
                            EXPECT_FALSE(read);
                            // The message has to name the tile and the file. What follows the
                            // colon is the cause, which differs with the damage and is not
                            // compared.
                            EXPECT_NE(std::string::npos,
                                      why.find("tile (level " + std::to_string(level) +
                                               ", column " + std::to_string(column) + ", row " +
                                               std::to_string(row) + ") of the heights file \"" +
                                               path + "\" cannot be read: "))
                                << why;
                        } else {
                            EXPECT_TRUE(read) << why;
                            EXPECT_EQ(before[index].heights, tile.heights);
                        }
                        // Moves on for the damaged tile as well, or the tiles after it would be
                        // compared with the wrong ones.
                        ++index;
                    }
                }
            }
            CloseTileSource(&reopened);
            CloseTileSource(&source);
        }
    }
}

} // namespace
