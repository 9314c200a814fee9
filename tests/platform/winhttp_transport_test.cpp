// The HTTP transport on WinHTTP under Wine, against the real nginx that the Linux side of the
// test (tests/windows/wine_http_test.cpp) starts on 127.0.0.1 and names in the environment:
// VELTRA_TEST_HTTP_URL, VELTRA_TEST_HTTPS_URL and VELTRA_TEST_PROXY_URL (the served folder's
// address, ending in a slash; the proxy puts in the faults that its cases below name in the
// query), VELTRA_TEST_HTTP_FOLDER (the folder nginx serves), VELTRA_TEST_CA_FILE (the test CA
// that signed the server's certificate), VELTRA_TEST_OTHER_CA_FILE (a CA that signed nothing)
// and VELTRA_TEST_CLOSED_PORT (a port of 127.0.0.1 that nobody listens on).
#include "platform/http_transport.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Given(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// The transport and the served file, started once for all the cases.
class WinHttpTransport : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string why;
        transport = StartHttpTransport(&why);
        ASSERT_NE(transport, nullptr) << why;
    }
    static void TearDownTestSuite() {
        StopHttpTransport(transport);
        transport = nullptr;
    }
    void SetUp() override {
        httpUrl = Given("VELTRA_TEST_HTTP_URL");
        httpsUrl = Given("VELTRA_TEST_HTTPS_URL");
        ASSERT_FALSE(httpUrl.empty()) << "run by the Linux side of the test, which starts nginx";
        file = FileContents(Given("VELTRA_TEST_HTTP_FOLDER") + "/heights.bin");
        ASSERT_GT(file.size(), 100000u);
    }

    HttpRangeResponse Get(const std::string& url, std::uint64_t offset, std::size_t length,
                          std::vector<std::uint8_t>* into, const char* caFile = nullptr) {
        HttpRangeRequest request;
        request.url = url.c_str();
        request.offset = offset;
        request.length = length;
        request.caFile = caFile;
        HttpRangeResponse response;
        HttpGetRange(transport, request, into->data(), into->size(), &response);
        return response;
    }

    // The bytes the server holds at [offset, offset + length).
    std::string Expected(std::uint64_t offset, std::size_t length) const {
        return file.substr(static_cast<std::size_t>(offset), length);
    }

    static std::string Text(const std::vector<std::uint8_t>& bytes, std::size_t length) {
        return std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }

    static HttpTransport* transport;
    std::string httpUrl;
    std::string httpsUrl;
    std::string file;
};

HttpTransport* WinHttpTransport::transport = nullptr;

struct RangeCase {
    const char* what;
    std::uint64_t offset;
    std::size_t length;
};

TEST_F(WinHttpTransport, ReadsRangesOfTheFileWithTheirContentRange) {
    const std::uint64_t size = file.size();
    const RangeCase cases[] = {
        {"the head", 0, 65536},
        {"one byte in the middle", 70001, 1},
        {"a range in the middle", 12345, 4000},
        {"the last bytes", size - 100, 100},
        {"a range running past the end", size - 10, 1000},
    };
    for (const RangeCase& row : cases) {
        SCOPED_TRACE(row.what);
        std::vector<std::uint8_t> into(row.length);
        HttpRangeResponse response = Get(httpUrl + "heights.bin", row.offset, row.length, &into);
        const std::size_t served =
            static_cast<std::size_t>(std::min<std::uint64_t>(row.length, size - row.offset));
        EXPECT_EQ(response.status, 206);
        EXPECT_EQ(response.failure, "");
        EXPECT_EQ(response.rangeStart, row.offset);
        EXPECT_EQ(response.fileSize, size);
        EXPECT_EQ(response.bodyBytes, served);
        EXPECT_TRUE(response.bodyComplete);
        EXPECT_TRUE(Text(into, response.bodyBytes) == Expected(row.offset, served));
        EXPECT_FALSE(response.etag.empty());
        EXPECT_FALSE(response.lastModified.empty());
    }
}

