/*
 * Starts real nginx servers on temporary folders and questions them with the curl command line.
 * Each test writes its files, checks Running() before building any URL, then compares curl's exit
 * code, status, headers and body with what was written. The first test also reads the server's
 * access log, and the last one checks that the port falls silent once the server object is gone.
 */
#include "tests/support/process_group.h"
#include "tests/support/web_fixture_checks.h"
#include "tests/support/web_server.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(WebServer, ServesARangeWith206AndTheFilesValidatorsFromAPrivateFolder) {
    TempFolder served;
    // Only the test's user may enter it: nginx serves as that user, root included.
    ASSERT_EQ(chmod(served.Path().c_str(), 0700), 0);
    std::string bytes = ServedPatternBytes(100000);
    served.Write("data.bin", bytes);
    WebServer server(served.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();

    CurlAnswer answer = Curl("-r 1000-1999", server.Url("/data.bin"));
    ASSERT_EQ(answer.exitCode, 0) << answer.errors;
    EXPECT_EQ(answer.status, 206);
    // Both ends of a byte range are inclusive, so 1000-1999 is 1000 bytes.
    EXPECT_EQ(answer.body, bytes.substr(1000, 1000));
    EXPECT_EQ(HeaderValue(answer.headers, "Content-Range"), "bytes 1000-1999/100000");
    EXPECT_NE(HeaderValue(answer.headers, "ETag"), "");
    EXPECT_NE(HeaderValue(answer.headers, "Last-Modified"), "");

    // Waiting is needed because nginx logs a request just after answering it. The constructor's
    // own probe connects without sending a request, so curl's is expected to be the sole entry,
    // and the first on its connection.
    std::vector<ServedRequest> requests = server.WaitForRequests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].requestLine, "GET /data.bin HTTP/1.1");
    EXPECT_EQ(requests[0].range, "bytes=1000-1999");
    EXPECT_EQ(requests[0].status, 206);
    EXPECT_EQ(requests[0].bodyBytes, 1000u);
    EXPECT_EQ(requests[0].requestOnConnection, 1);
}

