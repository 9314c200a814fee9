// Serves FOLDER with the tests' nginx on the loopback address behind the tests' fault proxy,
// which holds each request and each answer DELAY ms on its way, as a distant server would.
// Prints the proxy's address ("http://127.0.0.1:PORT") on a line of its own, then serves until
// its standard input ends, when it prints the bytes of the server's answers the proxy passed on
// and ends the server and the proxy.
// Usage: serve_with_delay FOLDER DELAY

#include "tests/support/fault_proxy_process.h"
#include "tests/support/web_server.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: serve_with_delay FOLDER DELAY\n");
        return 1;
    }
    WebServer server(argv[1]);
    if (!server.Running()) {
        std::fprintf(stderr, "serve_with_delay: %s\n", server.Failure().c_str());
        return 1;
    }
    FaultProxy proxy(server.Port(), {std::string("delay=") + argv[2]});
    if (!proxy.Running()) {
        std::fprintf(stderr, "serve_with_delay: %s\n", proxy.Failure().c_str());
        return 1;
    }
    std::string base = proxy.Url("/");
    std::printf("%s\n", base.substr(0, base.size() - 1).c_str());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    FaultProxyStats stats = proxy.Stats();
    std::printf("proxy: %llu requests, %llu bytes of answers' bodies\n",
                static_cast<unsigned long long>(stats.requests),
                static_cast<unsigned long long>(stats.bodyBytes));
    return 0;
}
