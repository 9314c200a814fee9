#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// One HTTP or HTTPS GET of a byte range of a file on a web server, sent by the system's HTTP
// library (libcurl on Linux, WinHTTP on Windows). Only http:// and https:// URLs, redirects
// included (at most 5 followed); TLS certificates verified against the system's store, or against
// the named CA file.
struct HttpRangeRequest {
    const char* url = nullptr;
    std::uint64_t offset = 0;
    std::size_t length = 0;            // Range: bytes=offset-(offset+length-1)
    const char* ifNoneMatch = nullptr; // an ETag to send as If-None-Match, or null
    const char* ifModifiedSince =
        nullptr; // a Last-Modified value to send as If-Modified-Since, or null
    const char* caFile =
        nullptr; // PEM certificates to verify against in place of the system's, or null
    int connectTimeoutMs = 5000;
    int transferTimeoutMs = 20000; // the whole request: a slow server is cut off here
};

struct HttpRangeResponse {
    int status = 0;               // 206, 200, 304, 404, ...; 0 when no answer came
    std::uint64_t rangeStart = 0; // Content-Range's first byte (206)
    std::uint64_t fileSize = 0;   // Content-Range's total (206), else 0
    std::size_t bodyBytes = 0;    // bytes written to `into`
    bool bodyComplete = false;    // the whole body arrived (as long as the server said)
    std::string etag;
    std::string lastModified;
    std::string failure; // why, in a user's words, when status is 0 or the body was cut short
};

struct HttpTransport;
// Null with `why` when the library cannot be started.
HttpTransport* StartHttpTransport(std::string* why);
void StopHttpTransport(HttpTransport* transport);
// Sends `request` and waits for the answer, its body into `into` (at most `capacity` bytes: a
// longer body is cut there and not complete). Safe from several threads at once; keeps
// connections to reuse. Never throws, never waits past the request's timeouts.
void HttpGetRange(HttpTransport* transport, const HttpRangeRequest& request, std::uint8_t* into,
                  std::size_t capacity, HttpRangeResponse* response);

// Reads an answer's Content-Range ("bytes FIRST-LAST/TOTAL") into the response's rangeStart and
// fileSize; a total of "*" (unknown) leaves the size at 0. The transports' one reading of it
// (http_content_range.cpp).
void ReadContentRange(const std::string& value, HttpRangeResponse* response);
