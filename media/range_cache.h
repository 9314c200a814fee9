#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

// The disk cache of the files read from web servers. Under the cache's folder each URL has a
// folder of its own, named by a hash of the URL, holding the file's head with the server's
// validators (ETag, Last-Modified) and each range fetched from the server as a file of its own.
// Every entry is written under a temporary name and renamed into place, and ends in its length
// and a CRC-32 of its bytes: a reader finds a whole entry or none, and an entry that does not
// check out (cut short, changed on disk) is removed and counts as missing. The whole cache, every
// URL's entries together, stays within its limit: the entries used longest ago go first (a read
// renews an entry's time).

// A file's first bytes and the server's words for the version they belong to.
struct CachedHead {
    std::uint64_t fileSize = 0;
    std::string etag;
    std::string lastModified;
    std::vector<std::uint8_t> bytes;
};

// What the program has written to one cache folder since it last brought the cache within its
// limit, whichever URLs' entries they were. Other programs' writes to the folder are seen at
// the next trim.
struct RangeCacheWrites {
    std::mutex lock;
    std::uint64_t sinceTrim = 0;
    std::mutex trimming;
};

// One URL's entries. Safe from several threads at once once opened; several caches (of other
// URLs, in other programs) may share the folder.
struct RangeCache {
    std::string root;   // the whole cache
    std::string folder; // this URL's entries
    std::uint64_t limitBytes = 0;
    std::mutex lock;                             // guards the ranges
    std::map<std::uint64_t, std::size_t> ranges; // the ranges held, by first byte
    RangeCacheWrites* writes = nullptr;          // shared by the program's caches of `root`

    // Makes the URL's folder under `root` (made too if missing), reads which ranges it holds and
    // brings the whole cache within `limitBytes`; false with `why` when the folder cannot be made.
    bool Open(const std::string& root, const std::string& url, std::uint64_t limitBytes,
              std::string* why);
    // The head kept for the URL; false when none is or it does not check out.
    bool LoadHead(CachedHead* head);
    void StoreHead(const CachedHead& head);
    // Removes every range the URL's folder holds: they belong to a version of the file that the
    // server no longer has.
    void DropRanges();
    // Reads [offset, offset + length) from the entries that hold it between them, one after
    // another (a read of neighbouring tiles together may span the entries of reads of each
    // alone); false when some byte of it is held by none.
    bool Read(std::uint64_t offset, std::size_t length, std::uint8_t* into);
    // Keeps [offset, offset + length); nothing for a range too large for the cache's limit, or
    // when the entry cannot be written (the cache is only a copy).
    void Store(std::uint64_t offset, const std::uint8_t* bytes, std::size_t length);
    // Counts an entry about to be written, and trims the whole cache first when the program's
    // writes since the last trim would fill the part of the limit that the trim left free.
    void MakeRoomFor(std::uint64_t entryBytes);
};

// Removes entries, those used longest ago first, until the cache under `root` holds at most
// `limitBytes`, and the temporary files that a program ending mid-write left behind.
void TrimRangeCache(const std::string& root, std::uint64_t limitBytes);
