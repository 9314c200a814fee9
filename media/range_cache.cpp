#include "media/range_cache.h"

#include "platform/files.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Each entry's bytes are followed by their length, their CRC-32 and this mark.
constexpr char kEntryMark[4] = {'V', 'R', 'C', '1'};
constexpr std::size_t kTrailerBytes = 8 + 4 + sizeof kEntryMark;
constexpr const char* kHeadName = "head";
constexpr const char* kTemporaryEnding = ".tmp";
// A temporary file this old was left by a program that ended mid-write.
constexpr auto kAbandonedAge = std::chrono::minutes(10);

// Between two trims the cache grows by at most this part of its limit, which each trim leaves
// free: the trims stay rare and the limit holds.
constexpr std::uint64_t kTrimSlice = 16;

std::uint32_t Crc32Of(const std::uint8_t* bytes, std::size_t length) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (length > 0) {
        uInt part = static_cast<uInt>(std::min<std::size_t>(length, 1u << 30));
        crc = crc32(crc, bytes, part);
        bytes += part;
        length -= part;
    }
    return static_cast<std::uint32_t>(crc);
}

void PutLittleEndian(std::uint64_t value, int bytes, std::vector<std::uint8_t>* into) {
    for (int index = 0; index < bytes; ++index) {
        into->push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    }
}

std::uint64_t LittleEndianAt(const std::uint8_t* bytes, int count) {
    std::uint64_t value = 0;
    for (int index = count - 1; index >= 0; --index) {
        value = value << 8 | bytes[index];
    }
    return value;
}

std::vector<std::uint8_t> TrailerFor(const std::uint8_t* bytes, std::size_t length) {
    std::vector<std::uint8_t> trailer;
    PutLittleEndian(length, 8, &trailer);
    PutLittleEndian(Crc32Of(bytes, length), 4, &trailer);
    trailer.insert(trailer.end(), kEntryMark, kEntryMark + sizeof kEntryMark);
    return trailer;
}

// A name no other writer, in this program or another, picks for its temporary file.
std::string TemporaryName(const std::string& path) {
    static std::atomic<std::uint64_t> counter{
        std::random_device()() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".%016llx",
                  static_cast<unsigned long long>(counter.fetch_add(0x9E3779B97F4A7C15ull)));
    return path + suffix + kTemporaryEnding;
}

bool WriteAll(std::FILE* file, const std::uint8_t* bytes, std::size_t length) {
    return length == 0 || std::fwrite(bytes, 1, length, file) == length;
}

// Writes the entry under a temporary name and renames it into place, so that no reader ever
// finds it half written.
bool WriteEntry(const std::string& path, const std::uint8_t* bytes, std::size_t length) {
    std::string temporary = TemporaryName(path);
    bool taken = false;
    std::FILE* file = PlatformCreateNewFile(temporary.c_str(), &taken, nullptr);
    if (file == nullptr) {
        return false;
    }
    std::vector<std::uint8_t> trailer = TrailerFor(bytes, length);
    bool written = WriteAll(file, bytes, length) && WriteAll(file, trailer.data(), trailer.size());
    written = std::fclose(file) == 0 && written;
    if (!written || !PlatformReplaceFile(temporary.c_str(), path.c_str())) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

// The entry's bytes, when the file is whole: its length, its trailer's length and CRC-32 agree.
// An entry that does not is removed.
bool ReadEntry(const std::string& path, std::vector<std::uint8_t>* bytes) {
    std::FILE* file = PlatformOpenRegularFile(path.c_str(), nullptr);
    if (file == nullptr) {
        return false;
    }
    std::error_code error;
    std::uintmax_t size = fs::file_size(path, error);
    bool whole = !error && size >= kTrailerBytes;
    if (whole) {
        bytes->resize(static_cast<std::size_t>(size));
        whole = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    if (whole) {
        std::size_t length = bytes->size() - kTrailerBytes;
        const std::uint8_t* trailer = bytes->data() + length;
        whole = LittleEndianAt(trailer, 8) == length &&
                LittleEndianAt(trailer + 8, 4) == Crc32Of(bytes->data(), length) &&
                std::equal(kEntryMark, kEntryMark + sizeof kEntryMark,
                           reinterpret_cast<const char*>(trailer + 12));
        bytes->resize(length);
    }
    if (!whole) {
        fs::remove(path, error);
    }
    return whole;
}

// A read is a use: the entry's time is what the trim goes by.
void MarkUsed(const std::string& path) {
    std::error_code ignored;
    fs::last_write_time(path, fs::file_time_type::clock::now(), ignored);
}

// FNV-1a, 64 bits: the folder's name for a URL.
std::string FolderNameOf(const std::string& url) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : url) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    char name[17];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name;
}

