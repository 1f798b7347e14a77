// Windows error numbers as the portable error conditions that callers compare with, and the UTF-16 text
// that Windows calls take: the layer's callers see UTF-8 paths and std::errc meanings only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace sablon::platform::win32 {

// The std::errc meaning of a Windows error number (io_error for those without a closer one).
std::error_code error_from(unsigned long windows_error);
// error_from(GetLastError()).
std::error_code last_error();

std::wstring to_utf16(std::string_view utf8);
// A unit that is not part of a character (a lone surrogate) becomes U+FFFD: for text that is shown.
std::string to_utf8(std::wstring_view utf16);
// A name the system gives: nothing when it holds a lone surrogate, which NTFS allows in a name but no UTF-8
// text can spell, so that no other name is answered in its place.
std::optional<std::string> name_to_utf8(std::wstring_view utf16);

// The system's sentence for a Windows error number, without its line break.
std::string error_sentence(unsigned long windows_error);

}  // namespace sablon::platform::win32
