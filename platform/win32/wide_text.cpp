/*
 * Converts between UTF-8 and UTF-16 with two system calls each way: the first only measures, the
 * second fills a string of that size.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

std::wstring WideOf(const std::string& text) {
    // The system call fails on a length of 0, so empty text is answered here.
    if (text.empty()) {
        return std::wstring();
    }
    // Passing the length keeps a terminating null out of the count.
    int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
    return wide;
}

std::string Utf8Of(const std::wstring& text) {
    if (text.empty()) {
        return std::string();
    }
    int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                     nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &narrow[0], length,
                        nullptr, nullptr);
    return narrow;
}
