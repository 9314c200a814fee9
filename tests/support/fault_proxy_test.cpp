#include "tests/support/fault_proxy_process.h"
#include "tests/support/process_group.h"
#include "tests/support/web_fixture_checks.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr std::size_t kFileSize = 200000;

// A web server on a file of kFileSize bytes, for a proxy to stand in front of.
struct ServedFile {
    TempFolder folder;
    std::string bytes = PatternBytes(kFileSize);
    std::unique_ptr<WebServer> server;

    ServedFile() {
        folder.Write("data.bin", bytes);
        server = std::make_unique<WebServer>(folder.Path());
    }
};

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
        {"stall", "-r 1000-1999 --max-time 1", 28, 0, 0, 0, 0, 1.0, true},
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
