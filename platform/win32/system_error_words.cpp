/*
 * Gathers Win32 error codes under a few POSIX phrases, a malformed name counting as a missing
 * file; other codes keep their number, as in "system error 87".
 */
#include "platform/win32/system_error_words.h"

std::string PosixWordsFor(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
        return "No such file or directory";
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return "Permission denied";
    case ERROR_DISK_FULL:
        return "No space left on device";
    default:
        return "system error " + std::to_string(error);
    }
}
