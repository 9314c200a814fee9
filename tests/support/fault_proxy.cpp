// An HTTP/1.1 proxy for the tests that read files over HTTP: it listens on 127.0.0.1, passes
// each request to a web server on 127.0.0.1 (the test's nginx) and its answer back, and puts in
// the faults its command line names, so that a client's handling of a bad server can be tried
// against a real one. Usage:
//
//   fault_proxy --upstream PORT [--port-file FILE] [--stats-file FILE] [--control-file FILE]
//               [--fault FAULT]...
//
// It listens on a free port, which it prints ("listening on 127.0.0.1:PORT") and writes to the
// port file. A FAULT is KIND[=VALUE][,match=TEXT][,times=N]:
//   delay=MS     each request held MS before it goes on, and its answer MS before it comes back
//   status=CODE  the proxy answers CODE itself (404, 500, 503...), the server never asked
//   reset=BYTES  the answer's head and BYTES of its body (all of a shorter one), then the
//                connection reset
//   short=BYTES  the head and BYTES of the body (fewer than its Content-Length), then closed
//   norange      Range and If-Range taken out of the request: the server answers 200 with the
//                whole file
//   stall        the request read and never answered, until the client closes the connection
// A fault applies to the requests whose target or Range header contains TEXT (all without
// match), the first N of them with times (every one without); every fault that applies to a
// request is put in. The control file, read before each request once it has changed, holds
// SPECs one a line ('#' starts a comment) that replace those in force, their counts starting
// afresh. The stats file says after each request how many connections and requests came,
// how many requests went on to the server, how many body bytes of the server's answers were
// passed back and how many requests a fault was put in.
//
// Connections are kept alive on both sides: each client connection has one connection to the
// server of its own, so the server's log shows which requests a client sent on one connection.
// POSIX sockets, one thread per connection; nothing but 127.0.0.1 is ever reached.

#include "tests/support/loopback_address.h"

#include <fcntl.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

enum class FaultKind { Delay, Status, Reset, Short, NoRange, Stall };

struct Fault {
    FaultKind kind = FaultKind::Delay;
    long value = 0;
    std::string match;
    long times = 0; // 0: every matching request
    long used = 0;
};

// What the faults in force do to one request.
struct RequestFaults {
    bool any = false;
    long delayMs = 0;
    int status = 0;
    long cutAfter = -1; // body bytes passed before the cut; -1 for none
    bool reset = false; // the cut is a reset rather than a close
    bool noRange = false;
    bool stall = false;
};

struct Settings {
    int upstreamPort = 0;
    std::string portFile;
    std::string statsFile;
    std::string controlFile;
    std::vector<Fault> faults;
};

struct Stats {
    std::atomic<std::uint64_t> connections{0};
    std::atomic<std::uint64_t> requests{0};
    std::atomic<std::uint64_t> finished{0};
    std::atomic<std::uint64_t> upstreamRequests{0};
    std::atomic<std::uint64_t> bodyBytes{0};
    std::atomic<std::uint64_t> faulted{0};
};

struct ControlFileState {
    bool exists = false;
    ino_t inode = 0;
    long long modified = 0;
    off_t size = 0;
    bool operator==(const ControlFileState& other) const {
        return exists == other.exists && inode == other.inode && modified == other.modified &&
               size == other.size;
    }
};

// The proxy's shared state: the settings, the faults in force and the counts.
struct Proxy {
    Settings settings;
    std::mutex faultsLock;
    std::vector<Fault> faults;
    ControlFileState control;
    Stats stats;
    std::mutex statsLock;
};

constexpr std::size_t kMaxHead = 65536;
constexpr std::size_t kChunk = 65536;

// ---- Faults as the command line writes them

bool ParseNumber(const std::string& text, long* number) {
    char* end = nullptr;
    *number = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0' && *number >= 0;
}

