/*
 * Holds the tool at a chosen point until a test closes its end of a FIFO, or compiles to an empty
 * function.
 */
#include "tools/import/test_pause.h"

#ifdef VELTRA_IMPORT_TEST_PAUSES

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

void PauseForTests(const char* point) {
    const char* asked = std::getenv("VELTRA_IMPORT_TEST_PAUSE");
    // The space ends the point's name, so a longer name cannot match; in "renamed /tmp/f" the path
    // starts at character 8.
    std::string prefix = std::string(point) + " ";
    if (asked == nullptr || std::string(asked).rfind(prefix, 0) != 0) {
        return;
    }
    // A signal let go meanwhile interrupts the calls; the pause goes on.
    int fifo;
    do {
        fifo = open(asked + prefix.size(), O_RDONLY | O_CLOEXEC);
    } while (fifo < 0 && errno == EINTR);
    if (fifo < 0) {
        return;
    }
    char bytes[64];
    for (;;) {
        ssize_t got = read(fifo, bytes, sizeof bytes);
        if (got == 0 || (got < 0 && errno != EINTR)) {
            break;
        }
    }
    close(fifo);
}

#else

void PauseForTests(const char*) {}

#endif
