#include "tests/support/web_server.h"

#include "tests/support/file_contents.h"
#include "tests/support/loopback_address.h"
#include "tests/support/process_group.h"
#include "tests/support/text_lines.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kNginx = "/usr/sbin/nginx";
constexpr int kStartTimeoutMs = 20000;
// nginx gives up on a port that another program took between our choosing it and its binding
// it; the next attempt takes another.
constexpr int kStartAttempts = 5;

// A port of 127.0.0.1 that nobody listens on now, as the system hands out to a socket bound to
// port 0; 0 when there is none.
int FreeLoopbackPort() {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return 0;
    }
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(socket);
    return port;
}

// A path as nginx's configuration has it inside double quotes.
std::string ConfigPath(const std::string& path) {
    std::string quoted;
    for (char c : path) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    return quoted;
}

// One line of the access log in the format that WriteConfiguration names: tab-separated fields,
// which nginx escapes inside values (a tab in a request line is written \x09); "-" for an empty
// one.
ServedRequest ParseAccessLine(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t tab = line.find('\t'); tab != std::string::npos;
         tab = line.find('\t', start)) {
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    fields.resize(6);
    ServedRequest request;
    request.requestLine = fields[0];
    request.range = fields[1] == "-" ? "" : fields[1];
    request.status = std::atoi(fields[2].c_str());
    request.bodyBytes = std::strtoull(fields[3].c_str(), nullptr, 10);
    request.connection = std::strtoull(fields[4].c_str(), nullptr, 10);
    request.requestOnConnection = std::atoi(fields[5].c_str());
    return request;
}

// Everything nginx writes goes into the server's own folder (@HOME@): nginx-light is built with
// its logs, pid file and temporary folders under /var, which a test may not write. One process
// (master_process off) serves every connection as the user the test runs as, so a folder only
// that user can read is served as root too (nginx's workers would otherwise be "nobody").
// Debian's package also starts a service of its own on port 80 where systemd runs; this one
// never reads that service's configuration. The access log's fields are tab-separated.
constexpr const char* kConfiguration = R"(daemon off;
master_process off;
pid "@HOME@/nginx.pid";
lock_file "@HOME@/nginx.lock";
error_log "@HOME@/error.log" notice;
events { worker_connections 1024; }
http {
    default_type application/octet-stream;
    keepalive_timeout @KEEPALIVE@s;
    log_format tests '$request\t$http_range\t$status\t$body_bytes_sent\t$connection\t$connection_requests';
    access_log "@HOME@/access.log" tests;
    client_body_temp_path "@HOME@/temp/body";
    proxy_temp_path "@HOME@/temp/proxy";
    fastcgi_temp_path "@HOME@/temp/fastcgi";
    uwsgi_temp_path "@HOME@/temp/uwsgi";
    scgi_temp_path "@HOME@/temp/scgi";
    server {
        listen 127.0.0.1:@PORT@@SSL@;
        server_name localhost;
        root "@ROOT@";
@TLS@        location /moved/ { rewrite ^/moved/(.*)$ $scheme://$http_host/$1 permanent; }
        location /again/ { rewrite ^/again/(.*)$ $scheme://$http_host/moved/$1 permanent; }
        location /loop/ { rewrite ^ $scheme://$http_host$uri permanent; }
    }
}
)";

constexpr const char* kTlsConfiguration = R"(        ssl_certificate "@HOME@/server.pem";
        ssl_certificate_key "@HOME@/server.key";
)";

// `text` with every `name` in it replaced by `value`.
std::string Replaced(std::string text, const std::string& name, const std::string& value) {
    for (std::size_t at = text.find(name); at != std::string::npos;
         at = text.find(name, at + value.size())) {
        text.replace(at, name.size(), value);
    }
    return text;
}

} // namespace