std::string RangeName(std::uint64_t offset, std::size_t length) {
    char name[48];
    std::snprintf(name, sizeof name, "%llu-%llu", static_cast<unsigned long long>(offset),
                  static_cast<unsigned long long>(length));
    return name;
}

// The offset and length a range entry's name gives; false for any other name.
bool ReadRangeName(const std::string& name, std::uint64_t* offset, std::size_t* length) {
    unsigned long long first = 0;
    unsigned long long count = 0;
    char rest = 0;
    if (std::sscanf(name.c_str(), "%llu-%llu%c", &first, &count, &rest) != 2 ||
        RangeName(first, static_cast<std::size_t>(count)) != name) {
        return false;
    }
    *offset = first;
    *length = static_cast<std::size_t>(count);
    return true;
}

// The head's entry: three lines of the version, an empty line, then the file's first bytes.
std::vector<std::uint8_t> HeadEntryBytes(const CachedHead& head) {
    std::string lines = "size " + std::to_string(head.fileSize) + "\netag " + head.etag +
                        "\nlast-modified " + head.lastModified + "\n\n";
    std::vector<std::uint8_t> bytes(lines.begin(), lines.end());
    bytes.insert(bytes.end(), head.bytes.begin(), head.bytes.end());
    return bytes;
}

// The value of the line that starts `name` and a space, from `at` on; false when the line at
// `at` is another.
bool TakeLine(const std::vector<std::uint8_t>& bytes, std::size_t* at, const std::string& name,
              std::string* value) {
    auto end = std::find(bytes.begin() + static_cast<std::ptrdiff_t>(*at), bytes.end(), '\n');
    if (end == bytes.end()) {
        return false;
    }
    std::string line(bytes.begin() + static_cast<std::ptrdiff_t>(*at), end);
    *at = static_cast<std::size_t>(end - bytes.begin()) + 1;
    if (line.compare(0, name.size() + 1, name + " ") != 0) {
        return false;
    }
    *value = line.substr(name.size() + 1);
    return true;
}

bool ReadHeadEntry(const std::vector<std::uint8_t>& bytes, CachedHead* head) {
    std::size_t at = 0;
    std::string size;
    if (!TakeLine(bytes, &at, "size", &size) || !TakeLine(bytes, &at, "etag", &head->etag) ||
        !TakeLine(bytes, &at, "last-modified", &head->lastModified) || at >= bytes.size() ||
        bytes[at] != '\n') {
        return false;
    }
    char* end = nullptr;
    head->fileSize = std::strtoull(size.c_str(), &end, 10);
    head->bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at) + 1, bytes.end());
    return end != size.c_str() && *end == '\0' && head->bytes.size() <= head->fileSize;
}

struct EntryFile {
    fs::path path;
    std::uintmax_t bytes;
    fs::file_time_type used;
};

// Every file under `root` in a URL's folder; the temporary ones left behind are removed.
std::vector<EntryFile> EntryFiles(const std::string& root, std::uintmax_t* total) {
    std::vector<EntryFile> entries;
    std::error_code error;
    auto abandoned = fs::file_time_type::clock::now() - kAbandonedAge;
    for (fs::directory_iterator urls(root, error), end; !error && urls != end;
         urls.increment(error)) {
        std::error_code inner;
        for (fs::directory_iterator file(urls->path(), inner); !inner && file != end;
             file.increment(inner)) {
            std::error_code ignored;
            if (!file->is_regular_file(ignored)) {
                continue;
            }
            EntryFile entry{file->path(), file->file_size(ignored), file->last_write_time(ignored)};
            if (entry.path.extension() == kTemporaryEnding && entry.used < abandoned) {
                fs::remove(entry.path, ignored);
                continue;
            }
            *total += entry.bytes;
            entries.push_back(entry);
        }
    }
    return entries;
}

// One record for each cache folder the program writes to, kept for the program's life.
RangeCacheWrites* WritesTo(const std::string& root) {
    static std::mutex lock;
    static std::map<std::string, std::unique_ptr<RangeCacheWrites>> writes;
    std::lock_guard<std::mutex> hold(lock);
    std::unique_ptr<RangeCacheWrites>& record = writes[root];
    if (!record) {
        record = std::make_unique<RangeCacheWrites>();
    }
    return record.get();
}

} // namespace