TEST_F(WinHttpTransport, AMatchingValidatorGives304AndAStaleOneTheRange) {
    std::vector<std::uint8_t> into(1000);
    const HttpRangeResponse first = Get(httpUrl + "heights.bin", 0, into.size(), &into);
    ASSERT_EQ(first.status, 206);
    ASSERT_FALSE(first.etag.empty());
    struct ValidatorCase {
        const char* what;
        std::string ifNoneMatch;
        std::string ifModifiedSince;
        int status;
        std::size_t bodyBytes;
    };
    const ValidatorCase cases[] = {
        {"the same ETag", first.etag, "", 304, 0},
        {"the same Last-Modified", "", first.lastModified, 304, 0},
        {"another ETag", "\"another\"", "", 206, into.size()},
        {"an older Last-Modified", "", "Mon, 01 Jan 2001 00:00:00 GMT", 206, into.size()},
    };
    for (const ValidatorCase& row : cases) {
        SCOPED_TRACE(row.what);
        HttpRangeRequest request;
        const std::string url = httpUrl + "heights.bin";
        request.url = url.c_str();
        request.length = into.size();
        request.ifNoneMatch = row.ifNoneMatch.empty() ? nullptr : row.ifNoneMatch.c_str();
        request.ifModifiedSince =
            row.ifModifiedSince.empty() ? nullptr : row.ifModifiedSince.c_str();
        HttpRangeResponse response;
        HttpGetRange(transport, request, into.data(), into.size(), &response);
        EXPECT_EQ(response.status, row.status);
        EXPECT_EQ(response.bodyBytes, row.bodyBytes);
        EXPECT_TRUE(response.bodyComplete);
        EXPECT_EQ(response.etag, first.etag);
    }

    // A validator is sent as one header line, never as more.
    HttpRangeRequest request;
    const std::string url = httpUrl + "heights.bin";
    request.url = url.c_str();
    request.length = into.size();
    request.ifNoneMatch = "\"a\"\r\nRange: bytes=0-9";
    HttpRangeResponse response;
    HttpGetRange(transport, request, into.data(), into.size(), &response);
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.failure, "a validator to send holds a line break");
}

TEST_F(WinHttpTransport, AnswersThatAreNotTheRange) {
    std::vector<std::uint8_t> into(file.size());
    const HttpRangeResponse missing = Get(httpUrl + "missing.bin", 0, 100, &into);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.fileSize, 0u);

    const HttpRangeResponse whole = Get(httpUrl + "heights.bin", 0, 0, &into);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.fileSize, 0u);
    EXPECT_EQ(whole.bodyBytes, file.size());
    EXPECT_TRUE(whole.bodyComplete);
    EXPECT_TRUE(Text(into, whole.bodyBytes) == file);
}

TEST_F(WinHttpTransport, ABodyLongerThanTheCapacityIsCutThere) {
    std::vector<std::uint8_t> into(300);
    HttpRangeRequest request;
    const std::string url = httpUrl + "heights.bin";
    request.url = url.c_str();
    request.offset = 500;
    request.length = 1000;
    HttpRangeResponse response;
    HttpGetRange(transport, request, into.data(), into.size(), &response);
    EXPECT_EQ(response.status, 206);
    EXPECT_EQ(response.bodyBytes, into.size());
    EXPECT_FALSE(response.bodyComplete);
    EXPECT_EQ(response.failure, "the server sent more than was asked for");
    EXPECT_TRUE(Text(into, into.size()) == Expected(500, into.size()));
}

TEST_F(WinHttpTransport, FollowsRedirectsUpToFive) {
    for (const char* path : {"moved/heights.bin", "again/heights.bin"}) {
        SCOPED_TRACE(path);
        std::vector<std::uint8_t> into(2000);
        for (const std::string& base : {httpUrl, httpsUrl}) {
            const HttpRangeResponse moved =
                Get(base + path, 3000, into.size(), &into, Given("VELTRA_TEST_CA_FILE").c_str());
            EXPECT_EQ(moved.status, 206) << moved.failure;
            EXPECT_EQ(moved.rangeStart, 3000u);
            EXPECT_EQ(moved.bodyBytes, into.size());
            EXPECT_TRUE(Text(into, moved.bodyBytes) == Expected(3000, into.size()));
        }
    }
    std::vector<std::uint8_t> into(2000);
    const HttpRangeResponse looping = Get(httpUrl + "loop/heights.bin", 0, into.size(), &into);
    EXPECT_EQ(looping.status, 0);
    EXPECT_NE(looping.failure.find("redirected more than 5 times"), std::string::npos)
        << looping.failure;
}