TEST(WebServer, AnswersTheFilesValidatorsWith304AndAMissingFileWith404) {
    TempFolder served;
    served.Write("data.bin", ServedPatternBytes(5000));
    WebServer server(served.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();
    CurlAnswer first = Curl("-r 0-99", server.Url("/data.bin"));
    std::string etag = HeaderValue(first.headers, "ETag");
    std::string modified = HeaderValue(first.headers, "Last-Modified");
    ASSERT_NE(etag, "");
    ASSERT_NE(modified, "");

    struct Case {
        std::string arguments;
        std::string path;
        int status;
    };
    // A matching validator wins over the range and gives 304, while the unknown tag "other" lets
    // the range through as 206. The last range starts at 6000, past the file's 5000 bytes, hence
    // 416.
    const Case cases[] = {
        {"-r 0-99 -H " + Quoted("If-None-Match: " + etag), "/data.bin", 304},
        {"-r 0-99 -H " + Quoted("If-Modified-Since: " + modified), "/data.bin", 304},
        {"-r 0-99 -H " + Quoted("If-None-Match: \"other\""), "/data.bin", 206},
        {"-r 0-99", "/missing.bin", 404},
        {"-r 6000-6099", "/data.bin", 416},
    };
    for (const Case& c : cases) {
        CurlAnswer answer = Curl(c.arguments, server.Url(c.path));
        // Without its --fail option curl exits with 0 even on 404 or 416, so a nonzero code here
        // means that the transfer itself failed.
        EXPECT_EQ(answer.exitCode, 0) << c.arguments << ": " << answer.errors;
        EXPECT_EQ(answer.status, c.status) << c.arguments << " " << c.path;
    }
}

TEST(WebServer, RedirectsToTheFileOnTheHostTheClientNamed) {
    TempFolder served;
    std::string bytes = ServedPatternBytes(3000);
    served.Write("data.bin", bytes);
    WebServer server(served.Path());
    ASSERT_TRUE(server.Running()) << server.Failure();

    // No -L here, so curl stops at the 301 and its Location header can be read.
    CurlAnswer once = Curl("", server.Url("/moved/data.bin"));
    EXPECT_EQ(once.status, 301);
    EXPECT_EQ(HeaderValue(once.headers, "Location"), server.Url("/data.bin"));

    struct Case {
        std::string path;
        int exitCode;
        int status;
        int redirects;
    };
    // With -L the status is that of the last answer. The loop is followed five times; the sixth
    // redirect goes over --max-redirs, so curl exits with 47 while still reporting 301 and 5
    // redirects.
    const Case cases[] = {
        {"/moved/data.bin", 0, 200, 1},
        {"/again/data.bin", 0, 200, 2},
        // curl's "too many redirects"
        {"/loop/data.bin", 47, 301, 5},
    };
    for (const Case& c : cases) {
        CurlAnswer answer = Curl("-L --max-redirs 5", server.Url(c.path));
        EXPECT_EQ(answer.exitCode, c.exitCode) << c.path << ": " << answer.errors;
        EXPECT_EQ(answer.status, c.status) << c.path;
        EXPECT_EQ(answer.redirects, c.redirects) << c.path;
        // The loop ends on a redirect answer, whose body is not the file's.
        if (c.status == 200) {
            EXPECT_EQ(answer.body, bytes) << c.path;
        }
    }
}

TEST(WebServer, HttpsVerifiesAgainstTheTestAuthorityAlone) {
    TempFolder served;
    std::string bytes = ServedPatternBytes(2000);
    served.Write("data.bin", bytes);
    // The braces set the first option, https; keepAliveSeconds keeps its default.
    WebServer server(served.Path(), {true});
    ASSERT_TRUE(server.Running()) << server.Failure();
    ASSERT_NE(server.CaFile(), "");
    EXPECT_EQ(server.Url("/data.bin").rfind("https://127.0.0.1:", 0), 0u);
    std::string port = std::to_string(server.Port());

    struct Case {
        std::string arguments;
        std::string url;
        int exitCode; // 60: curl's "peer certificate cannot be authenticated"
    };
    const Case cases[] = {
        {"--cacert " + Quoted(server.CaFile()), server.Url("/data.bin"), 0},
        {"--cacert " + Quoted(server.CaFile()), "https://localhost:" + port + "/data.bin", 0},
        {"", server.Url("/data.bin"), 60},
    };
    for (const Case& c : cases) {
        CurlAnswer answer = Curl(c.arguments + " -r 100-199", c.url);
        EXPECT_EQ(answer.exitCode, c.exitCode)
            << c.url << " " << c.arguments << ": " << answer.errors;
        // A refused certificate ends the run before any HTTP answer, so there is no status or body
        // to compare.
        if (c.exitCode == 0) {
            EXPECT_EQ(answer.status, 206) << c.url;
            EXPECT_EQ(answer.body, bytes.substr(100, 100)) << c.url;
        }
    }
}

TEST(WebServer, StopsWithTheObjectAndTwoRunSideBySide) {
    TempFolder served;
    served.Write("data.bin", ServedPatternBytes(10));
    // Declared outside the block so that the number outlives the server it came from.
    int port = 0;
    {
        // The constructor returns once nginx is listening, so this port is already taken when the
        // second server picks its own.
        WebServer first(served.Path());
        WebServer second(served.Path());
        ASSERT_TRUE(first.Running()) << first.Failure();
        ASSERT_TRUE(second.Running()) << second.Failure();
        EXPECT_NE(first.Port(), second.Port());
        EXPECT_EQ(Curl("", second.Url("/data.bin")).status, 200);
        port = first.Port();
        EXPECT_TRUE(AcceptsConnections(port));
    }
    // Leaving the block ran both destructors, which end the nginx process groups.
    EXPECT_FALSE(AcceptsConnections(port));
}

} // namespace