bool ParseKind(const std::string& name, const std::string& value, Fault* fault) {
    struct Named {
        const char* name;
        FaultKind kind;
        bool hasValue;
    };
    static const Named kinds[] = {
        {"delay", FaultKind::Delay, true},      {"status", FaultKind::Status, true},
        {"reset", FaultKind::Reset, true},      {"short", FaultKind::Short, true},
        {"norange", FaultKind::NoRange, false}, {"stall", FaultKind::Stall, false},
    };
    for (const Named& kind : kinds) {
        if (name == kind.name) {
            fault->kind = kind.kind;
            return kind.hasValue ? ParseNumber(value, &fault->value) : value.empty();
        }
    }
    return false;
}

// KIND[=VALUE][,match=TEXT][,times=N]; false for anything else.
bool ParseFault(const std::string& written, Fault* fault) {
    std::vector<std::string> parts;
    std::stringstream stream(written);
    for (std::string part; std::getline(stream, part, ',');) {
        parts.push_back(part);
    }
    if (parts.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < parts.size(); ++i) {
        std::size_t equals = parts[i].find('=');
        std::string name = parts[i].substr(0, equals);
        std::string value = equals == std::string::npos ? "" : parts[i].substr(equals + 1);
        bool known = i == 0            ? ParseKind(name, value, fault)
                     : name == "match" ? (fault->match = value, true)
                     : name == "times" ? ParseNumber(value, &fault->times)
                                       : false;
        if (!known) {
            return false;
        }
    }
    return true;
}

ControlFileState StateOf(const struct stat& status) {
    return {true, status.st_ino,
            static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL + status.st_mtim.tv_nsec,
            status.st_size};
}

// The control file as it is now: no state for a missing one.
ControlFileState StateOf(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? StateOf(status) : ControlFileState{};
}

// The faults of the control file's lines (those that cannot be read are named and left out),
// and in `state` the state of the file they were read from: one open file for both, so that a
// file put in its place meanwhile is read the next time.
std::vector<Fault> ReadControlFile(const std::string& path, ControlFileState* state) {
    std::vector<Fault> faults;
    std::string text;
    int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    *state = {};
    if (file >= 0 && fstat(file, &status) == 0) {
        *state = StateOf(status);
        char chunk[4096];
        for (ssize_t got = 0; (got = read(file, chunk, sizeof chunk)) > 0;) {
            text.append(chunk, static_cast<std::size_t>(got));
        }
    }
    if (file >= 0) {
        close(file);
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = line.substr(0, line.find('#'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) {
            line.pop_back();
        }
        Fault fault;
        if (line.empty()) {
            continue;
        }
        if (ParseFault(line, &fault)) {
            faults.push_back(fault);
        } else {
            std::fprintf(stderr, "fault_proxy: not a fault: %s\n", line.c_str());
        }
    }
    return faults;
}

// The faults in force for a request with this target and Range header, each one that applies
// counted; the control file read first when it has changed.
RequestFaults FaultsFor(Proxy& proxy, const std::string& target, const std::string& range) {
    std::lock_guard<std::mutex> hold(proxy.faultsLock);
    if (!proxy.settings.controlFile.empty()) {
        const std::string& path = proxy.settings.controlFile;
        ControlFileState state = StateOf(path);
        if (!(state == proxy.control)) {
            proxy.control = state;
            proxy.faults =
                state.exists ? ReadControlFile(path, &proxy.control) : proxy.settings.faults;
        }
    }
    RequestFaults applied;
    for (Fault& fault : proxy.faults) {
        bool matches = fault.match.empty() || target.find(fault.match) != std::string::npos ||
                       range.find(fault.match) != std::string::npos;
        if (!matches || (fault.times > 0 && fault.used >= fault.times)) {
            continue;
        }
        ++fault.used;
        applied.any = true;
        switch (fault.kind) {
        case FaultKind::Delay:
            applied.delayMs += fault.value;
            break;
        case FaultKind::Status:
            applied.status = static_cast<int>(fault.value);
            break;
        case FaultKind::Reset:
        case FaultKind::Short:
            applied.cutAfter = fault.value;
            applied.reset = fault.kind == FaultKind::Reset;
            break;
        case FaultKind::NoRange:
            applied.noRange = true;
            break;
        case FaultKind::Stall:
            applied.stall = true;
            break;
        }
    }
    return applied;
}

// ---- Files the test reads

// Written whole under another name and renamed, so that a reader never sees half of it.
void WriteWhole(const std::string& path, const std::string& text) {
    std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
    }
    std::rename(temporary.c_str(), path.c_str());
}

