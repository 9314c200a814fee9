/*
 * Runs the curl command line with a temporary folder for its files: body, headers and messages are
 * read back from there, while the -w summary arrives as the shell command's output.
 */
#include "tests/support/web_fixture_checks.h"

#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

#include <strings.h>

#include <cstdio>

std::string ServedPatternBytes(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The low bits of this generator have short periods (the lowest just alternates), so the
        // top byte is taken.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

CurlAnswer Curl(const std::string& arguments, const std::string& url) {
    TempFolder files;
    CurlAnswer answer;
    CommandResult run = RunShell(
        "curl -sS --noproxy '*' --max-time 20 -o " + Quoted(files.File("body")) + " -D " +
        Quoted(files.File("headers")) + " -w '%{http_code} %{num_redirects} %{time_total}' " +
        arguments + " " + Quoted(url) + " 2>" + Quoted(files.File("errors")));
    answer.exitCode = run.exitCode;
    // When curl printed no summary, nothing is stored and the three fields keep their default of
    // 0.
    std::sscanf(run.output.c_str(), "%d %d %lf", &answer.status, &answer.redirects,
                &answer.seconds);
    answer.body = FileContents(files.File("body"));
    answer.headers = FileContents(files.File("headers"));
    answer.errors = FileContents(files.File("errors"));
    return answer;
}

std::string HeaderValue(const std::string& headers, const std::string& name) {
    std::string value;
    for (std::string line : LinesOf(headers)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        std::size_t colon = line.find(':');
        // The colon must sit right at the name's length: "ETag" matches "etag: x" but not "X-ETag:
        // x". A line without a colon gives npos and is passed over.
        if (colon == name.size() && strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
            std::size_t start = line.find_first_not_of(' ', colon + 1);
            value = start == std::string::npos ? "" : line.substr(start);
        }
    }
    return value;
}
