#include "tests/support/fault_proxy_process.h"
#include "tests/support/loopback_address.h"
#include "tests/support/process_group.h"
#include "tests/support/web_fixture_checks.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

constexpr std::size_t kFileSize = 200000;

// A web server on a file of kFileSize bytes, for a proxy to stand in front of.
struct ServedFile {
    TempFolder folder;
    std::string bytes = ServedPatternBytes(kFileSize);
    std::unique_ptr<WebServer> server;

    explicit ServedFile(const WebServerOptions& options = {}) {
        folder.Write("data.bin", bytes);
        server = std::make_unique<WebServer>(folder.Path(), options);
    }
};

// One answer read off a connection of the test's own.
struct RawAnswer {
    std::string statusLine;
    std::string body;
};

// Sends a request for bytes [first, last] of /data.bin on `socket` and reads the answer, for at
// most 10 s; an empty status line when none came.
RawAnswer AskRange(int socket, int first, int last) {
    std::string request =
        "GET /data.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nRange: bytes=" + std::to_string(first) + "-" +
        std::to_string(last) + "\r\n\r\n";
    RawAnswer answer;
    if (send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        return answer;
    }
    std::string received;
    std::size_t headEnd = std::string::npos;
    std::size_t wanted = std::string::npos;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received.size() < wanted && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{socket, POLLIN, 0};
        char chunk[65536];
        ssize_t got = poll(&ready, 1, 100) == 1 ? recv(socket, chunk, sizeof chunk, 0) : -1;
        if (got == 0) {
            break;
        }
        received.append(chunk, static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (headEnd == std::string::npos &&
            (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
            wanted =
                headEnd + 4 +
                std::strtoull(HeaderValue(received.substr(0, headEnd), "Content-Length").c_str(),
                              nullptr, 10);
        }
    }
    if (headEnd != std::string::npos) {
        answer.statusLine = received.substr(0, received.find("\r\n"));
        answer.body = received.substr(headEnd + 4);
    }
    return answer;
}

TEST(FaultProxy, PutsInEachFault) {
    ServedFile served;
    ASSERT_TRUE(served.server->Running()) << served.server->Failure();

    struct Case {
        const char* fault;         // empty: none
        const char* curlArguments; // the range asked for, and curl's own time limit
        int exitCode;              // curl's: 18 a body cut short, 28 a timeout, 56 a reset
        int status;
        std::size_t bodyStart; // the body curl received: bytes of the file from here...
        std::size_t bodyLength;
        std::uint64_t upstreamRequests; // requests that reached the server
        double minSeconds;
        bool applies; // the fault was put in
    };
    const Case cases[] = {
        {"", "-r 1000-1999", 0, 206, 1000, 1000, 1, 0, false},
        {"status=404,match=/data.bin", "-r 1000-1999", 0, 404, 0, 0, 0, 0, true},
        {"status=500,match=bytes=1000-", "-r 1000-1999", 0, 500, 0, 0, 0, 0, true},
        {"status=500,match=/other.bin", "-r 1000-1999", 0, 206, 1000, 1000, 1, 0, false},
        {"status=500,match=bytes=0-", "-r 1000-1999", 0, 206, 1000, 1000, 1, 0, false},
        {"reset=5000", "-r 0-99999", 56, 206, 0, 5000, 1, 0, true},
        {"reset=0", "-r 0-99999", 56, 206, 0, 0, 1, 0, true},
        {"short=7000", "-r 0-99999", 18, 206, 0, 7000, 1, 0, true},
        {"short=100000", "-r 10-109", 18, 206, 10, 99, 1, 0, true},
        {"norange", "-r 1000-1999", 0, 200, 0, kFileSize, 1, 0, true},
        {"norange,match=/other.bin", "-r 1000-1999", 0, 206, 1000, 1000, 1, 0, false},
        // curl's own total for its one-second limit may come a fraction of a millisecond short
        // of it: 0.9 s is still far beyond any answer a stall would have let through.
        {"stall", "-r 1000-1999 --max-time 1", 28, 0, 0, 0, 0, 0.9, true},
        {"delay=300", "-r 1000-1999", 0, 206, 1000, 1000, 1, 0.6, true},
        {"delay=300,match=/other.bin", "-r 1000-1999", 0, 206, 1000, 1000, 1, 0, false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> faults;
        if (*c.fault != '\0') {
            faults.push_back(c.fault);
        }
        FaultProxy proxy(served.server->Port(), faults);
        ASSERT_TRUE(proxy.Running()) << proxy.Failure();
        CurlAnswer answer = Curl(c.curlArguments, proxy.Url("/data.bin"));
        EXPECT_EQ(answer.exitCode, c.exitCode) << c.fault << ": " << answer.errors;
        EXPECT_EQ(answer.status, c.status) << c.fault;
        if (c.bodyLength > 0 || c.status / 100 == 2) {
            EXPECT_TRUE(answer.body == served.bytes.substr(c.bodyStart, c.bodyLength))
                << c.fault << ": " << answer.body.size() << " bytes";
        }
        EXPECT_GE(answer.seconds, c.minSeconds) << c.fault;
        FaultProxyStats stats = proxy.WaitForFinished(1);
        EXPECT_EQ(stats.connections, 1u) << c.fault;
        EXPECT_EQ(stats.requests, 1u) << c.fault;
        EXPECT_EQ(stats.finished, 1u) << c.fault;
        EXPECT_EQ(stats.upstreamRequests, c.upstreamRequests) << c.fault;
        EXPECT_EQ(stats.bodyBytes, c.status / 100 == 2 ? c.bodyLength : 0u) << c.fault;
        EXPECT_EQ(stats.faulted, c.applies ? 1u : 0u) << c.fault;
    }
}

// curl sends both requests on one connection when the proxy keeps it alive, and the proxy sends
// them on one connection to nginx.
TEST(FaultProxy, KeepsConnectionsAliveOnBothSidesAnswersItsOwnIncluded) {
    ServedFile served;
    ASSERT_TRUE(served.server->Running()) << served.server->Failure();
    FaultProxy proxy(served.server->Port(), {"status=500,times=1"});
    ASSERT_TRUE(proxy.Running()) << proxy.Failure();
    std::string url = Quoted(proxy.Url("/data.bin"));
    CommandResult run = RunShell("curl -sS --noproxy '*' --max-time 20 -r 0-99 -o /dev/null"
                                 " -o /dev/null -o /dev/null -w '%{http_code} ' " +
                                 url + " " + url + " " + url);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.output, "500 206 206 ");

    FaultProxyStats stats = proxy.WaitForFinished(3);
    EXPECT_EQ(stats.connections, 1u);
    EXPECT_EQ(stats.requests, 3u);
    EXPECT_EQ(stats.upstreamRequests, 2u);
    std::vector<ServedRequest> requests = served.server->WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].connection, requests[1].connection);
    EXPECT_EQ(requests[1].requestOnConnection, 2);
    EXPECT_EQ(requests[1].range, "bytes=0-99");
}

