#pragma once

#include "media/range_reader.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>

struct HttpTransport;

// A file on a web server, read by byte ranges (platform/http_transport.h) through the disk cache
// (range_cache.h). Opening fetches the file's head, its first kWebFileHeadBytes, which hold a
// COG's header and directories, and learns the file's size from the answer; reads within the head
// come from memory, the others from the cache when it holds them and else from the server, whose
// answers the cache then keeps.
//
// A fault that may pass (no answer, a 5xx answer, a short body, a connection broken mid-body) is
// tried again after a wait that doubles each time, at most `attempts` times in all and never past
// `readTimeLimitMs` for one read, the request's own timeouts included. An answer that will not
// change (404, 403, 416, a server that answers a range request with the whole file) fails at
// once. Each problem with the server is named once on standard error (diagnostics.h), whatever
// the number of reads it hits, with the URL shown without its user and password: a problem of
// one file once for that file, a server that does not answer once for all the files on it that
// share their WebFileReports. The open's own failure is the caller's to give, from `why`: a
// failed open names nothing, and an open that succeeds names the problems its retries met. Once
// the server has not answered a read after all its attempts, later reads try once until the
// server answers again.
//
// With a cache, the open sends the cached head's validators: 304 keeps every cached range, an
// answer with other validators drops them. A server that does not answer then leaves the
// cached head in use and the cached ranges serving what they hold.

constexpr std::size_t kWebFileHeadBytes = 64 * 1024;

// The problems named already, by the files that share it (a run's files), so that a server
// that does not answer is named once however many of its files meet it.
struct WebFileReports {
    std::mutex lock;
    std::set<std::string> named; // the file's URL, or the server's for no answer, and the problem
};

struct WebFileOptions {
    const char* caFile = nullptr; // PEM certificates for HTTPS in place of the system's, or null
    std::string cacheFolder;      // the cache's folder; empty: no cache
    std::uint64_t cacheBytes = 0; // the whole cache's limit
    HttpTransport* transport = nullptr; // a transport to share; null: the file starts its own
    WebFileReports* reports = nullptr;  // the problems named, shared; null: the file's own
    int connectTimeoutMs = 5000;
    int transferTimeoutMs = 20000; // one request
    int attempts = 4;              // one request and three more
    int firstRetryDelayMs = 250;   // then 500, then 1000
    int readTimeLimitMs = 30000;   // one read's requests and waits together
};

// Opens the file at `url` (http:// or https://) into `reader`; false with `why`, in a user's
// words, when it cannot. The reader is closed with CloseRangeReader.
bool OpenWebFile(const char* url, const WebFileOptions& options, RangeReader* reader,
                 std::string* why);

// Whether `text` is an http:// or https:// address (the scheme in any case).
bool IsWebAddress(const char* text);

// `url` as the program shows it: without the user name and password it may carry
// (user:password@), which are never printed. Escaping it is left to the message that shows it.
std::string WebAddressShown(const std::string& url);
