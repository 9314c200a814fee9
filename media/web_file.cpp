#include "media/web_file.h"

#include "media/diagnostics.h"
#include "media/range_cache.h"
#include "platform/http_transport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct WebFile {
    std::string url;
    std::string shown;  // the URL without its credentials
    std::string server; // the shown URL's scheme, host and port
    WebFileOptions options;
    std::string caFile;
    HttpTransport* transport = nullptr;
    bool ownsTransport = false;
    std::unique_ptr<RangeCache> cache;
    CachedHead head;
    std::atomic<std::uint64_t> fetched{0};
    // False once the server has not answered a request after all its attempts.
    std::atomic<bool> serverAnswers{true};
    WebFileReports ownReports;
    WebFileReports* reports = &ownReports;
};

// A problem a request met, to be named once.
struct Problem {
    bool noAnswer = false; // the server's, whichever file met it
    std::string cause;
};

// What a request asks for and what its answer must be.
struct Wanted {
    std::uint64_t offset = 0;
    std::size_t length = 0;
    bool head = false;        // the open's request for the head
    bool conditional = false; // with the cached head's validators
};

enum class Verdict { kGood, kTryAgain, kFailed };

// Names `problem` unless a file sharing the reports has: a server that does not answer is one
// problem for all its files, any other one of the file's own. `more` follows the cause.
void ReportOnce(WebFile* file, const Problem& problem, const std::string& more = "") {
    const std::string& where = problem.noAnswer ? file->server : file->url;
    std::lock_guard<std::mutex> hold(file->reports->lock);
    if (file->reports->named.insert(where + "\n" + problem.cause).second) {
        ReportFileProblem("web file", file->shown.c_str(), problem.cause + more);
    }
}

std::string StatusWords(int status) {
    struct Words {
        int status;
        const char* words;
    };
    static const Words kWords[] = {
        {401, "the server asks for a user name and password (401)"},
        {403, "the server refuses access to it (403)"},
        {404, "the server has no such file (404)"},
        {410, "the server has no such file (410)"},
        {416, "the server says the bytes asked for are outside the file (416)"},
        {500, "the server answered 500 (a fault on the server)"},
        {502, "the server answered 502 (a fault behind the server)"},
        {503, "the server answered 503 (the server is busy or down)"},
        {504, "the server answered 504 (a server behind it did not answer)"},
    };
    for (const Words& entry : kWords) {
        if (entry.status == status) {
            return entry.words;
        }
    }
    return "the server answered " + std::to_string(status);
}

// The answer to the open's request: a range of the first bytes, or the cached head confirmed.
Verdict JudgeHead(const Wanted& wanted, const HttpRangeResponse& response, std::string* why) {
    if (response.status == 304 && wanted.conditional) {
        return Verdict::kGood;
    }
    if (response.status == 206 && response.fileSize == 0) {
        *why = "the server does not say how large the file is";
        return Verdict::kFailed;
    }
    std::size_t expected =
        static_cast<std::size_t>(std::min<std::uint64_t>(wanted.length, response.fileSize));
    if (response.status == 206 && response.bodyBytes < expected) {
        *why = "the server sent less than was asked for";
        return Verdict::kTryAgain;
    }
    return Verdict::kGood;
}

// A read's answer must be the bytes of the file the open found: the same size and version.
Verdict JudgeRead(const WebFile& file, const Wanted& wanted, const HttpRangeResponse& response,
                  std::string* why) {
    bool otherVersion =
        response.fileSize != file.head.fileSize ||
        (!file.head.etag.empty() && !response.etag.empty() && response.etag != file.head.etag);
    if (otherVersion) {
        *why = "the file on the server has changed since it was opened";
        return Verdict::kFailed;
    }
    if (response.bodyBytes < wanted.length) {
        *why = "the server sent less than was asked for";
        return Verdict::kTryAgain;
    }
    return Verdict::kGood;
}