void TrimRangeCache(const std::string& root, std::uint64_t limitBytes) {
    std::uintmax_t total = 0;
    std::vector<EntryFile> entries = EntryFiles(root, &total);
    std::sort(entries.begin(), entries.end(),
              [](const EntryFile& a, const EntryFile& b) { return a.used < b.used; });
    for (const EntryFile& entry : entries) {
        if (total <= limitBytes) {
            break;
        }
        std::error_code error;
        if (fs::remove(entry.path, error)) {
            total -= entry.bytes;
        }
    }
}

bool RangeCache::Open(const std::string& cacheRoot, const std::string& url, std::uint64_t limit,
                      std::string* why) {
    root = cacheRoot;
    folder = cacheRoot + "/" + FolderNameOf(url);
    limitBytes = limit;
    writes = WritesTo(cacheRoot);
    std::error_code error;
    fs::create_directories(folder, error);
    if (error || !fs::is_directory(folder, error)) {
        *why = "the folder cannot be made (" + error.message() + ")";
        return false;
    }
    for (fs::directory_iterator file(folder, error), end; !error && file != end;
         file.increment(error)) {
        std::uint64_t offset = 0;
        std::size_t length = 0;
        if (ReadRangeName(file->path().filename().string(), &offset, &length)) {
            ranges[offset] = length;
        }
    }
    TrimRangeCache(root, limitBytes - limitBytes / kTrimSlice);
    return true;
}

bool RangeCache::LoadHead(CachedHead* head) {
    std::vector<std::uint8_t> bytes;
    std::string path = folder + "/" + kHeadName;
    if (!ReadEntry(path, &bytes)) {
        return false;
    }
    if (!ReadHeadEntry(bytes, head)) {
        std::error_code ignored;
        fs::remove(path, ignored);
        return false;
    }
    MarkUsed(path);
    return true;
}

void RangeCache::StoreHead(const CachedHead& head) {
    std::vector<std::uint8_t> bytes = HeadEntryBytes(head);
    MakeRoomFor(bytes.size() + kTrailerBytes);
    WriteEntry(folder + "/" + kHeadName, bytes.data(), bytes.size());
}

void RangeCache::DropRanges() {
    std::lock_guard<std::mutex> hold(lock);
    for (const auto& range : ranges) {
        std::error_code ignored;
        fs::remove(folder + "/" + RangeName(range.first, range.second), ignored);
    }
    ranges.clear();
}

// The entry that starts last at or before `offset` is the one that may hold the range.
bool RangeCache::Read(std::uint64_t offset, std::size_t length, std::uint8_t* into) {
    std::uint64_t end = offset + length;
    for (std::uint64_t at = offset; at < end;) {
        std::uint64_t first = 0;
        std::size_t held = 0;
        {
            std::lock_guard<std::mutex> hold(lock);
            auto after = ranges.upper_bound(at);
            if (after == ranges.begin()) {
                return false;
            }
            first = std::prev(after)->first;
            held = std::prev(after)->second;
        }
        if (at >= first + held) {
            return false;
        }
        std::string path = folder + "/" + RangeName(first, held);
        std::vector<std::uint8_t> bytes;
        if (!ReadEntry(path, &bytes) || bytes.size() != held) {
            std::lock_guard<std::mutex> hold(lock);
            ranges.erase(first);
            return false;
        }
        std::uint64_t piece = std::min(end, first + held) - at;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at - first), piece,
                    into + (at - offset));
        MarkUsed(path);
        at += piece;
    }
    return true;
}

void RangeCache::Store(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length) {
    if (length + kTrailerBytes > limitBytes / kTrimSlice) {
        return;
    }
    MakeRoomFor(length + kTrailerBytes);
    if (WriteEntry(folder + "/" + RangeName(offset, length), bytes, length)) {
        std::lock_guard<std::mutex> hold(lock);
        ranges[offset] = length;
    }
}

// Every trim leaves a slice of the limit free, and the next comes before the entries the program
// writes since would fill it; one thread trims while the others go on writing.
void RangeCache::MakeRoomFor(std::uint64_t entryBytes) {
    {
        std::lock_guard<std::mutex> hold(writes->lock);
        writes->sinceTrim += entryBytes;
        if (writes->sinceTrim <= limitBytes / kTrimSlice) {
            return;
        }
        writes->sinceTrim = entryBytes;
    }
    std::lock_guard<std::mutex> hold(writes->trimming);
    TrimRangeCache(root, limitBytes - limitBytes / kTrimSlice);
}
