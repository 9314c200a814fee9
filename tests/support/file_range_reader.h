#pragma once

#include "media/range_reader.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// What a file range reader (below) was asked, and which of its ranges fail: shared by the test
// and the reader, which it must outlive.
struct FileRangeLog {
    struct Range {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        bool Touches(std::uint64_t from, std::uint64_t bytes) const {
            return from < offset + length && offset < from + bytes;
        }
    };
    // Every read, in order.
    std::vector<Range> Reads();
    void ForgetReads();
    // Reads that touch `range` fail from now on, as a server's faults would fail them.
    void Fail(Range range);

    std::mutex mutex;
    std::vector<Range> reads;
    std::vector<Range> failing;
};

// A RangeReader over the file at `path`, as a remote file's reader reads it: for the tests of
// what reads remote files, on real files. Its reads are logged in `log` and fail where `log`
// says; its bytesFetched counts the bytes it has read. False when the file cannot be opened.
bool OpenFileRangeReader(const std::string& path, FileRangeLog* log, RangeReader* reader);
