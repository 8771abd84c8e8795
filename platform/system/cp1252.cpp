/*
 * Converts Windows-1252 text to UTF-8, one byte at a time. Each byte becomes a code point: bytes
 * 0x80 to 0x9F go through a 32-entry table, and every other byte keeps its own number. That code
 * point is then appended as one to three UTF-8 bytes.
 */
#include "platform/system/cp1252.h"

#include <cstring>

namespace platform {

char32_t Cp1252ToCodePoint(unsigned char byte) {
    // 0x80..0x9F differ from Latin-1; everything else is the same number.
    static constexpr char32_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  //
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  //
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  //
    };
    // The index byte - 0x80 runs from 0 to 31, inside the table.
    if (byte >= 0x80 && byte <= 0x9F) return kHigh[byte - 0x80];
    return byte;
}

static void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

std::string Cp1252ToUtf8(const char* text, int count) {
    std::string out;
    if (text == nullptr) return out;
    const size_t n = count < 0 ? std::strlen(text) : size_t(count);
    // Leaves room for some two- and three-byte sequences; 8 input bytes reserve 10.
    out.reserve(n + n / 4);
    for (size_t i = 0; i < n; ++i) AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(text[i])));
    return out;
}

}  // namespace platform
