/*
 * Sends range requests through a real HTTP transport to a local web server and compares status,
 * body and failure text with what was served. A test builds a request with RangeOf, and
 * Transport::Get runs it into a buffer of a chosen size and hands back the bytes that arrived. The
 * fixture's tests share one pattern of 200000 bytes, so an expected body is a substring of it.
 * Tests that need another kind of server, or none, stand outside the fixture and build their own.
 */
#include "platform/http_transport.h"

#include "tests/support/fault_proxy_process.h"
#include "tests/support/web_fixture_checks.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// A transport for one test, stopped with it.
class Transport {
public:
    // A failed start is recorded with its reason but does not stop the test here, because gtest's
    // fatal assertions cannot be used in a constructor.
    Transport() {
        std::string why;
        transport = StartHttpTransport(&why);
        EXPECT_NE(transport, nullptr) << why;
    }
    ~Transport() { StopHttpTransport(transport); }
    // A copy would stop the same transport a second time in its destructor.
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Sends `request` with room for `capacity` bytes; the body is in `body`.
    HttpRangeResponse Get(HttpRangeRequest request, std::size_t capacity, std::string* body) {
        std::vector<std::uint8_t> into(capacity);
        HttpRangeResponse response;
        HttpGetRange(transport, request, into.data(), capacity, &response);
        // Only the bytes reported as received are copied, replacing what `body` held, so its
        // length is bodyBytes and not the capacity.
        body->assign(into.begin(), into.begin() + static_cast<std::ptrdiff_t>(response.bodyBytes));
        return response;
    }

    HttpTransport* transport = nullptr;
};

// The request keeps a pointer into `url`, not a copy. The string must outlive the request: a
// temporary will do when Get is called in the same expression, but a request kept in a variable
// needs a named string.
HttpRangeRequest RangeOf(const std::string& url, std::uint64_t offset, std::size_t length) {
    HttpRangeRequest request;
    request.url = url.c_str();
    request.offset = offset;
    request.length = length;
    return request;
}

class HttpTransportTest : public testing::Test {
protected:
    void SetUp() override {
        served.Write("data.bin", bytes);
        ASSERT_TRUE(server.Running()) << server.Failure();
    }

    // The order of these members matters. The server is built from the folder's path, so the
    // folder comes first, and destruction in reverse stops the transport before the server and the
    // folder go.
    TempFolder served;
    std::string bytes = ServedPatternBytes(200000);
    WebServer server{served.Path()};
    Transport transport;
};

// A range comes back as the file's bytes with where it starts, the file's size and the
// server's validators; a range past the end is cut at the file's end.
TEST_F(HttpTransportTest, ARangeIsTheFilesBytesWithItsPlaceAndValidators) {
    struct Case {
        std::uint64_t offset;
        std::size_t length;
        std::size_t got;
    };
    // The file ends at 200000, so 199999 + 1 is its last byte, and 190000 + 20000 reaches 10000
    // past the end and brings only 10000 bytes. That shorter answer still counts as complete.
    const Case cases[] = {
        {0, 65536, 65536}, {123457, 999, 999}, {199999, 1, 1}, {190000, 20000, 10000}};
    std::string url = server.Url("/data.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " + " + std::to_string(c.length));
        std::string body;
        HttpRangeResponse response =
            transport.Get(RangeOf(url, c.offset, c.length), c.length, &body);
        EXPECT_EQ(response.status, 206);
        EXPECT_EQ(response.rangeStart, c.offset);
        EXPECT_EQ(response.fileSize, bytes.size());
        EXPECT_TRUE(response.bodyComplete);
        EXPECT_EQ(response.failure, "");
        EXPECT_EQ(body, bytes.substr(c.offset, c.got));
        EXPECT_NE(response.etag, "");
        EXPECT_NE(response.lastModified, "");
    }
}

// The validators of an earlier answer bring 304 and no body; other validators the range.
TEST_F(HttpTransportTest, TheValidatorsAreSentAsConditions) {
    std::string url = server.Url("/data.bin");
    std::string body;
    // The cases below point into this response's strings, so it has to stay alive and unchanged
    // until the loop ends.
    HttpRangeResponse first = transport.Get(RangeOf(url, 0, 100), 100, &body);
    ASSERT_EQ(first.status, 206);
    struct Case {
        const char* ifNoneMatch;
        const char* ifModifiedSince;
        int status;
        std::size_t bodyBytes;
    };
    // Either validator alone is enough for a 304. The quotes in the last case are part of an
    // ETag's syntax, so it is a well-formed tag that does not match.
    const Case cases[] = {
        {first.etag.c_str(), nullptr, 304, 0},
        {nullptr, first.lastModified.c_str(), 304, 0},
        {first.etag.c_str(), first.lastModified.c_str(), 304, 0},
        {"\"another\"", nullptr, 206, 100},
    };
    for (const Case& c : cases) {
        HttpRangeRequest request = RangeOf(url, 0, 100);
        request.ifNoneMatch = c.ifNoneMatch;
        request.ifModifiedSince = c.ifModifiedSince;
        HttpRangeResponse response = transport.Get(request, 100, &body);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.bodyBytes, c.bodyBytes);
        // A 304 has no body to wait for and so counts as complete with 0 bytes.
        EXPECT_TRUE(response.bodyComplete);
    }
}