TEST_F(WinHttpTransport, RefusesAddressesThatAreNotHttp) {
    const std::string closed = "http://127.0.0.1:" + Given("VELTRA_TEST_CLOSED_PORT") + "/x";
    struct AddressCase {
        std::string url;
        const char* failure;
    };
    const AddressCase cases[] = {
        {"ftp://127.0.0.1/heights.bin", "only http and https addresses can be read"},
        {"file:///C:/windows/win.ini", "only http and https addresses can be read"},
        {"heights.bin", "only http and https addresses can be read"},
        {"http://127.0.0.1:70000/heights.bin", "the address is not a valid web address"},
        {"", "the address is not a valid web address"},
        {closed, "the server could not be reached"},
    };
    for (const AddressCase& row : cases) {
        SCOPED_TRACE(row.url);
        std::vector<std::uint8_t> into(100);
        const HttpRangeResponse response = Get(row.url, 0, into.size(), &into);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.failure, row.failure);
        EXPECT_EQ(response.bodyBytes, 0u);
    }
}

TEST_F(WinHttpTransport, VerifiesTheServerAgainstTheCaFileOnly) {
    const std::string url = httpsUrl + "heights.bin";
    const std::string caFile = Given("VELTRA_TEST_CA_FILE");
    const std::string otherCaFile = Given("VELTRA_TEST_OTHER_CA_FILE");
    TempFolder folder;
    const std::string noCertificate =
        folder.Write("key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n");
    std::vector<std::uint8_t> into(5000);

    const HttpRangeResponse trusted = Get(url, 777, into.size(), &into, caFile.c_str());
    EXPECT_EQ(trusted.status, 206) << trusted.failure;
    EXPECT_EQ(trusted.bodyBytes, into.size());
    EXPECT_TRUE(Text(into, trusted.bodyBytes) == Expected(777, into.size()));

    struct RefusalCase {
        const char* what;
        const char* caFile;
        const char* failure;
    };
    const RefusalCase cases[] = {
        // WinHTTP names the reason on Windows; Wine's tells only that the secure connection
        // failed.
        {"the system's store", nullptr, "the secure connection to the server could not be made"},
        {"another CA", otherCaFile.c_str(),
         "the server's certificate could not be verified (it is not signed by the CA file's "
         "certificates)"},
        {"a CA file that is not there", "C:/no/such/ca.pem",
         "the CA file could not be read (does not exist)"},
        {"a file that holds no certificate", noCertificate.c_str(),
         "the CA file holds no PEM certificate"},
    };
    for (const RefusalCase& row : cases) {
        SCOPED_TRACE(row.what);
        const HttpRangeResponse response = Get(url, 0, into.size(), &into, row.caFile);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.failure, row.failure);
        EXPECT_EQ(response.bodyBytes, 0u);
    }
}

struct FaultCase {
    const char* fault; // the proxy's fault for the address's query
    int transferTimeoutMs;
    std::vector<int> statuses;  // one of them
    std::size_t leastBodyBytes; // of the range's, at 206
    std::size_t mostBodyBytes;
    bool bodyComplete;
    std::vector<std::string> failures; // one of them
    int leastMs; // how long the request must take at least (the proxy's delay or the timeout)
};

