// Allocations that the system's libraries keep for the life of the process are not leaks of
// ours: SDL's video start-up opens a D-Bus connection that is never closed, and Mesa's software
// renderer keeps some buffers of a context past its deletion.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n";
}