TEST(FaultProxy, ChangesItsFaultsWhileItRunsAndCountsTheirTimes) {
    ServedFile served;
    ASSERT_TRUE(served.server->Running()) << served.server->Failure();
    FaultProxy proxy(served.server->Port(), {"status=404"});
    ASSERT_TRUE(proxy.Running()) << proxy.Failure();
    std::string url = proxy.Url("/data.bin");
    EXPECT_EQ(Curl("-r 0-99", url).status, 404);

    proxy.SetFaults({"status=500,times=2", "# the rest pass", ""});
    int statuses[4] = {};
    for (int& status : statuses) {
        status = Curl("-r 0-99", url).status;
    }
    EXPECT_EQ(statuses[0], 500);
    EXPECT_EQ(statuses[1], 500);
    EXPECT_EQ(statuses[2], 206);
    EXPECT_EQ(statuses[3], 206);

    proxy.SetFaults({"status=503,match=bytes=100-"});
    EXPECT_EQ(Curl("-r 0-99", url).status, 206);
    EXPECT_EQ(Curl("-r 100-199", url).status, 503);
    EXPECT_EQ(proxy.WaitForFinished(7).faulted, 4u);
}

// nginx names the host the client asked in its redirects, so a client that follows one stays on
// the proxy and its faults.
TEST(FaultProxy, RedirectsLeadBackThroughTheProxy) {
    ServedFile served;
    ASSERT_TRUE(served.server->Running()) << served.server->Failure();
    FaultProxy proxy(served.server->Port(), {"delay=0,match=/moved/"});
    ASSERT_TRUE(proxy.Running()) << proxy.Failure();
    CurlAnswer answer = Curl("-L -r 0-99", proxy.Url("/moved/data.bin"));
    EXPECT_EQ(answer.exitCode, 0) << answer.errors;
    EXPECT_EQ(answer.status, 206);
    EXPECT_EQ(answer.redirects, 1);
    EXPECT_EQ(HeaderValue(answer.headers, "Location"), proxy.Url("/data.bin"));
    FaultProxyStats stats = proxy.WaitForFinished(2);
    EXPECT_EQ(stats.requests, 2u);
    EXPECT_EQ(stats.faulted, 1u);
}

// A client that keeps its connection to the proxy past the server's keep-alive time: the proxy
// finds its own connection to the server closed and sends the request again on a new one.
TEST(FaultProxy, SendsAgainOnANewConnectionWhenTheServerClosedAKeptOne) {
    WebServerOptions options;
    options.keepAliveSeconds = 1;
    ServedFile served(options);
    ASSERT_TRUE(served.server->Running()) << served.server->Failure();
    FaultProxy proxy(served.server->Port());
    ASSERT_TRUE(proxy.Running()) << proxy.Failure();
    int client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(proxy.Port());
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    RawAnswer first = AskRange(client, 0, 99);
    EXPECT_EQ(first.statusLine, "HTTP/1.1 206 Partial Content");
    EXPECT_TRUE(first.body == served.bytes.substr(0, 100));
    // The time is what is tested: nginx closes the idle connection after its second.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    RawAnswer second = AskRange(client, 100, 199);
    EXPECT_EQ(second.statusLine, "HTTP/1.1 206 Partial Content");
    EXPECT_TRUE(second.body == served.bytes.substr(100, 100));
    close(client);

    FaultProxyStats stats = proxy.WaitForFinished(2);
    EXPECT_EQ(stats.connections, 1u);
    EXPECT_EQ(stats.upstreamRequests, 2u);
    std::vector<ServedRequest> requests = served.server->WaitForRequests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].connection, requests[1].connection);
}

TEST(FaultProxy, RefusesAFaultItDoesNotKnow) {
    const char* const faults[] = {"explode",   "status",           "delay=soon",
                                  "norange=1", "reset=10,after=2", "status=500,times=-1"};
    for (const char* fault : faults) {
        FaultProxy proxy(1, {fault});
        EXPECT_FALSE(proxy.Running()) << fault;
        EXPECT_NE(proxy.Failure().find(std::string("cannot use --fault ") + fault),
                  std::string::npos)
            << proxy.Failure();
    }
}

} // namespace
