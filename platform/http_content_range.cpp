/*
 * Tries the pattern with a numeric total first, then the one without, and writes to the response
 * only on a match.
 */
#include "platform/http_transport.h"

#include <cstdio>

void ReadContentRange(const std::string& value, HttpRangeResponse* response) {
    unsigned long long first = 0;
    unsigned long long last = 0;
    unsigned long long total = 0;
    // "bytes 100-199/5000" gives rangeStart 100 and fileSize 5000.
    if (std::sscanf(value.c_str(), "bytes %llu-%llu/%llu", &first, &last, &total) == 3) {
        response->rangeStart = first;
        response->fileSize = total;
    } else if (std::sscanf(value.c_str(), "bytes %llu-%llu/", &first, &last) == 2) {
        response->rangeStart = first;
    }
}
