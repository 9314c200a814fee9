// Allocations that the system's libraries keep for the life of the process are not leaks of
// ours: SDL's video start-up opens a D-Bus connection that is never closed, and Mesa's software
// renderer keeps some buffers of a context past its deletion.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}

// The leak check at exit must not crash after every test has passed. With __tls_get_addr
// watched, this sanitizer runtime takes a thread-local block of a loaded library that starts
// 16 bytes into a page for a block with an old glibc header in front, and reads that header
// from the 16 bytes before it. With today's glibc those bytes are the allocator's own chunk
// header, so the leak check scans a made-up range (from 0x969 to 0x1800001a6b in one run) and
// its stop-the-world thread dies with "Tracer caught signal 11". Whether a block lands there
// depends on the libraries loaded, so it comes and goes with DISPLAY and with each build.
// Unwatched, those blocks stay in the leak check as the loader's allocations, which it counts
// as reachable and scans like any other block.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