TEST_F(WinHttpTransport, ServerFaultsAreToldAndNeverWaitPastTheTimeout) {
    const std::size_t length = 4000;
    const std::string timedOut = "the server did not send its answer within ";
    const FaultCase cases[] = {
        {"stall", 1500, {0}, 0, 0, false, {timedOut + "1.5 s"}, 1400},
        {"slow", 1000, {0}, 0, 0, false, {timedOut + "1 s"}, 900},
        {"slow", 20000, {206}, length, length, true, {""}, 2900},
        // The reset may reach the client before the bytes sent ahead of it (the head among
        // them), which are then lost.
        {"reset",
         20000,
         {0, 206},
         0,
         1000,
         false,
         {"the connection to the server was broken",
          "the server sent less than it said it would (0 of 4000 bytes)",
          "the server sent less than it said it would (1000 of 4000 bytes)"},
         0},
        {"short",
         20000,
         {206},
         500,
         500,
         false,
         {"the server sent less than it said it would (500 of 4000 bytes)"},
         0},
        {"error", 20000, {500}, 0, length, true, {""}, 0},
    };
    const std::string proxyUrl = Given("VELTRA_TEST_PROXY_URL");
    ASSERT_FALSE(proxyUrl.empty());
    for (const FaultCase& row : cases) {
        SCOPED_TRACE(std::string(row.fault) + " with a timeout of " +
                     std::to_string(row.transferTimeoutMs) + " ms");
        const std::string url = proxyUrl + "heights.bin?" + row.fault;
        std::vector<std::uint8_t> into(length);
        HttpRangeRequest request;
        request.url = url.c_str();
        request.offset = 9000;
        request.length = length;
        request.transferTimeoutMs = row.transferTimeoutMs;
        HttpRangeResponse response;
        const auto start = std::chrono::steady_clock::now();
        HttpGetRange(transport, request, into.data(), into.size(), &response);
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
        EXPECT_NE(std::find(row.statuses.begin(), row.statuses.end(), response.status),
                  row.statuses.end())
            << response.status;
        EXPECT_GE(response.bodyBytes, row.leastBodyBytes);
        EXPECT_LE(response.bodyBytes, row.mostBodyBytes);
        EXPECT_EQ(response.bodyComplete, row.bodyComplete);
        EXPECT_NE(std::find(row.failures.begin(), row.failures.end(), response.failure),
                  row.failures.end())
            << response.failure;
        if (response.status == 206) {
            EXPECT_TRUE(Text(into, response.bodyBytes) == Expected(9000, response.bodyBytes));
        }
        EXPECT_GE(tookMs, row.leastMs);
        // The deadline, and two seconds for a busy machine.
        EXPECT_LT(tookMs, row.transferTimeoutMs + 2000);
    }
}

TEST_F(WinHttpTransport, AServerWithoutRangesAnswersTheWholeFile) {
    const std::string url = Given("VELTRA_TEST_PROXY_URL") + "heights.bin?whole";
    std::vector<std::uint8_t> into(1000);
    HttpRangeResponse response = Get(url, 5000, into.size(), &into);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.fileSize, 0u);
    EXPECT_EQ(response.bodyBytes, into.size());
    EXPECT_FALSE(response.bodyComplete);
    EXPECT_TRUE(Text(into, into.size()) == Expected(0, into.size()));
}

// Eight threads over HTTP and four over HTTPS verified against the CA file, at once.
TEST_F(WinHttpTransport, ServesSeveralThreadsAtOnce) {
    constexpr int kThreads = 12;
    constexpr int kRangesEach = 12;
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    const std::string caFile = Given("VELTRA_TEST_CA_FILE");
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const bool secure = t % 3 == 2;
            const std::string url = (secure ? httpsUrl : httpUrl) + "heights.bin";
            for (int i = 0; i < kRangesEach; ++i) {
                const std::uint64_t offset = (t * 7919 + i * 104729) % (file.size() - 4096);
                std::vector<std::uint8_t> into(4096);
                const HttpRangeResponse response =
                    Get(url, offset, into.size(), &into, secure ? caFile.c_str() : nullptr);
                if (response.status != 206 || !response.bodyComplete ||
                    Text(into, response.bodyBytes) != Expected(offset, into.size())) {
                    ++wrong[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}

} // namespace
