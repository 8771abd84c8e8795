/*
 * Converts text between UTF-8 and UTF-16 with the system's two-pass calls: the first asks for the
 * length, and the second fills a buffer of that size. SystemMessage builds on Utf8FromWide to give
 * the system's text for an error code, with its number.
 */
#include "platform/win32/utf8.h"

#include <cstdio>

namespace platform::win32 {

std::wstring WideFromUtf8(const char* utf8) {
    if (utf8 == nullptr || *utf8 == '\0') return {};
    const int count = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (count <= 0) return {};
    std::wstring wide(std::size_t(count), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), count);
    // The count included the terminator, which the string keeps on its own.
    wide.resize(std::size_t(count) - 1);
    return wide;
}

std::string Utf8FromWide(const wchar_t* wide, int count) {
    if (wide == nullptr || count == 0) return {};
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string utf8(std::size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, count, utf8.data(), bytes, nullptr, nullptr);
    // A count of -1 converts the terminator too, so it is cut; with an explicit count none was
    // written.
    if (count < 0) utf8.resize(std::size_t(bytes) - 1);
    return utf8;
}

std::string SystemMessage(DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // The length has no terminator, so the exact count is passed.
    std::string text = length ? Utf8FromWide(buffer, int(length)) : std::string();
    if (buffer) LocalFree(buffer);
    // The system's texts end in ".\r\n".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    char number[32];
    std::snprintf(number, sizeof number, "error %lu", static_cast<unsigned long>(error));
    return text.empty() ? std::string(number) : text + " (" + number + ")";
}

}  // namespace platform::win32
