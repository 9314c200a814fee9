#include "platform/http_transport.h"

#include <curl/curl.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

// Requests go through libcurl's easy interface, one blocking transfer per call. The transport
// keeps the handles that have finished a request: each holds its own open connections, so the
// next request through it goes out on a connection already made, and several threads each take
// a handle of their own. The handles share their DNS answers and TLS sessions through one share,
// locked per kind of data as libcurl asks.
struct HttpTransport {
    CURLSH* share = nullptr;
    std::mutex shareLocks[CURL_LOCK_DATA_LAST];
    std::mutex idleLock;
    std::vector<CURL*> idle;
};

namespace {

void LockShare(CURL*, curl_lock_data data, curl_lock_access, void* transport) {
    static_cast<HttpTransport*>(transport)->shareLocks[data].lock();
}

void UnlockShare(CURL*, curl_lock_data data, void* transport) {
    static_cast<HttpTransport*>(transport)->shareLocks[data].unlock();
}

// A handle for one request: an idle one with its connections, or a new one.
CURL* TakeHandle(HttpTransport* transport) {
    {
        std::lock_guard<std::mutex> hold(transport->idleLock);
        if (!transport->idle.empty()) {
            CURL* handle = transport->idle.back();
            transport->idle.pop_back();
            curl_easy_reset(handle);
            return handle;
        }
    }
    return curl_easy_init();
}

void GiveBackHandle(HttpTransport* transport, CURL* handle) {
    std::lock_guard<std::mutex> hold(transport->idleLock);
    transport->idle.push_back(handle);
}

// What one transfer gathers from its callbacks.
struct Transfer {
    CURL* handle = nullptr;
    std::uint8_t* into = nullptr;
    std::size_t capacity = 0;
    bool cut = false;
    HttpRangeResponse* response = nullptr;
};

bool StartsWithName(const char* line, std::size_t length, const char* name) {
    std::size_t nameLength = std::strlen(name);
    return length > nameLength && strncasecmp(line, name, nameLength) == 0 &&
           line[nameLength] == ':';
}

// The value of a header line after its name and colon, without the spaces around it.
std::string HeaderValue(const char* line, std::size_t length, const char* name) {
    std::size_t start = std::strlen(name) + 1;
    while (start < length && (line[start] == ' ' || line[start] == '\t')) {
        ++start;
    }
    std::size_t end = length;
    while (end > start && std::strchr(" \t\r\n", line[end - 1]) != nullptr) {
        --end;
    }
    return std::string(line + start, end - start);
}

// "bytes FIRST-LAST/TOTAL"; a total of "*" (unknown) leaves the size at 0.
void ReadContentRange(const std::string& value, HttpRangeResponse* response) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    unsigned long long total = 0;
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) == 3) {
        response->rangeStart = first;
        response->fileSize = total;
    } else if (std::sscanf(value.c_str(), "bytes %llu-%llu/", &first, &last) == 2) {
        response->rangeStart = first;
    }
}

// Every response's headers begin with its status line: a redirect's headers give way to those
// of the answer it leads to.
std::size_t OnHeaderLine(char* line, std::size_t, std::size_t length, void* state) {
    HttpRangeResponse* response = static_cast<Transfer*>(state)->response;
    if (length >= 5 && std::strncmp(line, "HTTP/", 5) == 0) {
        response->rangeStart = 0;
        response->fileSize = 0;
        response->etag.clear();
        response->lastModified.clear();
    } else if (StartsWithName(line, length, "Content-Range")) {
        ReadContentRange(HeaderValue(line, length, "Content-Range"), response);
    } else if (StartsWithName(line, length, "ETag")) {
        response->etag = HeaderValue(line, length, "ETag");
    } else if (StartsWithName(line, length, "Last-Modified")) {
        response->lastModified = HeaderValue(line, length, "Last-Modified");
    }
    return length;
}

// Only the body of the file's bytes is kept: an error page's body is passed over. A body longer
// than the room for it ends the transfer there.
std::size_t OnBodyBytes(char* bytes, std::size_t, std::size_t length, void* state) {
    Transfer* transfer = static_cast<Transfer*>(state);
    long status = 0;
    curl_easy_getinfo(transfer->handle, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200 && status != 206) {
        return length;
    }
    HttpRangeResponse* response = transfer->response;
    std::size_t room = transfer->capacity - response->bodyBytes;
    std::size_t kept = length < room ? length : room;
    std::memcpy(transfer->into + response->bodyBytes, bytes, kept);
    response->bodyBytes += kept;
    if (kept < length) {
        transfer->cut = true;
        return kept;
    }
    return length;
}

std::string Seconds(int milliseconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", milliseconds / 1000.0);
    return text;
}

// libcurl's own words for a certificate problem follow this; the rest of its line is the
// reason a user can act on.
std::string CertificateReason(const char* detail) {
    const char* kLead = "SSL certificate problem: ";
    const char* found = std::strstr(detail, kLead);
    if (found == nullptr) {
        return "the server's certificate could not be verified";
    }
    return std::string("the server's certificate could not be verified (") +
           (found + std::strlen(kLead)) + ")";
}

