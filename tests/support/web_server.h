#pragma once

#include "tests/support/temp_folder.h"

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A real web server for the tests that read files over HTTP: Debian's nginx (package
// nginx-light) serving one folder on 127.0.0.1 at a free port, as the user the test runs as.
// Its configuration, pid file, logs and temporary folders live in a temporary folder of its
// own (nothing under /etc or /var is read or written), it runs in the foreground in a process
// group of its own (process_group.h) and is ended with the object.
//
// It answers as nginx does for static files: byte ranges with 206 and Content-Range, ETag and
// Last-Modified, If-None-Match and If-Modified-Since with 304. Besides the folder's files:
//   /moved/PATH  answers 301 to /PATH on the host the client named (through a proxy, the
//                proxy's), so one redirect leads to the file;
//   /again/PATH  answers 301 to /moved/PATH: two redirects;
//   /loop/PATH   answers 301 to itself, for ever.
// Faults (errors, resets, short bodies, no ranges, stalls) come from the fault proxy
// (fault_proxy_process.h) placed between the client and this server.

struct WebServerOptions {
    // HTTPS in place of HTTP, with a server certificate for 127.0.0.1 and localhost signed by a
    // test certificate authority made for this server alone (CaFile()).
    bool https = false;
    // How long nginx keeps an idle connection open for a client's next request (nginx's default).
    int keepAliveSeconds = 75;
};

// One request as nginx's access log has it, taken down when nginx has answered it.
struct ServedRequest {
    std::string requestLine; // "GET /heights.tif HTTP/1.1"
    std::string range;       // the Range header's value, empty when there was none
    int status = 0;
    std::uint64_t bodyBytes = 0;  // the body's bytes sent
    std::uint64_t connection = 0; // nginx's number of the connection it came on
    int requestOnConnection = 0;  // 1 for the first request of a connection, 2 for the next...
};

class WebServer {
public:
    // Starts nginx on `folder` and waits (at most 20 s) until it accepts connections. On
    // failure Running() is false and Failure() says why.
    explicit WebServer(const std::string& folder, const WebServerOptions& options = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    bool Running() const { return pid > 0; }
    const std::string& Failure() const { return failure; }
    int Port() const { return port; }
    // "http://127.0.0.1:PORT/path" (https:// for an HTTPS server); `path` starts with '/'.
    std::string Url(const std::string& path) const;
    // The test certificate authority's certificate (PEM), for the client's CA-file setting;
    // empty for an HTTP server.
    const std::string& CaFile() const { return caFile; }

    // Every request answered so far, in the order nginx finished them.
    std::vector<ServedRequest> Requests() const;
    // Waits (polling, at most `timeoutMs`) until at least `count` requests have been answered:
    // nginx writes a request's line just after sending its answer, so a client may see the
    // answer first. The requests then answered.
    std::vector<ServedRequest> WaitForRequests(std::size_t count, int timeoutMs = 5000) const;

private:
    bool MakeCertificates();
    bool WriteConfiguration(const std::string& servedFolder, const WebServerOptions& options);
    bool Start();

    TempFolder home;
    std::string caFile;
    std::string failure;
    int port = 0;
    bool https = false;
    pid_t pid = -1;
};

// True when something accepts a TCP connection on 127.0.0.1:`port` right now.
bool AcceptsConnections(int port);

// Starts the program `arguments` name (the first, a path) in a process group of its own
// (process_group.h), its standard output and error into `logFile`, its input empty: a server
// that the test ends with EndProcessGroup. The program's id, -1 when it could not start.
pid_t StartServerProgram(const std::vector<std::string>& arguments, const std::string& logFile);