// An error's page is no body of the file; a body longer than the room is cut there, not
// complete, and says so.
TEST_F(HttpTransportTest, ErrorPagesAreNotBodiesAndALongBodyIsCut) {
    std::string body;
    HttpRangeResponse missing =
        transport.Get(RangeOf(server.Url("/missing.bin"), 0, 100), 100, &body);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.bodyBytes, 0u);
    // The offset lies wholly past the file's 200000 bytes, so there is nothing to cut and the
    // answer is 416, unlike a range that merely runs over the end.
    HttpRangeResponse outside =
        transport.Get(RangeOf(server.Url("/data.bin"), 300000, 10), 10, &body);
    EXPECT_EQ(outside.status, 416);
    EXPECT_EQ(outside.bodyBytes, 0u);
    // The range asks for 5000 bytes but the buffer holds 1000. The status stays 206, so a caller
    // has to look at bodyComplete to notice the cut.
    HttpRangeResponse cut = transport.Get(RangeOf(server.Url("/data.bin"), 0, 5000), 1000, &body);
    EXPECT_EQ(cut.status, 206);
    EXPECT_EQ(body, bytes.substr(0, 1000));
    EXPECT_FALSE(cut.bodyComplete);
    EXPECT_EQ(cut.failure, "the server sent more than was asked for");
}

// Up to five redirects are followed to the file; more are refused with the reason.
TEST_F(HttpTransportTest, RedirectsAreFollowedUpToFive) {
    struct Case {
        const char* path;
        int status;
        const char* failure;
    };
    // When the limit is passed, the response carries a redirect's own status, 301, beside the
    // failure text.
    const Case cases[] = {
        {"/moved/data.bin", 206, ""},
        {"/again/data.bin", 206, ""},
        {"/loop/data.bin", 301, "the server redirected more than 5 times"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string body;
        HttpRangeResponse response =
            transport.Get(RangeOf(server.Url(c.path), 500, 300), 300, &body);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.failure, c.failure);
        if (c.status == 206) {
            EXPECT_EQ(body, bytes.substr(500, 300));
        }
    }
}

// Requests one after another go out on the connection the first made; requests from several
// threads at once each get their own bytes.
TEST_F(HttpTransportTest, ConnectionsAreReusedAndThreadsShareTheTransport) {
    std::string url = server.Url("/data.bin");
    std::string body;
    // These reads run one at a time, so the third must be request 3 on the connection the first
    // opened.
    for (int index = 0; index < 3; ++index) {
        transport.Get(RangeOf(url, 1000u * index, 100), 100, &body);
    }
    std::vector<ServedRequest> requests = server.WaitForRequests(3);
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[2].connection, requests[0].connection);
    EXPECT_EQ(requests[2].requestOnConnection, 3);

    constexpr int kThreads = 6;
    constexpr int kReads = 20;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            for (int read = 0; read < kReads; ++read) {
                // The largest offset is 5 * 31000 + 19 * 1499 = 183481, and 1500 bytes from there
                // end at 184981, inside the file. Raising the counts or strides could run past the
                // end and shorten the ranges.
                std::uint64_t offset = static_cast<std::uint64_t>(thread * 31000 + read * 1499);
                std::string part;
                HttpRangeResponse response = transport.Get(RangeOf(url, offset, 1500), 1500, &part);
                // Each thread adds to its own element, so no lock is needed, and the counts are
                // read after the joins.
                wrong[thread] += response.status != 206 || part != bytes.substr(offset, 1500);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
    // The log holds the 3 reads above and 6 * 20 from the threads, 123 in all.
    std::vector<ServedRequest> all = server.WaitForRequests(3 + kThreads * kReads);
    int firstOnConnection = 0;
    for (const ServedRequest& request : all) {
        firstOnConnection += request.requestOnConnection == 1;
    }
    // A request numbered 1 opened its connection, so the sum counts connections: at most one per
    // thread and the one from the first reads, 7 for 123 requests.
    EXPECT_LE(firstOnConnection, kThreads + 1);
}

