/*
 * Translates between Windows conventions and those of portable code: error numbers become
 * std::error_code or a readable sentence, and text passes between UTF-8 and UTF-16. Each
 * conversion calls the system twice, first to measure and then to fill a string of exactly that
 * length. They differ in how they treat malformed input, which is what decides between them: one
 * reports it as an empty string, one replaces it, one returns nothing.
 */
#include "platform/win32/errors.hpp"

#include <windows.h>

#include <array>

namespace sablon::platform::win32 {

namespace {

struct Meaning {
  DWORD number;
  std::errc meaning;
};

// Several numbers may share one meaning, but each number has one row, as the search stops at the
// first match. The array takes its length from the rows, so a new one needs no other change.
constexpr std::array kMeanings{
    Meaning{ERROR_FILE_NOT_FOUND, std::errc::no_such_file_or_directory},
    Meaning{ERROR_PATH_NOT_FOUND, std::errc::no_such_file_or_directory},
    Meaning{ERROR_INVALID_DRIVE, std::errc::no_such_file_or_directory},
    Meaning{ERROR_BAD_NETPATH, std::errc::no_such_file_or_directory},
    Meaning{ERROR_BAD_PATHNAME, std::errc::invalid_argument},
    Meaning{ERROR_INVALID_NAME, std::errc::invalid_argument},
    Meaning{ERROR_INVALID_PARAMETER, std::errc::invalid_argument},
    Meaning{ERROR_FILENAME_EXCED_RANGE, std::errc::filename_too_long},
    Meaning{ERROR_FILE_EXISTS, std::errc::file_exists},
    Meaning{ERROR_ALREADY_EXISTS, std::errc::file_exists},
    Meaning{ERROR_ACCESS_DENIED, std::errc::permission_denied},
    Meaning{ERROR_SHARING_VIOLATION, std::errc::permission_denied},
    Meaning{ERROR_WRITE_PROTECT, std::errc::read_only_file_system},
    Meaning{ERROR_LOCK_VIOLATION, std::errc::resource_unavailable_try_again},
    Meaning{ERROR_DISK_FULL, std::errc::no_space_on_device},
    Meaning{ERROR_HANDLE_DISK_FULL, std::errc::no_space_on_device},
    Meaning{ERROR_FILE_TOO_LARGE, std::errc::file_too_large},
    Meaning{ERROR_DIRECTORY, std::errc::not_a_directory},
    Meaning{ERROR_DIR_NOT_EMPTY, std::errc::directory_not_empty},
    Meaning{ERROR_NOT_SAME_DEVICE, std::errc::cross_device_link},
    Meaning{ERROR_CANT_RESOLVE_FILENAME, std::errc::too_many_symbolic_link_levels},
    Meaning{ERROR_NOT_ENOUGH_MEMORY, std::errc::not_enough_memory},
    Meaning{ERROR_OUTOFMEMORY, std::errc::not_enough_memory},
    Meaning{ERROR_COMMITMENT_LIMIT, std::errc::not_enough_memory},
    Meaning{ERROR_INVALID_ADDRESS, std::errc::bad_address},
    Meaning{ERROR_INVALID_HANDLE, std::errc::bad_file_descriptor},
    Meaning{ERROR_NOT_SUPPORTED, std::errc::not_supported},
    Meaning{ERROR_CALL_NOT_IMPLEMENTED, std::errc::function_not_supported},
    Meaning{ERROR_NO_UNICODE_TRANSLATION, std::errc::illegal_byte_sequence},
};

}  // namespace

// The codes are in the generic category, so callers can compare them with std::errc or use the
// value as an errno number. Numbers without a row become io_error, and that includes 0, so call
// this only after a failure.
std::error_code error_from(unsigned long windows_error) {
  for (const Meaning& row : kMeanings) {
    if (row.number == windows_error) return std::make_error_code(row.meaning);
  }
  return std::make_error_code(std::errc::io_error);
}

// Call it directly after the failing call, since other system calls may overwrite the thread's
// last error.
std::error_code last_error() { return error_from(GetLastError()); }

// Strict: a single malformed byte empties the whole result, so an empty answer to a non-empty text
// means failure. The length is passed explicitly, so no terminating zero is counted. A two-byte
// letter such as é becomes one unit, a four-byte emoji two.
std::wstring to_utf16(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  return wide;
}

// Lenient, for text that is to be shown: a lone surrogate such as 0xD800 turns into the three-byte
// replacement character, and the rest survives.
std::string to_utf8(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), narrow.data(), length, nullptr,
                      nullptr);
  return narrow;
}

// Strict counterpart for names that must convert back unchanged: a lone surrogate gives nothing,
// where replacement could make two different names equal.
std::optional<std::string> name_to_utf8(std::wstring_view utf16) {
  // The system call returns 0 for empty input as it does for failure, so an empty name is answered
  // before it.
  if (utf16.empty()) return std::string{};
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::string error_sentence(unsigned long windows_error) {
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in text, hence the cast,
  // and LocalFree must release it. IGNORE_INSERTS leaves marks such as %1 alone, as there are no
  // arguments to fill them.
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, windows_error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  // A number the system has no message for still gives a sentence, such as "Windows error 12345".
  std::string sentence = length ? to_utf8({text, length}) : "Windows error " + std::to_string(windows_error);
  if (text) LocalFree(text);
  while (!sentence.empty() && (sentence.back() == '\n' || sentence.back() == '\r')) sentence.pop_back();
  return sentence;
}

}  // namespace sablon::platform::win32