Verdict Judge(const WebFile& file, const Wanted& wanted, const HttpRangeResponse& response,
              std::string* why) {
    bool answered = response.status != 0;
    if (answered && response.status >= 300 && response.status < 400 && !response.failure.empty()) {
        *why = response.failure; // a redirect not followed
        return Verdict::kFailed;
    }
    if (response.status == 200) {
        *why = "the server does not serve byte ranges";
        return Verdict::kFailed;
    }
    if (!answered || response.status >= 500 || (response.status == 206 && !response.bodyComplete)) {
        *why = !response.failure.empty() && response.status < 500 ? response.failure
                                                                  : StatusWords(response.status);
        return Verdict::kTryAgain;
    }
    if (response.status != 206 && !(response.status == 304 && wanted.conditional)) {
        *why = StatusWords(response.status);
        return Verdict::kFailed;
    }
    if (response.status == 206 && response.rangeStart != wanted.offset) {
        *why = "the server sent other bytes than were asked for";
        return Verdict::kTryAgain;
    }
    return wanted.head ? JudgeHead(wanted, response, why) : JudgeRead(file, wanted, response, why);
}

int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Sends the request until its answer is good, it fails for good, or the attempts run out; an
// attempt starts only when it can end, wait and request included, within the read's time. Each
// problem met is named once, or kept in `held` when it is given (the open's, named only when
// the open succeeds).
bool Fetch(WebFile* file, const Wanted& wanted, std::uint8_t* into, HttpRangeResponse* response,
           std::string* why, std::vector<Problem>* held) {
    const WebFileOptions& options = file->options;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.readTimeLimitMs);
    int attempts = file->serverAnswers ? std::max(options.attempts, 1) : 1;
    int delayMs = options.firstRetryDelayMs;
    HttpRangeRequest request;
    request.url = file->url.c_str();
    request.offset = wanted.offset;
    request.length = wanted.length;
    request.caFile = file->caFile.empty() ? nullptr : file->caFile.c_str();
    if (wanted.conditional) {
        request.ifNoneMatch = file->head.etag.empty() ? nullptr : file->head.etag.c_str();
        request.ifModifiedSince =
            file->head.lastModified.empty() ? nullptr : file->head.lastModified.c_str();
    }
    request.connectTimeoutMs = options.connectTimeoutMs;
    request.transferTimeoutMs = options.transferTimeoutMs;
    for (int attempt = 1;; ++attempt) {
        HttpGetRange(file->transport, request, into, wanted.length, response);
        file->fetched += response->bodyBytes;
        Verdict verdict = Judge(*file, wanted, *response, why);
        if (verdict == Verdict::kGood) {
            file->serverAnswers = true;
            return true;
        }
        bool again = verdict == Verdict::kTryAgain && attempt < attempts &&
                     MillisecondsLeft(deadline) >= delayMs + options.transferTimeoutMs;
        Problem problem{response->status == 0, *why};
        if (held != nullptr) {
            held->push_back(problem);
        } else {
            ReportOnce(file, problem);
        }
        if (!again) {
            if (response->status == 0) {
                file->serverAnswers = false;
            }
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        delayMs *= 2;
    }
}

bool ReadWebFile(void* state, std::uint64_t offset, std::size_t length, std::uint8_t* into,
                 std::string* why) {
    WebFile* file = static_cast<WebFile*>(state);
    const CachedHead& head = file->head;
    if (offset > head.fileSize || length > head.fileSize - offset) {
        *why = "the bytes asked for are outside the file";
        return false;
    }
    if (offset + length <= head.bytes.size()) {
        std::memcpy(into, head.bytes.data() + offset, length);
        return true;
    }
    if (file->cache && file->cache->Read(offset, length, into)) {
        return true;
    }
    HttpRangeResponse response;
    Wanted wanted{offset, length, false, false};
    if (!Fetch(file, wanted, into, &response, why, nullptr)) {
        return false;
    }
    if (file->cache) {
        file->cache->Store(offset, into, length);
    }
    return true;
}

void CloseWebFile(void* state) {
    WebFile* file = static_cast<WebFile*>(state);
    if (file->ownsTransport) {
        StopHttpTransport(file->transport);
    }
    delete file;
}

std::uint64_t WebFileBytesFetched(const void* state) {
    return static_cast<const WebFile*>(state)->fetched;
}

bool StartsWithCaseless(const char* text, const char* start) {
    for (; *start != '\0'; ++text, ++start) {
        if (std::tolower(static_cast<unsigned char>(*text)) != *start) {
            return false;
        }
    }
    return true;
}

