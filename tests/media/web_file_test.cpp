#include "media/web_file.h"

#include "media/range_cache.h"
#include "tests/support/captured_diagnostics.h"
#include "tests/support/fault_proxy_process.h"
#include "tests/support/web_fixture_checks.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A reader closed with the test.
struct OpenedFile {
    RangeReader reader;
    bool opened = false;
    std::string why;

    OpenedFile(const std::string& url, const WebFileOptions& options) {
        opened = OpenWebFile(url.c_str(), options, &reader, &why);
    }
    ~OpenedFile() { CloseRangeReader(&reader); }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    // The bytes read, or "" with `why` when the read fails.
    std::string Read(std::uint64_t offset, std::size_t length) {
        std::string bytes(length, '\0');
        std::uint8_t* into = reinterpret_cast<std::uint8_t*>(&bytes[0]);
        return reader.read(reader.state, offset, length, into, &why) ? bytes : "";
    }
    std::uint64_t Fetched() const { return reader.bytesFetched(reader.state); }
};

// Quick retries, so that the tests of faults take little time.
WebFileOptions QuickOptions() {
    WebFileOptions options;
    options.connectTimeoutMs = 2000;
    options.transferTimeoutMs = 3000;
    options.firstRetryDelayMs = 50;
    options.readTimeLimitMs = 10000;
    return options;
}

std::size_t RangeRequests(const std::vector<ServedRequest>& requests) {
    std::size_t count = 0;
    for (const ServedRequest& request : requests) {
        count += request.status == 206;
    }
    return count;
}

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Equal bytes; else where they first differ, rather than every byte.
testing::AssertionResult SameBytes(const std::string& got, const std::string& wanted) {
    if (got == wanted) {
        return testing::AssertionSuccess();
    }
    std::size_t at = 0;
    while (at < got.size() && at < wanted.size() && got[at] == wanted[at]) {
        ++at;
    }
    return testing::AssertionFailure() << got.size() << " bytes against " << wanted.size()
                                       << ", the first difference at " << at;
}

// The file served through a fault proxy, opened before any fault is put in.
struct ProxiedFile {
    FaultProxy proxy;
    OpenedFile file;

    ProxiedFile(int serverPort, const WebFileOptions& options,
                const std::vector<std::string>& faults = {})
        : proxy(serverPort, faults), file(proxy.Url("/data.bin"), options) {}
};

class WebFileTest : public testing::Test {
protected:
    void SetUp() override {
        served.Write("data.bin", bytes);
        ASSERT_TRUE(server->Running()) << server->Failure();
    }

    TempFolder served;
    std::string bytes = ServedPatternBytes(300000);
    std::unique_ptr<WebServer> server = std::make_unique<WebServer>(served.Path());
};

// Every read is the file's bytes: within the head from memory, past it one range request each;
// the bytes fetched count what came from the server.
TEST_F(WebFileTest, ReadsAreTheFilesBytes) {
    OpenedFile file(server->Url("/data.bin"), QuickOptions());
    ASSERT_TRUE(file.opened) << file.why;
    EXPECT_EQ(file.reader.size, bytes.size());
    EXPECT_EQ(file.Fetched(), kWebFileHeadBytes);
    struct Case {
        std::uint64_t offset;
        std::size_t length;
        std::uint64_t fetched; // by this read
    };
    const Case cases[] = {
        {0, 16, 0},     {1000, 60000, 0},    {65535, 1, 0}, {65530, 20, 20}, {100000, 50000, 50000},
        {299999, 1, 1}, {0, 300000, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.length));
        std::uint64_t before = file.Fetched();
        EXPECT_TRUE(SameBytes(file.Read(c.offset, c.length), bytes.substr(c.offset, c.length)))
            << file.why;
        EXPECT_EQ(file.Fetched() - before, c.fetched);
    }
    EXPECT_EQ(RangeRequests(server->WaitForRequests(5)), 5u);
    EXPECT_TRUE(SameBytes(file.Read(299990, 11), ""));
    EXPECT_EQ(file.why, "the bytes asked for are outside the file");
}

