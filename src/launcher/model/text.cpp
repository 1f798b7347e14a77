#include <cerrno>
#include <cstdarg>
#include <filesystem>

#include "base/utf8.hpp"
#include "launcher/model/model_internal.hpp"
#include "platform/c_file.hpp"
#include "platform/file.hpp"
#include "platform/library.hpp"
#include "platform/path_text.hpp"

void lm_copy(char* out, u64 size, const char* text) {
  if (out == nullptr || size == 0) return;
  u64 n = 0;
  if (text != nullptr) {
    while (n + 1 < size && text[n] != '\0') ++n;
    std::memmove(out, text, n);
  }
  out[n] = '\0';
}

void lm_appendf(char* out, u64 size, const char* format, ...) {
  if (out == nullptr || size == 0) return;
  const u64 used = std::strlen(out);
  if (used + 1 >= size) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out + used, size - used, format, args);
  va_end(args);
}

static char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool lm_equal_nocase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return false;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (lower_ascii(*a) != lower_ascii(*b)) return false;
  }
  return *a == *b;
}

bool lm_ends_with_nocase(const char* text, const char* suffix) {
  if (text == nullptr || suffix == nullptr) return false;
  const u64 n = std::strlen(text);
  const u64 k = std::strlen(suffix);
  return n >= k && lm_equal_nocase(text + n - k, suffix);
}

const char* lm_file_name_part(const char* path) {
  if (path == nullptr) return "";
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') name = p + 1;
  }
  return name;
}

std::FILE* lm_fopen_utf8(const char* path, const char* mode) {
  if (path == nullptr || mode == nullptr || std::strlen(mode) > 3 || !sablon::is_valid_utf8(path)) {
    errno = EINVAL;
    return nullptr;
  }
  // Binary on every host: the model's files hold the same bytes wherever they were written, where a
  // Windows text stream would end each line with a carriage return. A folder, a pipe or a device is no file
  // to the model's callers, and a pipe must not hold the thread waiting for a writer.
  return sablon::platform::open_regular_c_file(sablon::platform::path_from_utf8(path), mode);
}

std::optional<sablon::platform::File> lm_open_file_utf8(const char* path, sablon::platform::OpenOptions options,
                                                        std::error_code& error) {
  if (path == nullptr || !sablon::is_valid_utf8(path)) {
    error = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  return sablon::platform::File::open(sablon::platform::path_from_utf8(path), options, error);
}

bool lm_remove_utf8(const char* path) {
  if (lm_empty(path) || !sablon::is_valid_utf8(path)) return false;
  std::error_code error;
  return std::filesystem::remove(sablon::platform::path_from_utf8(path), error);
}

bool lm_file_readable(const char* path) {
  if (lm_empty(path)) return false;
  // A folder, a pipe or a device is no file, and the open refuses it at once.
  std::error_code error;
  return lm_open_file_utf8(path, {.follow_links = true}, error).has_value();
}

const char* lm_executable_folder() {
  static const std::string folder = sablon::platform::path_to_utf8(sablon::platform::executable_folder());
  return folder.c_str();
}

bool lm_read_whole_file(const char* path, std::vector<u8>& out) {
  if (lm_empty(path) || !sablon::is_valid_utf8(path)) return false;
  std::error_code error;
  auto bytes = sablon::platform::read_file(sablon::platform::path_from_utf8(path), error);
  if (!bytes) return false;
  out = std::move(*bytes);
  return true;
}
