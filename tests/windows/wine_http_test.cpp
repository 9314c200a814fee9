// The Windows HTTP transport (WinHTTP) under Wine against real nginx servers on 127.0.0.1: this
// side serves a file whose bytes tell where they sit over HTTP and HTTPS (each with a test CA of
// its own) and through the fault proxy, runs the Windows test program
// (tests/platform/winhttp_transport_test.cpp), which fetches and checks, and then reads what
// the server was sent.
#include "tests/support/fault_proxy_process.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/support/web_fixture_checks.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A port of 127.0.0.1 that nothing listens on: the port of a server that has ended.
int ClosedPort(const std::string& folder) {
    WebServer ended(folder);
    return ended.Port();
}

// The server's address by name: Wine's TLS check matches a certificate's DNS names only, not
// its IP addresses, and the test servers' certificates name localhost too.
std::string ByName(const std::string& url) {
    const std::string ip = "127.0.0.1";
    return url.substr(0, url.find(ip)) + "localhost" + url.substr(url.find(ip) + ip.size());
}

TEST(WindowsHttpTransport, FetchesRangesFromNginxUnderWine) {
    TempFolder served;
    served.Write("heights.bin", ServedPatternBytes(300000));
    WebServer http(served.Path());
    WebServer https(served.Path(), WebServerOptions{true});
    WebServer otherHttps(served.Path(), WebServerOptions{true});
    ASSERT_TRUE(http.Running()) << http.Failure();
    ASSERT_TRUE(https.Running()) << https.Failure();
    ASSERT_TRUE(otherHttps.Running()) << otherHttps.Failure();
    FaultProxy proxy(http.Port(),
                     {"stall,match=stall", "delay=3000,match=slow", "reset=1000,match=reset",
                      "short=500,match=short", "status=500,match=error", "norange,match=whole"});
    ASSERT_TRUE(proxy.Running()) << proxy.Failure();

    const std::string command =
        "VELTRA_TEST_HTTP_URL=" + Quoted(http.Url("/")) +
        " VELTRA_TEST_HTTPS_URL=" + Quoted(ByName(https.Url("/"))) +
        " VELTRA_TEST_PROXY_URL=" + Quoted(proxy.Url("/")) +
        " VELTRA_TEST_HTTP_FOLDER=" + Quoted(served.Path()) +
        " VELTRA_TEST_CA_FILE=" + Quoted(https.CaFile()) +
        " VELTRA_TEST_OTHER_CA_FILE=" + Quoted(otherHttps.CaFile()) +
        " VELTRA_TEST_CLOSED_PORT=" + std::to_string(ClosedPort(served.Path())) + " " +
        Quoted(VELTRA_WINE_RUN) + " " + Quoted(VELTRA_WINDOWS_HTTP_TESTS) + " 2>&1";
    const CommandResult run = RunShell(command, 120000);
    EXPECT_EQ(run.exitCode, 0) << run.output;

    // What nginx was sent: the ranges as Range headers, and the requests on far fewer
    // connections than there were requests, the pooled ones reused.
    const std::vector<ServedRequest> requests = http.Requests();
    std::set<std::string> ranges;
    std::set<std::uint64_t> connections;
    for (const ServedRequest& request : requests) {
        ranges.insert(request.range);
        connections.insert(request.connection);
    }
    EXPECT_EQ(ranges.count("bytes=70001-70001"), 1u);
    EXPECT_EQ(ranges.count("bytes=299990-300989"), 1u);
    EXPECT_GT(requests.size(), 100u);
    EXPECT_LE(connections.size() * 4, requests.size());
}

} // namespace
