#include "media/input_file.h"

#include "media/escaped_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string OpenFailure(int error) {
    switch (error) {
    case ENOENT:
        return "does not exist";
    case EACCES:
        return "cannot be read: permission denied";
    default:
        return std::string("cannot be opened: ") + std::strerror(error);
    }
}

// Empty for a regular file, otherwise what the file is instead.
std::string KindOtherThanRegular(const struct stat& status) {
    if (S_ISREG(status.st_mode)) {
        return "";
    }
    if (S_ISDIR(status.st_mode)) {
        return "is a folder, not a file";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "is a FIFO, not a regular file";
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return "is a device, not a regular file";
    }
    return "is not a regular file";
}

} // namespace

// Opening without blocking is what keeps a FIFO with no writer from holding the viewer; once
// the file is known to be regular, reads block as usual.
InputFile OpenInputFile(const char* path, std::string* why) {
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        Refuse(why, OpenFailure(errno));
        return nullptr;
    }
    struct stat status;
    std::string otherKind =
        fstat(descriptor, &status) == 0 ? KindOtherThanRegular(status) : OpenFailure(errno);
    if (!otherKind.empty() || fcntl(descriptor, F_SETFL, 0) != 0) {
        Refuse(why, otherKind.empty() ? OpenFailure(errno) : otherKind);
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        Refuse(why, OpenFailure(errno));
        close(descriptor);
    }
    return InputFile(file);
}

bool ReadExactly(std::FILE* file, void* bytes, std::uint64_t count) {
    return std::fread(bytes, 1, count, file) == count;
}

std::uint64_t BytesLeft(std::FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) {
        return 0;
    }
    long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end < here ? 0 : static_cast<std::uint64_t>(end - here);
}

std::uint16_t LittleEndian16(const unsigned char* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t LittleEndian32(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool Refuse(std::string* why, const std::string& cause) {
    if (why != nullptr) {
        *why = cause;
    }
    return false;
}

void SkipByteOrderMark(std::FILE* file) {
    unsigned char start[3];
    if (!ReadExactly(file, start, sizeof start) || start[0] != 0xEF || start[1] != 0xBB ||
        start[2] != 0xBF) {
        std::rewind(file);
    }
}

// The path comes from the user or from a file's bytes, so it is escaped before it is echoed.
void ReportFileProblem(const char* what, const char* path, const std::string& cause) {
    std::fprintf(stderr, "veltra: %s \"%s\": %s\n", what, EscapedText(path).c_str(), cause.c_str());
}
