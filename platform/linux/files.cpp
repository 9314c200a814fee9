#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Read and write for everyone less the umask, as fopen makes files.
constexpr mode_t kNewFileMode = 0666;

void Explain(std::string* why, const std::string& cause) {
    if (why != nullptr) {
        *why = cause;
    }
}

} // namespace

// Opening without blocking is what keeps a FIFO with no writer from holding the viewer; once
// the file is known to be regular, reads block as usual.
std::FILE* PlatformOpenRegularFile(const char* path, std::string* why) {
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        Explain(why, OpenFailure(errno));
        return nullptr;
    }
    struct stat status;
    std::string otherKind =
        fstat(descriptor, &status) == 0 ? KindOtherThanRegular(status) : OpenFailure(errno);
    if (!otherKind.empty() || fcntl(descriptor, F_SETFL, 0) != 0) {
        Explain(why, otherKind.empty() ? OpenFailure(errno) : otherKind);
        close(descriptor);
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "rb");
    if (file == nullptr) {
        Explain(why, OpenFailure(errno));
        close(descriptor);
    }
    return file;
}

// With O_EXCL a link at the name counts as taken, whatever it points at; O_NOFOLLOW says so
// once more on systems that read the two apart.
std::FILE* PlatformCreateNewFile(const char* path, bool* taken, std::string* why) {
    int descriptor = open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    *taken = descriptor < 0 && (errno == EEXIST || errno == ELOOP);
    if (descriptor < 0) {
        Explain(why, std::strerror(errno));
        return nullptr;
    }
    std::FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        Explain(why, std::strerror(errno));
        close(descriptor);
        unlink(path);
    }
    return file;
}

bool PlatformIsAbsolutePath(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

std::string PlatformFolderPart(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

bool PlatformLinkFile(const char* from, const char* to) {
    return link(from, to) == 0;
}

bool PlatformReplaceFile(const char* from, const char* to) {
    return std::rename(from, to) == 0;
}

bool PlatformFileStamp(const char* path, long long* size, long long* seconds, long* nanoseconds) {
    struct stat status {};
    if (stat(path, &status) != 0) {
        return false;
    }
    *size = static_cast<long long>(status.st_size);
    *seconds = static_cast<long long>(status.st_mtim.tv_sec);
    *nanoseconds = status.st_mtim.tv_nsec;
    return true;
}

std::FILE* PlatformOpenBytesAsFile(const std::string& bytes) {
    std::FILE* file = std::tmpfile();
    if (file != nullptr && (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
                            std::fseek(file, 0, SEEK_SET) != 0)) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}