// A file smaller than the head is read whole at the open; a redirect to it is followed.
TEST_F(WebFileTest, ASmallFileAndARedirectedOne) {
    std::string small = ServedPatternBytes(1000);
    served.Write("small.bin", small);
    for (const char* path : {"/small.bin", "/moved/small.bin", "/again/small.bin"}) {
        SCOPED_TRACE(path);
        OpenedFile file(server->Url(path), QuickOptions());
        ASSERT_TRUE(file.opened) << file.why;
        EXPECT_EQ(file.reader.size, small.size());
        EXPECT_TRUE(SameBytes(file.Read(0, 1000), small));
    }
}

// What the server will not change fails at once, with the reason; nothing else is named.
TEST_F(WebFileTest, RefusalsComeAtOnce) {
    struct Case {
        std::string url;
        const char* why;
    };
    const Case cases[] = {
        {server->Url("/missing.bin"), "the server has no such file (404)"},
        {server->Url("/loop/data.bin"), "the server redirected more than 5 times"},
        {"ftp://127.0.0.1/data.bin", "only http:// and https:// addresses can be read"},
        {"file:///etc/hostname", "only http:// and https:// addresses can be read"},
        {served.File("data.bin"), "only http:// and https:// addresses can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        CapturedDiagnostics diagnostics;
        auto start = Clock::now();
        OpenedFile file(c.url, QuickOptions());
        EXPECT_FALSE(file.opened);
        EXPECT_EQ(file.why, c.why);
        EXPECT_LT(SecondsSince(start), 1.0);
        EXPECT_EQ(diagnostics.Text(), "");
    }
}

// The address shown never has its user and password, whatever else it holds.
TEST(WebAddressShown, LeavesOutTheUserAndPassword) {
    struct Case {
        const char* url;
        const char* shown;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/a.tif", "http://127.0.0.1:8080/a.tif"},
        {"https://me:secret@example.org/a.tif", "https://example.org/a.tif"},
        {"http://me@example.org:81/a.tif?x=1", "http://example.org:81/a.tif?x=1"},
        {"http://me:p@ss@example.org/a.tif", "http://example.org/a.tif"},
        {"http://example.org/mail@home.tif", "http://example.org/mail@home.tif"},
        {"http://example.org?to=a@b", "http://example.org?to=a@b"},
        {"HTTP://u:p@example.org", "HTTP://example.org"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WebAddressShown(c.url), c.shown) << c.url;
    }
}

TEST(IsWebAddress, HttpAndHttpsInAnyCase) {
    EXPECT_TRUE(IsWebAddress("http://a/b"));
    EXPECT_TRUE(IsWebAddress("HTTPS://a/b"));
    EXPECT_FALSE(IsWebAddress("ftp://a/b"));
    EXPECT_FALSE(IsWebAddress("http:/a"));
    EXPECT_FALSE(IsWebAddress("scene.txt"));
    EXPECT_FALSE(IsWebAddress(nullptr));
}

// A problem that reads meet is named once, however many reads meet it, with the address
// without its password; each read fails with the reason.
TEST_F(WebFileTest, AProblemIsNamedOnceWithoutThePassword) {
    std::string url = server->Url("/data.bin");
    url.insert(url.find("://") + 3, "viewer:secret@");
    CapturedDiagnostics diagnostics;
    OpenedFile file(url, QuickOptions());
    ASSERT_TRUE(file.opened) << file.why;
    fs::remove(served.File("data.bin"));
    for (int read = 0; read < 5; ++read) {
        EXPECT_TRUE(SameBytes(file.Read(100000 + read * 1000, 1000), ""));
        EXPECT_EQ(file.why, "the server has no such file (404)");
    }
    EXPECT_EQ(diagnostics.Text(), "veltra: web file \"" + server->Url("/data.bin") +
                                      "\": the server has no such file (404)\n");
    EXPECT_EQ(diagnostics.Text().find("secret"), std::string::npos);
}

// A file changed on the server after the open is not mixed with what was read before.
TEST_F(WebFileTest, AFileChangedAfterTheOpenFailsItsReads) {
    CapturedDiagnostics diagnostics;
    OpenedFile file(server->Url("/data.bin"), QuickOptions());
    ASSERT_TRUE(file.opened) << file.why;
    served.Write("data.bin", ServedPatternBytes(310000));
    EXPECT_TRUE(SameBytes(file.Read(100000, 1000), ""));
    EXPECT_EQ(file.why, "the file on the server has changed since it was opened");
}

// Reads from several threads at once each get their own bytes.
TEST_F(WebFileTest, ThreadsReadAtOnce) {
    OpenedFile file(server->Url("/data.bin"), QuickOptions());
    ASSERT_TRUE(file.opened) << file.why;
    constexpr int kThreads = 6;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int read = 0; read < 15; ++read) {
                std::uint64_t offset =
                    65536 + static_cast<std::uint64_t>(thread * 37000 + read * 2111);
                wrong[thread] += file.Read(offset, 2000) != bytes.substr(offset, 2000);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    EXPECT_EQ(file.Fetched(), kWebFileHeadBytes + kThreads * 15 * 2000u);
}

// HTTPS with the test's authority reads; without it the open fails with the reason.
TEST(WebFile, HttpsNeedsATrustedCertificate) {
    TempFolder served;
    std::string bytes = ServedPatternBytes(100000);
    served.Write("data.bin", bytes);
    WebServer server(served.Path(), {true});
    ASSERT_TRUE(server.Running()) << server.Failure();
    WebFileOptions options = QuickOptions();
    options.caFile = server.CaFile().c_str();
    {
        OpenedFile file(server.Url("/data.bin"), options);
        ASSERT_TRUE(file.opened) << file.why;
        EXPECT_TRUE(SameBytes(file.Read(70000, 5000), bytes.substr(70000, 5000))) << file.why;
    }
    OpenedFile untrusted(server.Url("/data.bin"), QuickOptions());
    EXPECT_FALSE(untrusted.opened);
    EXPECT_EQ(untrusted.why.rfind("the server's certificate could not be verified (", 0), 0u)
        << untrusted.why;
}

// A server that is not there: the open tries four times, the waits between doubling, and gives
// the reason within its bounds; it names nothing itself, the open's failure being its caller's
// to give.
TEST_F(WebFileTest, AServerThatIsNotThereIsTriedABoundedNumberOfTimes) {
    std::string url = server->Url("/data.bin");
    server.reset();
    WebFileOptions options = QuickOptions();
    options.firstRetryDelayMs = 200;
    CapturedDiagnostics diagnostics;
    auto start = Clock::now();
    OpenedFile file(url, options);
    double seconds = SecondsSince(start);
    EXPECT_FALSE(file.opened);
    EXPECT_EQ(file.why, "the server could not be reached");
    EXPECT_GE(seconds, 0.2 + 0.4 + 0.8);
    EXPECT_LT(seconds, 5.0);
    EXPECT_EQ(diagnostics.Text(), "");
}

// Faults that pass are tried again until the read has the file's bytes. A fault that stays:
// the read gives up after its four tries, and a later read too. A slow server is cut off at the
// request's timeout, tried again only while another try fits in the read's time, and once it
// has not answered a read, a later read tries it once. Each fault is named once, with the
// number of tries it takes, within a bounded time.
TEST_F(WebFileTest, FaultsAreTriedABoundedNumberOfTimes) {
    struct Case {
        const char* fault;
        bool passes;            // the first read has the bytes; else two reads fail
        int timeLimitMs;        // a read's
        std::uint64_t requests; // for the reads
        const char* problem;
        double atLeast;
        double atMost;
    };
    const Case cases[] = {
        {"status=500,times=1", true, 30000, 2, "the server answered 500 (a fault on the server)",
         0.05, 3},
        {"status=503,times=3", true, 30000, 4,
         "the server answered 503 (the server is busy or down)", 0.35, 3},
        {"reset=1000,times=2", true, 30000, 3, "the connection to the server was broken", 0.15, 3},
        {"short=1000,times=1", true, 30000, 2, "the server sent less than it said it would", 0.05,
         3},
        {"stall,times=1", true, 30000, 2, "the server did not send its answer within 1 s", 1.0, 4},
        {"status=500", false, 30000, 8, "the server answered 500 (a fault on the server)", 0.7, 4},
        {"reset=100", false, 30000, 8, "the connection to the server was broken", 0.7, 4},
        {"stall", false, 2500, 3, "the server did not send its answer within 1 s", 3.0, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        WebFileOptions options = QuickOptions();
        options.transferTimeoutMs = 1000;
        options.readTimeLimitMs = c.timeLimitMs;
        ProxiedFile proxied(server->Port(), options);
        ASSERT_TRUE(proxied.proxy.Running()) << proxied.proxy.Failure();
        ASSERT_TRUE(proxied.file.opened) << proxied.file.why;
        OpenedFile& file = proxied.file;
        proxied.proxy.SetFaults({c.fault});
        CapturedDiagnostics diagnostics;
        auto start = Clock::now();
        if (c.passes) {
            EXPECT_TRUE(SameBytes(file.Read(100000, 20000), bytes.substr(100000, 20000)))
                << file.why;
        }
        for (std::uint64_t offset :
             c.passes ? std::vector<std::uint64_t>{} : std::vector<std::uint64_t>{100000, 200000}) {
            EXPECT_EQ(file.Read(offset, 20000), "");
            EXPECT_EQ(file.why, c.problem);
        }
        double seconds = SecondsSince(start);
        EXPECT_GE(seconds, c.atLeast);
        EXPECT_LT(seconds, c.atMost);
        EXPECT_EQ(proxied.proxy.WaitForFinished(1 + c.requests).requests, 1 + c.requests);
        EXPECT_EQ(diagnostics.Text(), "veltra: web file \"" + proxied.proxy.Url("/data.bin") +
                                          "\": " + c.problem + "\n");
    }
}

// Answers that will not change fail at once: one request, the reason.
TEST_F(WebFileTest, AnswersThatStayFailAtOnce) {
    struct Case {
        const char* fault;
        bool opening; // the fault meets the open, else a read
        const char* why;
    };
    const Case cases[] = {
        {"norange", true, "the server does not serve byte ranges"},
        {"norange", false, "the server does not serve byte ranges"},
        {"status=404", true, "the server has no such file (404)"},
        {"status=403", false, "the server refuses access to it (403)"},
        {"status=416", false, "the server says the bytes asked for are outside the file (416)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.opening ? " at the open" : " on a read"));
        CapturedDiagnostics diagnostics;
        ProxiedFile proxied(server->Port(), QuickOptions(),
                            c.opening ? std::vector<std::string>{c.fault}
                                      : std::vector<std::string>{});
        ASSERT_TRUE(proxied.proxy.Running()) << proxied.proxy.Failure();
        const FaultProxy& proxy = proxied.proxy;
        OpenedFile& file = proxied.file;
        std::uint64_t requests = 1;
        if (!c.opening) {
            ASSERT_TRUE(file.opened) << file.why;
            proxy.SetFaults({c.fault});
            EXPECT_EQ(file.Read(100000, 1000), "");
            requests = 2;
        } else {
            EXPECT_FALSE(file.opened);
        }
        EXPECT_EQ(file.why, c.why);
        EXPECT_EQ(proxy.WaitForFinished(requests).requests, requests);
        EXPECT_EQ(diagnostics.Lines().size(), c.opening ? 0u : 1u) << diagnostics.Text();
    }
}

class WebFileCacheTest : public WebFileTest {
protected:
    WebFileOptions Cached() {
        WebFileOptions options = QuickOptions();
        options.cacheFolder = cache.Path();
        options.cacheBytes = 64 << 20;
        return options;
    }

    // Opens the file, reads the ranges and checks them.
    void Visit(const std::string& expected) {
        OpenedFile file(server->Url("/data.bin"), Cached());
        ASSERT_TRUE(file.opened) << file.why;
        for (std::uint64_t offset : kRanges) {
            EXPECT_TRUE(SameBytes(file.Read(offset, 4000), expected.substr(offset, 4000)))
                << file.why;
        }
    }

    TempFolder cache;
    const std::vector<std::uint64_t> kRanges = {70000, 80000, 150000, 290000};
};

// A second visit sends one conditional request for the head, answered 304, and no range request.
TEST_F(WebFileCacheTest, ASecondVisitSendsOneConditionalRequest) {
    Visit(bytes);
    std::vector<ServedRequest> first = server->WaitForRequests(5);
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(RangeRequests(first), 5u);
    Visit(bytes);
    std::vector<ServedRequest> all = server->WaitForRequests(6);
    ASSERT_EQ(all.size(), 6u);
    EXPECT_EQ(all[5].status, 304);
    EXPECT_EQ(all[5].range, "bytes=0-65535");
}

// A changed file (another ETag) is fetched again, head and ranges.
TEST_F(WebFileCacheTest, AChangedFileIsFetchedAgain) {
    Visit(bytes);
    std::string changed = ServedPatternBytes(320000).substr(10000);
    served.Write("data.bin", changed);
    Visit(changed);
    std::vector<ServedRequest> all = server->WaitForRequests(10);
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(RangeRequests(all), 10u);
}

// With the server down, the cached head opens the file and the cached ranges are read; a range
// not cached fails after one try (a second would come a second later), and the server's absence
// is named once for the two files on it that share their reports, reads the cache misses and all.
TEST_F(WebFileCacheTest, WithTheServerDownTheCacheServesWhatItHolds) {
    served.Write("other.bin", bytes.substr(0, 100000));
    std::string otherUrl = server->Url("/other.bin");
    {
        OpenedFile other(otherUrl, Cached());
        ASSERT_TRUE(other.opened) << other.why;
    }
    Visit(bytes);
    std::string url = server->Url("/data.bin");
    server.reset();
    CapturedDiagnostics diagnostics;
    WebFileReports reports;
    WebFileOptions options = Cached();
    options.firstRetryDelayMs = 1000;
    options.reports = &reports;
    auto start = Clock::now();
    OpenedFile file(url, options);
    ASSERT_TRUE(file.opened) << file.why;
    OpenedFile other(otherUrl, options);
    ASSERT_TRUE(other.opened) << other.why;
    EXPECT_TRUE(SameBytes(other.Read(80000, 4000), ""));
    EXPECT_EQ(other.why, "the server could not be reached");
    EXPECT_EQ(file.reader.size, bytes.size());
    for (std::uint64_t offset : kRanges) {
        EXPECT_TRUE(SameBytes(file.Read(offset, 4000), bytes.substr(offset, 4000))) << file.why;
    }
    EXPECT_TRUE(SameBytes(file.Read(0, 100), bytes.substr(0, 100)));
    EXPECT_TRUE(SameBytes(file.Read(100000, 4000), ""));
    EXPECT_EQ(file.why, "the server could not be reached");
    EXPECT_TRUE(SameBytes(file.Read(110000, 4000), ""));
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(file.Fetched(), 0u);
    EXPECT_EQ(diagnostics.Text(),
              "veltra: web file \"" + url +
                  "\": the server could not be reached; reading what the cache holds\n");
}

// A cached range damaged on disk is fetched again, the right bytes with it.
TEST_F(WebFileCacheTest, ADamagedEntryIsFetchedAgain) {
    Visit(bytes);
    RangeCache entries;
    std::string why;
    ASSERT_TRUE(entries.Open(cache.Path(), server->Url("/data.bin"), 64 << 20, &why)) << why;
    fs::resize_file(entries.folder + "/80000-4000", 3000);
    Visit(bytes);
    std::vector<ServedRequest> all = server->WaitForRequests(7);
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[6].range, "bytes=80000-83999");
    EXPECT_EQ(all[6].status, 206);
}

} // namespace