std::string FailureWords(CURLcode code, CURL* handle, const HttpRangeRequest& request,
                         const char* detail) {
    switch (code) {
    case CURLE_UNSUPPORTED_PROTOCOL: {
        long redirects = 0;
        curl_easy_getinfo(handle, CURLINFO_REDIRECT_COUNT, &redirects);
        return redirects > 0 ? "the server redirected to an address that is not http or https"
                             : "only http and https addresses can be read";
    }
    case CURLE_URL_MALFORMAT:
        return "the address is not a valid web address";
    case CURLE_COULDNT_RESOLVE_HOST:
        return "the server's name could not be found";
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "the proxy's name could not be found";
    case CURLE_COULDNT_CONNECT:
        return "the server could not be reached";
    case CURLE_OPERATION_TIMEDOUT: {
        // Set once a connection, new or kept from before, was ready for the request.
        curl_off_t readyAfter = 0;
        curl_easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &readyAfter);
        return readyAfter > 0
                   ? "the server did not send its answer within " +
                         Seconds(request.transferTimeoutMs)
                   : "the server could not be reached within " + Seconds(request.connectTimeoutMs);
    }
    case CURLE_TOO_MANY_REDIRECTS:
        return "the server redirected more than 5 times";
    case CURLE_PARTIAL_FILE:
        return "the server sent less than it said it would";
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "the connection to the server was broken";
    case CURLE_PEER_FAILED_VERIFICATION:
        return CertificateReason(detail);
    case CURLE_SSL_CACERT_BADFILE:
        return "the CA file could not be read";
    case CURLE_SSL_CONNECT_ERROR:
        return "the secure connection to the server could not be made";
    case CURLE_OUT_OF_MEMORY:
        return "there is not enough memory";
    default:
        return std::string("the transfer failed (") + curl_easy_strerror(code) + ")";
    }
}

std::string RangeHeader(const HttpRangeRequest& request) {
    char text[64];
    unsigned long long first = request.offset;
    unsigned long long last = request.offset + (request.length > 0 ? request.length - 1 : 0);
    std::snprintf(text, sizeof text, "%llu-%llu", first, last);
    return text;
}

// The conditions the request carries, as request headers; null when it carries none.
curl_slist* ConditionHeaders(const HttpRangeRequest& request) {
    curl_slist* headers = nullptr;
    if (request.ifNoneMatch != nullptr) {
        headers = curl_slist_append(headers,
                                    (std::string("If-None-Match: ") + request.ifNoneMatch).c_str());
    }
    if (request.ifModifiedSince != nullptr) {
        headers = curl_slist_append(
            headers, (std::string("If-Modified-Since: ") + request.ifModifiedSince).c_str());
    }
    return headers;
}

// Redirects are followed only to http and https, whatever libcurl was built with; no signal is
// used for timeouts (libcurl would otherwise take SIGALRM from the program); certificates are
// verified, against the CA file when one is named.
void SetOptions(CURL* handle, HttpTransport* transport, const HttpRangeRequest& request,
                const std::string& range, curl_slist* headers, Transfer* transfer, char* detail) {
    curl_easy_setopt(handle, CURLOPT_URL, request.url);
    curl_easy_setopt(handle, CURLOPT_SHARE, transport->share);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (request.caFile != nullptr) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, request.caFile);
    }
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(request.connectTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.transferTimeoutMs));
    curl_easy_setopt(handle, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, OnHeaderLine);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, transfer);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, OnBodyBytes);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, transfer);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, detail);
}

} // namespace

HttpTransport* StartHttpTransport(std::string* why) {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        *why = "the HTTP library (libcurl) could not be started";
        return nullptr;
    }
    HttpTransport* transport = new (std::nothrow) HttpTransport;
    CURLSH* share = transport != nullptr ? curl_share_init() : nullptr;
    if (share == nullptr) {
        delete transport;
        curl_global_cleanup();
        *why = "there is not enough memory to start the HTTP library";
        return nullptr;
    }
    transport->share = share;
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, LockShare);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, UnlockShare);
    curl_share_setopt(share, CURLSHOPT_USERDATA, transport);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    return transport;
}

void StopHttpTransport(HttpTransport* transport) {
    if (transport == nullptr) {
        return;
    }
    for (CURL* handle : transport->idle) {
        curl_easy_cleanup(handle);
    }
    curl_share_cleanup(transport->share);
    delete transport;
    curl_global_cleanup();
}

void HttpGetRange(HttpTransport* transport, const HttpRangeRequest& request, std::uint8_t* into,
                  std::size_t capacity, HttpRangeResponse* response) {
    *response = HttpRangeResponse();
    CURL* handle = TakeHandle(transport);
    if (handle == nullptr) {
        response->failure = "there is not enough memory for a web request";
        return;
    }
    Transfer transfer;
    transfer.handle = handle;
    transfer.into = into;
    transfer.capacity = capacity;
    transfer.response = response;
    std::string range = RangeHeader(request);
    curl_slist* headers = ConditionHeaders(request);
    char detail[CURL_ERROR_SIZE] = "";
    SetOptions(handle, transport, request, range, headers, &transfer, detail);
    CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    response->status = static_cast<int>(status);
    response->bodyComplete = code == CURLE_OK;
    if (transfer.cut) {
        response->failure = "the server sent more than was asked for";
    } else if (code != CURLE_OK) {
        response->failure = FailureWords(code, handle, request, detail);
    }
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);
    GiveBackHandle(transport, handle);
}