void WriteStats(Proxy& proxy) {
    if (proxy.settings.statsFile.empty()) {
        return;
    }
    std::lock_guard<std::mutex> hold(proxy.statsLock);
    const Stats& stats = proxy.stats;
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"connections", stats.connections}, {"requests", stats.requests},
        {"finished", stats.finished},       {"upstream_requests", stats.upstreamRequests},
        {"body_bytes", stats.bodyBytes},    {"faulted", stats.faulted},
    };
    std::string text;
    for (const auto& count : counts) {
        text += std::string(count.first) + " " + std::to_string(count.second) + "\n";
    }
    WriteWhole(proxy.settings.statsFile, text);
}

// ---- Sockets

// One connection's socket with what has been read from it and not yet used.
struct Connection {
    int socket = -1;
    std::string pending;
};

void Close(Connection& connection) {
    if (connection.socket >= 0) {
        close(connection.socket);
    }
    connection.socket = -1;
    connection.pending.clear();
}

// Closed with a reset (RST) rather than an orderly end.
void Reset(Connection& connection) {
    linger immediately{1, 0};
    setsockopt(connection.socket, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
    Close(connection);
}

bool ConnectUpstream(int port, Connection& upstream) {
    Close(upstream);
    upstream.socket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(port);
    if (upstream.socket < 0 ||
        connect(upstream.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        Close(upstream);
        return false;
    }
    return true;
}

bool SendAll(int socket, const char* bytes, std::size_t length) {
    while (length > 0) {
        ssize_t sent = send(socket, bytes, length, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads more into the connection's pending bytes; false at its end or on an error.
bool ReadMore(Connection& connection) {
    char chunk[kChunk];
    ssize_t got = recv(connection.socket, chunk, sizeof chunk, 0);
    if (got <= 0) {
        return false;
    }
    connection.pending.append(chunk, static_cast<std::size_t>(got));
    return true;
}

// ---- HTTP messages

struct Message {
    std::string startLine;
    std::vector<std::string> headers; // "Name: value", without line ends
};

// Reads a message's head (up to its blank line) off the connection; false when the connection
// ends first or the head is too long.
bool ReadHead(Connection& connection, Message* message) {
    std::size_t end = 0;
    while ((end = connection.pending.find("\r\n\r\n")) == std::string::npos) {
        if (connection.pending.size() > kMaxHead || !ReadMore(connection)) {
            return false;
        }
    }
    std::string head = connection.pending.substr(0, end + 2);
    connection.pending.erase(0, end + 4);
    std::size_t start = 0;
    for (std::size_t line = head.find("\r\n"); line != std::string::npos;
         line = head.find("\r\n", start)) {
        std::string text = head.substr(start, line - start);
        if (start == 0) {
            message->startLine = text;
        } else {
            message->headers.push_back(text);
        }
        start = line + 2;
    }
    return true;
}

bool IsHeader(const std::string& header, const char* name) {
    std::size_t length = std::strlen(name);
    return header.size() > length && header[length] == ':' &&
           strncasecmp(header.c_str(), name, length) == 0;
}

// The value of the message's header `name`; empty when it has none.
std::string HeaderValue(const Message& message, const char* name) {
    for (const std::string& header : message.headers) {
        if (IsHeader(header, name)) {
            std::size_t start = header.find_first_not_of(' ', std::strlen(name) + 1);
            return start == std::string::npos ? "" : header.substr(start);
        }
    }
    return "";
}

bool SaysClose(const Message& message) {
    std::string value = HeaderValue(message, "Connection");
    return strcasestr(value.c_str(), "close") != nullptr;
}

std::string HeadText(const Message& message) {
    std::string text = message.startLine + "\r\n";
    for (const std::string& header : message.headers) {
        text += header + "\r\n";
    }
    return text + "\r\n";
}

// The word at `index` of a start line ("GET /a HTTP/1.1", "HTTP/1.1 206 Partial Content").
std::string Word(const std::string& line, int index) {
    std::stringstream words(line);
    std::string word;
    for (int i = 0; i <= index && words >> word; ++i) {
    }
    return word;
}

const char* Reason(int status) {
    switch (status) {
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Fault";
    }
}

bool AnswerStatus(Connection& client, int status, bool close) {
    std::string body = std::to_string(status) + " " + Reason(status) + "\n";
    std::string answer =
        "HTTP/1.1 " + std::to_string(status) + " " + Reason(status) +
        "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
        (close ? "\r\nConnection: close" : "") + "\r\n\r\n" + body;
    return SendAll(client.socket, answer.data(), answer.size());
}

// Passes `length` bytes of the message's body from `from` to `to` (all until `from` ends for
// -1), at most `limit` of them when that is not -1. The bytes passed.
std::uint64_t PassBody(Connection& from, Connection& to, long long length, long long limit) {
    std::uint64_t passed = 0;
    auto wanted = [&]() {
        long long left = length < 0 ? (1LL << 62) : length - static_cast<long long>(passed);
        return limit < 0 ? left : std::min(left, limit - static_cast<long long>(passed));
    };
    while (wanted() > 0) {
        if (from.pending.empty() && !ReadMore(from)) {
            break;
        }
        std::size_t take = static_cast<std::size_t>(
            std::min(static_cast<long long>(from.pending.size()), wanted()));
        if (!SendAll(to.socket, from.pending.data(), take)) {
            break;
        }
        from.pending.erase(0, take);
        passed += take;
    }
    return passed;
}

// Holds the connection open without answering until the client closes it.
void Stall(Connection& client) {
    while (ReadMore(client)) {
        client.pending.clear();
    }
}

void Sleep(long ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// ---- Passing one request on

struct Forwarded {
    bool keepAlive = false; // both connections may carry another request
};

// The request's head as it goes to the server: without Range for a fault that takes ranges
// away.
std::string UpstreamHead(Message request, bool noRange) {
    if (noRange) {
        std::vector<std::string> kept;
        for (const std::string& header : request.headers) {
            if (!IsHeader(header, "Range") && !IsHeader(header, "If-Range")) {
                kept.push_back(header);
            }
        }
        request.headers = kept;
    }
    return HeadText(request);
}

// Sends the request's head and body to the server and reads the answer's head, connecting
// again once when a kept connection turns out to have been closed by the server.
bool ExchangeHeads(Proxy& proxy, Connection& client, Connection& upstream, const std::string& head,
                   long long requestBodyLength, Message* response) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        bool fresh = upstream.socket < 0;
        if (fresh && !ConnectUpstream(proxy.settings.upstreamPort, upstream)) {
            return false;
        }
        if (SendAll(upstream.socket, head.data(), head.size()) &&
            PassBody(client, upstream, requestBodyLength, -1) ==
                static_cast<std::uint64_t>(requestBodyLength) &&
            ReadHead(upstream, response)) {
            return true;
        }
        Close(upstream);
        // Only a request without a body can be sent again: its body has been used.
        if (fresh || requestBodyLength > 0) {
            return false;
        }
    }
    return false;
}

long long ResponseBodyLength(const Message& request, const Message& response) {
    int status = std::atoi(Word(response.startLine, 1).c_str());
    if (Word(request.startLine, 0) == "HEAD" || status / 100 == 1 || status == 204 ||
        status == 304) {
        return 0;
    }
    std::string length = HeaderValue(response, "Content-Length");
    return length.empty() ? -1 : std::atoll(length.c_str());
}

Forwarded Forward(Proxy& proxy, Connection& client, Connection& upstream, const Message& request,
                  const RequestFaults& faults) {
    Forwarded result;
    long long requestBodyLength = std::atoll(HeaderValue(request, "Content-Length").c_str());
    Sleep(faults.delayMs);
    Message response;
    if (!ExchangeHeads(proxy, client, upstream, UpstreamHead(request, faults.noRange),
                       requestBodyLength, &response)) {
        AnswerStatus(client, 502, true);
        return result;
    }
    ++proxy.stats.upstreamRequests;
    Sleep(faults.delayMs);
    long long length = ResponseBodyLength(request, response);
    long long limit = faults.cutAfter;
    if (limit >= 0 && length > 0 && !faults.reset) {
        limit = std::min(limit, length - 1);
    }
    std::string head = HeadText(response);
    if (!SendAll(client.socket, head.data(), head.size())) {
        return result;
    }
    std::uint64_t passed = PassBody(upstream, client, length, limit);
    proxy.stats.bodyBytes += passed;
    if (limit >= 0) {
        faults.reset ? Reset(client) : Close(client);
        return result;
    }
    result.keepAlive =
        length >= 0 && passed == static_cast<std::uint64_t>(length) && !SaysClose(response);
    return result;
}

// ---- Connections

bool ClientKeepsAlive(const Message& request) {
    return Word(request.startLine, 2) == "HTTP/1.1" && !SaysClose(request);
}

void Serve(Proxy& proxy, int socket) {
    Connection client{socket, ""};
    Connection upstream;
    bool open = true;
    while (open) {
        Message request;
        if (!ReadHead(client, &request)) {
            break;
        }
        ++proxy.stats.requests;
        RequestFaults faults =
            FaultsFor(proxy, Word(request.startLine, 1), HeaderValue(request, "Range"));
        proxy.stats.faulted += faults.any ? 1 : 0;
        bool keepAlive = ClientKeepsAlive(request);
        if (faults.stall) {
            WriteStats(proxy);
            Stall(client);
            open = false;
        } else if (!HeaderValue(request, "Transfer-Encoding").empty()) {
            open = false;
            AnswerStatus(client, 501, true);
        } else if (faults.status != 0) {
            Sleep(2 * faults.delayMs);
            open = AnswerStatus(client, faults.status, !keepAlive) && keepAlive;
        } else {
            open = Forward(proxy, client, upstream, request, faults).keepAlive && keepAlive;
        }
        ++proxy.stats.finished;
        WriteStats(proxy);
    }
    Close(client);
    Close(upstream);
}

int Listen(int* port) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener, 128) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

bool ParseArguments(int argc, char** argv, Settings* settings) {
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string option = argv[i];
        std::string value = argv[i + 1];
        Fault fault;
        long port = 0;
        if (option == "--upstream" && ParseNumber(value, &port)) {
            settings->upstreamPort = static_cast<int>(port);
        } else if (option == "--port-file") {
            settings->portFile = value;
        } else if (option == "--stats-file") {
            settings->statsFile = value;
        } else if (option == "--control-file") {
            settings->controlFile = value;
        } else if (option == "--fault" && ParseFault(value, &fault)) {
            settings->faults.push_back(fault);
        } else {
            std::fprintf(stderr, "fault_proxy: cannot use %s %s\n", argv[i], argv[i + 1]);
            return false;
        }
    }
    return argc % 2 == 1 && settings->upstreamPort > 0;
}

} // namespace

int main(int argc, char** argv) {
    Proxy proxy;
    if (!ParseArguments(argc, argv, &proxy.settings)) {
        std::fprintf(stderr, "usage: fault_proxy --upstream PORT [--port-file FILE] "
                             "[--stats-file FILE] [--control-file FILE] [--fault FAULT]...\n");
        return 2;
    }
    signal(SIGPIPE, SIG_IGN);
    proxy.faults = proxy.settings.faults;
    int port = 0;
    int listener = Listen(&port);
    if (listener < 0) {
        std::perror("fault_proxy: cannot listen on 127.0.0.1");
        return 1;
    }
    WriteStats(proxy);
    if (!proxy.settings.portFile.empty()) {
        WriteWhole(proxy.settings.portFile, std::to_string(port) + "\n");
    }
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    for (;;) {
        int client = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        ++proxy.stats.connections;
        std::thread([&proxy, client] { Serve(proxy, client); }).detach();
    }
}
