/*
 * Serves byte ranges from one open file through the function pointers of a RangeReader. Opening
 * puts the file and the log in a heap object, passed as `state` to each callback until closing
 * frees it. The log's mutex guards the log, the file position and the byte count together.
 */
#include "tests/support/file_range_reader.h"

#include <cstdio>

namespace {

struct FileRanges {
    std::FILE* file = nullptr;
    FileRangeLog* log = nullptr;
    std::uint64_t fetched = 0;
};

bool ReadFileRange(void* state, std::uint64_t offset, std::size_t length, std::uint8_t* into,
                   std::string* why) {
    auto* ranges = static_cast<FileRanges*>(state);
    // Held across the seek and the read, so that another thread cannot move the shared file
    // position between them.
    std::lock_guard<std::mutex> lock(ranges->log->mutex);
    // Logged before either check, so failed reads are listed too.
    ranges->log->reads.push_back({offset, length});
    for (const FileRangeLog::Range& failing : ranges->log->failing) {
        // The ends are exclusive: with {100, 50} failing, a read at 149 fails and one at 150
        // passes.
        if (failing.Touches(offset, length)) {
            *why = "bytes " + std::to_string(offset) + " to " + std::to_string(offset + length) +
                   " were not served";
            return false;
        }
    }
    // A short read fails as a whole and adds nothing to `fetched`, though `into` may be partly
    // filled.
    if (std::fseek(ranges->file, static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fread(into, 1, length, ranges->file) != length) {
        *why = "the file ends before byte " + std::to_string(offset + length);
        return false;
    }
    ranges->fetched += length;
    return true;
}

std::uint64_t FileRangesFetched(const void* state) {
    auto* ranges = static_cast<const FileRanges*>(state);
    std::lock_guard<std::mutex> lock(ranges->log->mutex);
    return ranges->fetched;
}

void CloseFileRanges(void* state) {
    auto* ranges = static_cast<FileRanges*>(state);
    std::fclose(ranges->file);
    delete ranges;
}

} // namespace

std::vector<FileRangeLog::Range> FileRangeLog::Reads() {
    std::lock_guard<std::mutex> lock(mutex);
    return reads;
}

void FileRangeLog::ForgetReads() {
    std::lock_guard<std::mutex> lock(mutex);
    reads.clear();
}

void FileRangeLog::Fail(Range range) {
    std::lock_guard<std::mutex> lock(mutex);
    failing.push_back(range);
}

bool OpenFileRangeReader(const std::string& path, FileRangeLog* log, RangeReader* reader) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return false;
    }
    std::fseek(file, 0, SEEK_END);
    long size = std::ftell(file);
    *reader = RangeReader();
    reader->state = new FileRanges{file, log, 0};
    reader->size = size < 0 ? 0 : static_cast<std::uint64_t>(size);
    reader->read = ReadFileRange;
    reader->close = CloseFileRanges;
    reader->bytesFetched = FileRangesFetched;
    return true;
}
