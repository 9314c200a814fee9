#include "media/range_cache.h"

#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kUrl = "http://127.0.0.1:8080/heights.tif";

std::vector<std::uint8_t> Pattern(std::size_t length, unsigned seed) {
    std::vector<std::uint8_t> bytes(length);
    for (std::size_t index = 0; index < length; ++index) {
        bytes[index] = static_cast<std::uint8_t>((index * 131 + seed * 7) >> 3);
    }
    return bytes;
}

std::uintmax_t FolderBytes(const std::string& folder) {
    std::uintmax_t total = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            total += entry.file_size();
        }
    }
    return total;
}

// Ranges kept come back whole or in part, from the same cache and from one opened later on the
// folder; bytes no single entry holds are missing.
TEST(RangeCache, RangesComeBackWholeOrInPart) {
    TempFolder root;
    std::vector<std::uint8_t> first = Pattern(5000, 1);
    std::vector<std::uint8_t> second = Pattern(3000, 2);
    {
        RangeCache cache;
        std::string why;
        ASSERT_TRUE(cache.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
        cache.Store(100000, first.data(), first.size());
        cache.Store(105000, second.data(), second.size());
    }
    RangeCache cache;
    std::string why;
    ASSERT_TRUE(cache.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
    struct Case {
        std::uint64_t offset;
        std::size_t length;
        const std::vector<std::uint8_t>* from; // null: missing
        std::size_t at;
    };
    const Case cases[] = {
        {100000, 5000, &first, 0},  {101234, 1000, &first, 1234},  {104999, 1, &first, 4999},
        {105000, 3000, &second, 0}, {107000, 1000, &second, 2000}, {99999, 10, nullptr, 0},
        {107999, 2, nullptr, 0},    {200000, 1, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.length));
        std::vector<std::uint8_t> read(c.length, 0xEE);
        bool found = cache.Read(c.offset, c.length, read.data());
        ASSERT_EQ(found, c.from != nullptr);
        if (found) {
            EXPECT_TRUE(std::equal(read.begin(), read.end(), c.from->begin() + c.at));
        }
    }
}

// A range that neighbouring entries hold between them comes from both, as a read of two tiles
// together after reads of each alone asks it; a gap between entries leaves it missing.
TEST(RangeCache, ARangeAcrossNeighbouringEntriesComesFromEach) {
    TempFolder root;
    std::vector<std::uint8_t> first = Pattern(5000, 1);
    std::vector<std::uint8_t> second = Pattern(3000, 2);
    std::vector<std::uint8_t> apart = Pattern(1000, 3);
    RangeCache cache;
    std::string why;
    ASSERT_TRUE(cache.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
    cache.Store(100000, first.data(), first.size());
    cache.Store(105000, second.data(), second.size());
    cache.Store(108001, apart.data(), apart.size());
    std::vector<std::uint8_t> read(20, 0xEE);
    ASSERT_TRUE(cache.Read(104990, read.size(), read.data()));
    EXPECT_TRUE(std::equal(read.begin(), read.begin() + 10, first.begin() + 4990));
    EXPECT_TRUE(std::equal(read.begin() + 10, read.end(), second.begin()));
    std::vector<std::uint8_t> whole(8000);
    ASSERT_TRUE(cache.Read(100000, whole.size(), whole.data()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), whole.begin() + 5000));
    std::vector<std::uint8_t> acrossTheGap(10);
    EXPECT_FALSE(cache.Read(107995, acrossTheGap.size(), acrossTheGap.data()));
}

// A damaged entry, whatever the damage, is missing and gone from the folder, so that the range
// is fetched again; the cache never hands back bytes it did not keep.
TEST(RangeCache, ADamagedEntryIsMissingAndRemoved) {
    struct Case {
        const char* damage;
        void (*apply)(const std::string& path);
    };
    const Case cases[] = {
        {"cut short by a byte",
         [](const std::string& path) { fs::resize_file(path, fs::file_size(path) - 1); }},
        {"cut to its bytes, without the trailer",
         [](const std::string& path) { fs::resize_file(path, 4000); }},
        {"a byte longer",
         [](const std::string& path) { std::ofstream(path, std::ios::app) << 'x'; }},
        {"one byte changed",
         [](const std::string& path) {
             std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
             file.seekp(1000);
             file.put('\x5A' ^ static_cast<char>(Pattern(4000, 3)[1000]));
         }},
        {"empty", [](const std::string& path) { fs::resize_file(path, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        TempFolder root;
        RangeCache cache;
        std::string why;
        ASSERT_TRUE(cache.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
        std::vector<std::uint8_t> bytes = Pattern(4000, 3);
        cache.Store(65536, bytes.data(), bytes.size());
        std::string entry = cache.folder + "/65536-4000";
        ASSERT_TRUE(fs::exists(entry));
        c.apply(entry);
        std::vector<std::uint8_t> read(4000);
        EXPECT_FALSE(cache.Read(65536, 4000, read.data()));
        EXPECT_FALSE(fs::exists(entry));
        cache.Store(65536, bytes.data(), bytes.size());
        ASSERT_TRUE(cache.Read(65536, 4000, read.data()));
        EXPECT_EQ(read, bytes);
    }
}

// The head keeps the file's size and the server's validators with its bytes; a damaged head is
// none, and a head kept again replaces the old.
TEST(RangeCache, TheHeadKeepsItsVersion) {
    TempFolder root;
    RangeCache cache;
    std::string why;
    ASSERT_TRUE(cache.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
    CachedHead missing;
    EXPECT_FALSE(cache.LoadHead(&missing));
    CachedHead head;
    head.fileSize = 1234567;
    head.etag = "\"65a1-12d687\"";
    head.lastModified = "Wed, 30 Dec 2026 10:00:00 GMT";
    head.bytes = Pattern(65536, 4);
    cache.StoreHead(head);
    CachedHead loaded;
    ASSERT_TRUE(cache.LoadHead(&loaded));
    EXPECT_EQ(loaded.fileSize, head.fileSize);
    EXPECT_EQ(loaded.etag, head.etag);
    EXPECT_EQ(loaded.lastModified, head.lastModified);
    EXPECT_EQ(loaded.bytes, head.bytes);

    head.etag = "";
    head.bytes.resize(10);
    cache.StoreHead(head);
    ASSERT_TRUE(cache.LoadHead(&loaded));
    EXPECT_EQ(loaded.etag, "");
    EXPECT_EQ(loaded.bytes, head.bytes);

    fs::resize_file(cache.folder + "/head", fs::file_size(cache.folder + "/head") - 3);
    EXPECT_FALSE(cache.LoadHead(&loaded));
    EXPECT_FALSE(fs::exists(cache.folder + "/head"));
}

// A changed file's ranges go; its head and other URLs' entries stay.
TEST(RangeCache, DroppingRangesKeepsTheHeadAndOtherFiles) {
    TempFolder root;
    RangeCache heights;
    RangeCache colours;
    std::string why;
    ASSERT_TRUE(heights.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
    ASSERT_TRUE(colours.Open(root.Path(), "http://127.0.0.1:8080/colours.tif", 1 << 24, &why));
    ASSERT_NE(heights.folder, colours.folder);
    std::vector<std::uint8_t> bytes = Pattern(2000, 5);
    CachedHead head;
    head.fileSize = 100000;
    heights.StoreHead(head);
    heights.Store(70000, bytes.data(), bytes.size());
    heights.Store(80000, bytes.data(), bytes.size());
    colours.Store(70000, bytes.data(), bytes.size());
    heights.DropRanges();
    EXPECT_EQ(FolderContents(heights.folder), std::vector<std::string>{"head"});
    std::vector<std::uint8_t> read(2000);
    EXPECT_FALSE(heights.Read(70000, 2000, read.data()));
    EXPECT_TRUE(colours.Read(70000, 2000, read.data()));
}

// However many entries are written, the whole cache (every URL's folder together) stays within
// its limit; the entries used longest ago go first, so one read again lately stays.
TEST(RangeCache, TheWholeCacheStaysWithinItsLimit) {
    TempFolder root;
    constexpr std::uint64_t kLimit = 256 * 1024;
    RangeCache heights;
    RangeCache colours;
    std::string why;
    ASSERT_TRUE(heights.Open(root.Path(), kUrl, kLimit, &why)) << why;
    ASSERT_TRUE(colours.Open(root.Path(), "http://127.0.0.1:8080/colours.tif", kLimit, &why));
    std::vector<std::uint8_t> bytes = Pattern(5000, 6);
    heights.Store(0, bytes.data(), bytes.size());
    std::vector<std::uint8_t> read(bytes.size());
    for (int index = 1; index < 400; ++index) {
        RangeCache& cache = index % 2 == 0 ? heights : colours;
        cache.Store(static_cast<std::uint64_t>(index) * 10000, bytes.data(), bytes.size());
        ASSERT_TRUE(heights.Read(0, bytes.size(), read.data())) << index;
        ASSERT_LE(FolderBytes(root.Path()), kLimit) << index;
    }
    EXPECT_GT(FolderBytes(root.Path()), kLimit / 2);
    EXPECT_FALSE(heights.Read(20000, bytes.size(), read.data()));
    EXPECT_TRUE(colours.Read(3990000, bytes.size(), read.data()));
}

// A range larger than a slice of the limit is not kept at all, rather than pushing out the rest.
TEST(RangeCache, ARangeTooLargeForTheLimitIsNotKept) {
    TempFolder root;
    RangeCache cache;
    std::string why;
    ASSERT_TRUE(cache.Open(root.Path(), kUrl, 64 * 1024, &why)) << why;
    std::vector<std::uint8_t> small = Pattern(1000, 7);
    std::vector<std::uint8_t> large = Pattern(60000, 7);
    cache.Store(0, small.data(), small.size());
    cache.Store(10000, large.data(), large.size());
    std::vector<std::uint8_t> read(large.size());
    EXPECT_TRUE(cache.Read(0, small.size(), read.data()));
    EXPECT_FALSE(cache.Read(10000, large.size(), read.data()));
}

// A temporary file that a program ending mid-write left behind goes at the next open; one being
// written now stays.
TEST(RangeCache, AbandonedTemporaryFilesAreRemoved) {
    TempFolder root;
    RangeCache first;
    std::string why;
    ASSERT_TRUE(first.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
    std::string abandoned = first.folder + "/70000-2000.0123456789abcdef.tmp";
    std::string fresh = first.folder + "/80000-2000.fedcba9876543210.tmp";
    std::ofstream(abandoned) << "half";
    std::ofstream(fresh) << "half";
    fs::last_write_time(abandoned, fs::file_time_type::clock::now() - std::chrono::hours(1));
    RangeCache second;
    ASSERT_TRUE(second.Open(root.Path(), kUrl, 1 << 24, &why)) << why;
    EXPECT_FALSE(fs::exists(abandoned));
    EXPECT_TRUE(fs::exists(fresh));
}

// A cache folder that cannot be made says why.
TEST(RangeCache, AFolderThatCannotBeMadeIsRefused) {
    TempFolder root;
    std::string file = root.Write("taken", "a file, not a folder");
    RangeCache cache;
    std::string why;
    EXPECT_FALSE(cache.Open(file, kUrl, 1 << 24, &why));
    EXPECT_NE(why.find("the folder cannot be made"), std::string::npos) << why;
}

} // namespace
