// Windows-1252 text, as the engine and its callers speak it, to Unicode.
#pragma once

#include <string>

namespace platform {

// The Unicode code point of a Windows-1252 byte. The five bytes the code page
// leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of
// the same number, as the system converters do.
char32_t Cp1252ToCodePoint(unsigned char byte);

// The text as UTF-8; count < 0: text is zero-terminated.
std::string Cp1252ToUtf8(const char* text, int count = -1);

}  // namespace platform
