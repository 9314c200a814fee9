#pragma once

#include <cstddef>
#include <string>

// What the tests of the web fixtures check with: the curl command line as a client, and files
// whose every byte tells where it sits.

// `size` bytes in which no short run repeats at a nearby offset, so that a range read from the
// wrong place shows.
std::string ServedPatternBytes(std::size_t size);

// One run of curl: its exit code (0, or curl's code for what failed: 18 a body cut short,
// 28 a timeout, 56 a connection reset, 60 a certificate not trusted...), the last answer's
// status, the redirects followed, the time it took, the body, every answer's headers as curl
// received them and what curl said on standard error.
struct CurlAnswer {
    int exitCode = -1;
    int status = 0;
    int redirects = 0;
    double seconds = 0;
    std::string body;
    std::string headers;
    std::string errors;
};

// Runs curl on `url` with `arguments` (shell words, quoted where needed), never through a proxy
// of the environment, at most 20 s unless the arguments give another --max-time, in a process
// group of its own.
CurlAnswer Curl(const std::string& arguments, const std::string& url);

// The value of the last header `name` (any case) in curl's headers, empty when none.
std::string HeaderValue(const std::string& headers, const std::string& name);
