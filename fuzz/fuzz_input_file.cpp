/*
 * Hands fuzz bytes to a reader by path: WriteInput takes the process's one file from InputFile,
 * which makes it on the first call, and refills it through the descriptor kept open. Failing to
 * make or fill it aborts, as a false Require does.
 */
#include "fuzz/fuzz_input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

bool FuzzInputFile::Create(const char* name) {
    std::error_code error;
    std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error) {
        return false;
    }
    std::string pattern = (temporary / "veltra-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    folder = pattern;
    path = folder + "/" + name;
    descriptor = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    return descriptor >= 0;
}

bool FuzzInputFile::Write(const std::uint8_t* data, std::size_t size) const {
    // Cuts off the old content first: otherwise a 10-byte input after a 100-byte one would keep 90
    // stale bytes.
    if (ftruncate(descriptor, 0) != 0) {
        return false;
    }
    std::size_t written = 0;
    while (written < size) {
        // The explicit offset starts each input at byte 0 and lets a short write resume where it
        // stopped.
        ssize_t now = pwrite(descriptor, data + written, size - written, written);
        if (now <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(now);
    }
    return true;
}

FuzzInputFile::~FuzzInputFile() {
    if (descriptor >= 0) {
        close(descriptor);
    }
    if (!folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

const FuzzInputFile& InputFile(const char* name) {
    // The first call's name holds for the whole run; later names are ignored.
    static FuzzInputFile file;
    if (file.descriptor < 0 && !file.Create(name)) {
        std::fprintf(stderr, "cannot make the fuzz input file %s\n", name);
        std::abort();
    }
    return file;
}

const char* WriteInput(const char* name, const std::uint8_t* data, std::size_t size) {
    const FuzzInputFile& file = InputFile(name);
    if (!file.Write(data, size)) {
        std::fprintf(stderr, "cannot write the fuzz input to %s\n", file.path.c_str());
        std::abort();
    }
    return file.path.c_str();
}

void Require(bool condition, const char* promise) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", promise);
        std::abort();
    }
}

bool BoxSays(const std::string& box, const char* designed) {
    // Without a line break, find gives npos and the whole text is compared.
    return box.substr(0, box.find('\n')) == designed;
}