pid_t StartServerProgram(const std::vector<std::string>& arguments, const std::string& logFile) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = ForkInOwnGroup();
    if (child == 0) {
        int input = open("/dev/null", O_RDONLY);
        int output = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
        if (input < 0 || output < 0) {
            _exit(127);
        }
        dup2(input, STDIN_FILENO);
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

bool AcceptsConnections(int port) {
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    sockaddr_in address = LoopbackAddress(port);
    bool accepted = connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return accepted;
}

WebServer::WebServer(const std::string& folder, const WebServerOptions& options)
    : https(options.https) {
    if (home.Path().empty()) {
        failure = "no temporary folder for nginx";
        return;
    }
    if (access(kNginx, X_OK) != 0) {
        failure = std::string(kNginx) + " is missing: install the package nginx-light";
        return;
    }
    if (options.https && !MakeCertificates()) {
        return;
    }
    std::error_code error;
    std::filesystem::create_directory(home.File("temp"), error);
    std::string servedFolder = std::filesystem::absolute(folder, error).generic_string();
    for (int attempt = 0; attempt < kStartAttempts && !Running(); ++attempt) {
        if (!WriteConfiguration(servedFolder, options)) {
            return;
        }
        Start();
    }
}

WebServer::~WebServer() {
    if (pid > 0) {
        EndProcessGroup(pid);
    }
}

std::string WebServer::Url(const std::string& path) const {
    return std::string(https ? "https" : "http") + "://127.0.0.1:" + std::to_string(port) + path;
}

// A certificate authority of the test's own, and a certificate for this server that it signs:
// names 127.0.0.1 (an IP address entry, which clients match against an address in a URL) and
// localhost. RSA keys, which every TLS library verifies; each takes a fraction of a second.
bool WebServer::MakeCertificates() {
    home.Write("server.ext", "basicConstraints=CA:FALSE\n"
                             "keyUsage=critical,digitalSignature,keyEncipherment\n"
                             "extendedKeyUsage=serverAuth\n"
                             "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                             "subjectKeyIdentifier=hash\n"
                             "authorityKeyIdentifier=keyid,issuer\n");
    CommandResult made = RunShell(
        "cd " + Quoted(home.Path()) +
        " && openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.pem -days 30"
        " -subj '/CN=Veltra test CA' -addext 'basicConstraints=critical,CA:TRUE'"
        " -addext 'keyUsage=critical,keyCertSign,cRLSign' 2>&1"
        " && openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr"
        " -subj '/CN=127.0.0.1' 2>&1"
        " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 30"
        " -extfile server.ext -out server.pem 2>&1");
    if (made.exitCode != 0) {
        failure = "the openssl command could not make the test certificates: " + made.output;
        return false;
    }
    caFile = home.File("ca.pem");
    return true;
}

bool WebServer::WriteConfiguration(const std::string& servedFolder,
                                   const WebServerOptions& options) {
    port = FreeLoopbackPort();
    if (port == 0) {
        failure = "no free port on 127.0.0.1";
        return false;
    }
    std::string text = Replaced(kConfiguration, "@TLS@", options.https ? kTlsConfiguration : "");
    text = Replaced(text, "@SSL@", options.https ? " ssl" : "");
    text = Replaced(text, "@PORT@", std::to_string(port));
    text = Replaced(text, "@KEEPALIVE@", std::to_string(options.keepAliveSeconds));
    text = Replaced(text, "@ROOT@", ConfigPath(servedFolder));
    home.Write("nginx.conf", Replaced(text, "@HOME@", ConfigPath(home.Path())));
    return true;
}

// Starts nginx and waits until it listens: it writes its pid file only once its port is bound,
// so a port that another program took in the meantime is not mistaken for nginx's.
bool WebServer::Start() {
    std::string pidFile = home.File("nginx.pid");
    std::error_code ignored;
    std::filesystem::remove(pidFile, ignored);
    pid = StartServerProgram(
        {kNginx, "-p", home.Path(), "-c", home.File("nginx.conf"), "-e", home.File("error.log")},
        home.File("nginx.out"));
    if (pid < 0) {
        failure = "nginx could not be started";
        return false;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
    while (Clock::now() < deadline) {
        if (WaitForEnd(pid, 0)) {
            break;
        }
        if (std::atoi(FileContents(pidFile).c_str()) == pid && AcceptsConnections(port)) {
            failure.clear();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    failure = "nginx did not start on port " + std::to_string(port) + ": " +
              FileContents(home.File("error.log")) + FileContents(home.File("nginx.out"));
    EndProcessGroup(pid);
    pid = -1;
    return false;
}

std::vector<ServedRequest> WebServer::Requests() const {
    std::vector<ServedRequest> requests;
    for (const std::string& line : LinesOf(FileContents(home.File("access.log")))) {
        if (!line.empty()) {
            requests.push_back(ParseAccessLine(line));
        }
    }
    return requests;
}

std::vector<ServedRequest> WebServer::WaitForRequests(std::size_t count, int timeoutMs) const {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<ServedRequest> requests = Requests();
    while (requests.size() < count && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        requests = Requests();
    }
    return requests;
}