// The cache is a copy: a folder that cannot be made leaves the file read from the server alone.
void OpenCache(WebFile* file) {
    const WebFileOptions& options = file->options;
    if (options.cacheFolder.empty() || options.cacheBytes == 0) {
        return;
    }
    file->cache = std::make_unique<RangeCache>();
    std::string why;
    if (!file->cache->Open(options.cacheFolder, file->url, options.cacheBytes, &why)) {
        ReportFileProblem("web file cache", options.cacheFolder.c_str(),
                          why + "; reading from the server alone");
        file->cache.reset();
    }
}

bool SameVersion(const CachedHead& a, const HttpRangeResponse& b) {
    bool validated = !b.etag.empty() || !b.lastModified.empty();
    return validated && a.etag == b.etag && a.lastModified == b.lastModified;
}

// Fetches the head, conditionally when the cache holds one. A server that does not answer
// leaves a cached head in use, its ranges serving what they hold. The problems met are kept in
// `held`.
bool OpenHead(WebFile* file, std::vector<Problem>* held, std::string* why) {
    CachedHead cached;
    bool haveCached = file->cache && file->cache->LoadHead(&cached);
    if (haveCached) {
        file->head.etag = cached.etag;
        file->head.lastModified = cached.lastModified;
        file->serverAnswers = false; // with a copy at hand, a silent server is not waited for
    }
    std::vector<std::uint8_t> bytes(kWebFileHeadBytes);
    HttpRangeResponse response;
    Wanted wanted{0, kWebFileHeadBytes, true, haveCached};
    bool fetched = Fetch(file, wanted, bytes.data(), &response, why, held);
    if (haveCached && (response.status == 304 ||
                       (!fetched && (response.status == 0 || response.status >= 500)))) {
        if (!fetched) {
            ReportOnce(file, held->back(), "; reading what the cache holds");
            held->pop_back();
        }
        file->head = std::move(cached);
        return true;
    }
    if (!fetched) {
        return false;
    }
    bytes.resize(std::min<std::size_t>(response.bodyBytes, response.fileSize));
    file->head.fileSize = response.fileSize;
    file->head.etag = response.etag;
    file->head.lastModified = response.lastModified;
    file->head.bytes = std::move(bytes);
    if (file->cache) {
        if (!haveCached || !SameVersion(cached, response)) {
            file->cache->DropRanges();
        }
        file->cache->StoreHead(file->head);
    }
    return true;
}

} // namespace

bool IsWebAddress(const char* text) {
    return text != nullptr &&
           (StartsWithCaseless(text, "http://") || StartsWithCaseless(text, "https://"));
}

std::string WebAddressShown(const std::string& url) {
    std::size_t scheme = url.find("://");
    if (scheme == std::string::npos) {
        return url;
    }
    std::size_t start = scheme + 3;
    std::size_t end = url.find_first_of("/?#", start);
    std::size_t at = url.rfind('@', end == std::string::npos ? url.size() : end);
    if (at == std::string::npos || at < start) {
        return url;
    }
    return url.substr(0, start) + url.substr(at + 1);
}

bool OpenWebFile(const char* url, const WebFileOptions& options, RangeReader* reader,
                 std::string* why) {
    *reader = RangeReader();
    if (!IsWebAddress(url)) {
        *why = "only http:// and https:// addresses can be read";
        return false;
    }
    auto file = std::make_unique<WebFile>();
    file->url = url;
    file->shown = WebAddressShown(url);
    file->server = file->shown.substr(0, file->shown.find('/', file->shown.find("://") + 3));
    file->options = options;
    file->caFile = options.caFile != nullptr ? options.caFile : "";
    file->transport = options.transport;
    if (file->transport == nullptr) {
        file->transport = StartHttpTransport(why);
        if (file->transport == nullptr) {
            return false;
        }
        file->ownsTransport = true;
    }
    if (options.reports != nullptr) {
        file->reports = options.reports;
    }
    OpenCache(file.get());
    std::vector<Problem> held;
    if (!OpenHead(file.get(), &held, why)) {
        CloseWebFile(file.release());
        return false;
    }
    for (const Problem& problem : held) {
        ReportOnce(file.get(), problem);
    }
    reader->size = file->head.fileSize;
    reader->read = ReadWebFile;
    reader->close = CloseWebFile;
    reader->bytesFetched = WebFileBytesFetched;
    reader->state = file.release();
    return true;
}

void CloseRangeReader(RangeReader* reader) {
    if (reader->close != nullptr) {
        reader->close(reader->state);
    }
    *reader = RangeReader();
}
