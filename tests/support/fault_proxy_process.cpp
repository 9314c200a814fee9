/*
 * Runs the fault proxy as a child process for a test and talks to it only through files in a
 * temporary folder. The constructor learns the port from one file, SetFaults replaces the faults
 * through another, and Stats reads the counts from a third. A request therefore meets new faults
 * only if the proxy reads it after SetFaults has returned.
 */
#include "tests/support/fault_proxy_process.h"

#include "tests/support/file_contents.h"
#include "tests/support/process_group.h"
#include "tests/support/text_lines.h"
#include "tests/support/web_server.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStartTimeoutMs = 20000;

} // namespace

FaultProxy::FaultProxy(int upstreamPort, const std::vector<std::string>& faults) {
    if (home.Path().empty()) {
        failure = "no temporary folder for the fault proxy";
        return;
    }
    std::vector<std::string> arguments = {
        VELTRA_FAULT_PROXY_PATH, "--upstream",      std::to_string(upstreamPort),
        "--port-file",           home.File("port"), "--stats-file",
        home.File("stats"),      "--control-file",  home.File("control")};
    for (const std::string& fault : faults) {
        arguments.push_back("--fault");
        arguments.push_back(fault);
    }
    pid = StartServerProgram(arguments, home.File("output"));
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (pid > 0 && Clock::now() < deadline && !WaitForEnd(pid, 0)) {
        // The proxy writes this file once it is listening and has written its first counts, so a
        // port above 0 means both are ready; atoi gives 0 for empty text, which keeps the loop
        // polling.
        port = std::atoi(FileContents(home.File("port")).c_str());
        if (port > 0) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    failure = "the fault proxy did not start: " + Output();
    if (pid > 0) {
        EndProcessGroup(pid);
    }
    // Makes Running() false and keeps the destructor from ending the same group a second time.
    pid = -1;
}

FaultProxy::~FaultProxy() {
    if (pid > 0) {
        EndProcessGroup(pid);
    }
}

std::string FaultProxy::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

// The proxy reads the control file again when its inode, time or size has changed: written
// under another name and renamed, it is never read half written, and each writing is a new
// file.
void FaultProxy::SetFaults(const std::vector<std::string>& faults) const {
    // An empty list still writes a file, which leaves no faults in force; those given to the
    // constructor do not come back.
    std::string text;
    // A malformed fault here is only named in Output() and left out, whereas in the constructor's
    // list it makes the proxy exit.
    for (const std::string& fault : faults) {
        text += fault + "\n";
    }
    home.Write("control.new", text);
    std::rename(home.File("control.new").c_str(), home.File("control").c_str());
}

FaultProxyStats FaultProxy::Stats() const {
    FaultProxyStats stats;
    struct Count {
        const char* name;
        std::uint64_t* value;
    };
    const Count counts[] = {
        {"connections", &stats.connections}, {"requests", &stats.requests},
        {"finished", &stats.finished},       {"upstream_requests", &stats.upstreamRequests},
        {"body_bytes", &stats.bodyBytes},    {"faulted", &stats.faulted}};
    for (const std::string& line : LinesOf(FileContents(home.File("stats")))) {
        for (const Count& count : counts) {
            std::string prefix = std::string(count.name) + " ";
            // Matching only at the line's start keeps "upstream_requests 3" from being taken for
            // "requests".
            if (line.rfind(prefix, 0) == 0) {
                *count.value = std::strtoull(line.c_str() + prefix.size(), nullptr, 10);
            }
        }
    }
    return stats;
}

// `requests` is a total since the proxy started: after 3 finished requests, waiting for 2 more
// takes 5. On a timeout the counts come back short, so the caller has to check `finished`.
FaultProxyStats FaultProxy::WaitForFinished(std::uint64_t requests, int timeoutMs) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    FaultProxyStats stats = Stats();
    while (stats.finished < requests && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stats = Stats();
    }
    return stats;
}

std::string FaultProxy::Output() const {
    return FileContents(home.File("output"));
}
