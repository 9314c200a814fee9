#pragma once

#include "tests/support/temp_folder.h"

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// The fault proxy (fault_proxy.cpp) started by a test between its client and a web server on
// 127.0.0.1 (web_server.h), in a process group of its own that ends with the object. Each fault
// is one of the proxy's faults as written on its command line, KIND[=VALUE][,match=TEXT][,times=N]:
//   "delay=MS"     each request and each answer held MS on its way
//   "status=CODE"  the proxy answers CODE itself (404, 500...), the server never asked
//   "reset=BYTES"  the answer's head and BYTES of its body (all of a shorter one), then the
//                  connection reset
//   "short=BYTES"  the head and BYTES of the body (fewer than its Content-Length), then closed
//   "norange"      the Range header taken out: the server answers 200 with the whole file
//   "stall"        no answer, until the client gives up and closes the connection
// applied to the requests whose target or Range header contains TEXT (every one without
// match), the first N of them with times (all without). Connections are kept alive on both
// sides, each client connection with one connection to the server of its own.

// The proxy's counts since it started.
struct FaultProxyStats {
    std::uint64_t connections = 0;      // client connections accepted
    std::uint64_t requests = 0;         // requests the clients sent
    std::uint64_t finished = 0;         // of them, those the proxy has finished with
    std::uint64_t upstreamRequests = 0; // of them, those passed on to the server
    std::uint64_t bodyBytes = 0;        // bytes of the server's bodies passed back to the clients
    std::uint64_t faulted = 0;          // requests a fault was put in
};

class FaultProxy {
public:
    // Starts the proxy in front of the server on 127.0.0.1:`upstreamPort` and waits (at most
    // 20 s) until it listens. On failure Running() is false and Failure() says why.
    explicit FaultProxy(int upstreamPort, const std::vector<std::string>& faults = {});
    ~FaultProxy();
    FaultProxy(const FaultProxy&) = delete;
    FaultProxy& operator=(const FaultProxy&) = delete;

    bool Running() const { return pid > 0; }
    const std::string& Failure() const { return failure; }
    int Port() const { return port; }
    // "http://127.0.0.1:PORT/path"; `path` starts with '/'.
    std::string Url(const std::string& path) const;

    // Puts these faults in force in place of the ones before, from the next request on, each
    // one's times counted afresh.
    void SetFaults(const std::vector<std::string>& faults) const;
    // The counts as the proxy last wrote them: after each request it has finished with, and
    // when it has read one that it stalls.
    FaultProxyStats Stats() const;
    // Waits (polling, at most `timeoutMs`) until the proxy has finished with at least
    // `requests` requests: a client may have its answer before the proxy writes its counts.
    // The counts then.
    FaultProxyStats WaitForFinished(std::uint64_t requests, int timeoutMs = 5000) const;
    // What the proxy wrote to its standard output and error.
    std::string Output() const;

private:
    TempFolder home;
    std::string failure;
    int port = 0;
    pid_t pid = -1;
};
