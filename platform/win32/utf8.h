// Texts between the system's UTF-16 and the UTF-8 that the engine gives a
// person, and the system's message for an error code.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace platform::win32 {

std::wstring WideFromUtf8(const char* utf8);
std::string Utf8FromWide(const wchar_t* wide, int count = -1);
// "The specified module could not be found. (error 126)"; the number alone
// when the system has no text for it.
std::string SystemMessage(DWORD error);

}  // namespace platform::win32