// A fault on the way is a failure in a user's words, and a slow server is cut off at the
// request's timeout.
TEST_F(HttpTransportTest, FaultsSayWhatWentWrong) {
    struct Case {
        const char* fault;
        int status;
        std::size_t bodyBytes;
        const char* failure;
    };
    // Bytes that came before a break are kept and counted, 3000 here. A stall brings no status
    // line, so the status is 0. A 503 is an answer from the server and not a transport failure, so
    // its text is empty and it counts as complete.
    const Case cases[] = {
        {"reset=3000", 206, 3000, "the connection to the server was broken"},
        {"short=3000", 206, 3000, "the server sent less than it said it would"},
        {"stall", 0, 0, "the server did not send its answer within 1 s"},
        {"status=503", 503, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case has a proxy of its own in front of the fixture's server, while the transport
        // is shared, so a broken connection must not spoil the next case.
        FaultProxy proxy(server.Port(), {c.fault});
        ASSERT_TRUE(proxy.Running()) << proxy.Failure();
        std::string url = proxy.Url("/data.bin");
        HttpRangeRequest request = RangeOf(url, 0, 50000);
        request.transferTimeoutMs = 1000;
        std::string body;
        auto start = std::chrono::steady_clock::now();
        HttpRangeResponse response = transport.Get(request, 50000, &body);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.bodyBytes, c.bodyBytes);
        EXPECT_EQ(body, bytes.substr(0, c.bodyBytes));
        EXPECT_EQ(response.bodyComplete, *c.failure == '\0');
        EXPECT_EQ(response.failure, c.failure);
        // The timeout is 1 s, and the rest is slack for a busy machine.
        EXPECT_LT(seconds, 3.0);
    }
}

// HTTPS is verified against the named CA file, and against the system's store without one,
// which does not know the test's authority.
TEST(HttpTransport, HttpsIsVerified) {
    TempFolder served;
    std::string bytes = ServedPatternBytes(5000);
    served.Write("data.bin", bytes);
    WebServer server(served.Path(), {true});
    ASSERT_TRUE(server.Running()) << server.Failure();
    Transport transport;
    std::string url = server.Url("/data.bin");
    std::string body;
    HttpRangeRequest trusted = RangeOf(url, 10, 20);
    trusted.caFile = server.CaFile().c_str();
    HttpRangeResponse good = transport.Get(trusted, 20, &body);
    EXPECT_EQ(good.status, 206) << good.failure;
    EXPECT_EQ(body, bytes.substr(10, 20));

    // The same transport has just reached this address with the CA file. Reusing that verified
    // connection here would let a request without the CA file succeed.
    HttpRangeResponse untrusted = transport.Get(RangeOf(url, 10, 20), 20, &body);
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_EQ(untrusted.bodyBytes, 0u);
    // Finding the text at position 0 makes this a prefix test, leaving the rest of the message
    // free.
    EXPECT_EQ(untrusted.failure.rfind("the server's certificate could not be verified", 0), 0u)
        << untrusted.failure;

    HttpRangeRequest missingCa = RangeOf(url, 10, 20);
    std::string missingPath = served.File("no-such-ca.pem");
    missingCa.caFile = missingPath.c_str();
    EXPECT_EQ(transport.Get(missingCa, 20, &body).failure, "the CA file could not be read");
}

// No answer at all: a port nothing listens on, an address of another scheme.
TEST(HttpTransport, NoAnswerSaysWhy) {
    // The server in the inner block is there to obtain a port number. It is gone when the block
    // ends, so the port should have no listener.
    int port = 0;
    {
        TempFolder served;
        WebServer server(served.Path());
        ASSERT_TRUE(server.Running()) << server.Failure();
        port = server.Port();
    }
    Transport transport;
    struct Case {
        std::string url;
        const char* failure;
    };
    // The ftp case uses the same closed port, yet expects the scheme's message and not the
    // unreachable one, so the scheme has to be what decides.
    const Case cases[] = {
        {"http://127.0.0.1:" + std::to_string(port) + "/data.bin",
         "the server could not be reached"},
        {"ftp://127.0.0.1:" + std::to_string(port) + "/data.bin",
         "only http and https addresses can be read"},
        {"file:///etc/hostname", "only http and https addresses can be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string body;
        auto start = std::chrono::steady_clock::now();
        HttpRangeResponse response = transport.Get(RangeOf(c.url, 0, 10), 10, &body);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.bodyBytes, 0u);
        EXPECT_EQ(response.failure, c.failure);
    }
}

} // namespace
