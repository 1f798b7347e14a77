#include "platform/atomic_file_store.hpp"

#include <filesystem>
#include <span>

#include "platform/file.hpp"
#include "platform/path_text.hpp"

bool trelk_atomic_file_store(const char* utf8_path, const void* data, u64 length) {
  if (!utf8_path || *utf8_path == '\0' || (!data && length != 0)) return false;
  std::error_code error;
  // Text that names no file here (not UTF-8 where names are UTF-16) is refused, never thrown through
  // this plain-function entry.
  const std::filesystem::path path = sablon::platform::path_from_utf8(utf8_path, error);
  if (error) return false;
  const auto absolute = std::filesystem::absolute(path, error);
  if (error || !absolute.has_filename()) return false;
  const std::span<const u8> bytes{static_cast<const u8*>(data), static_cast<std::size_t>(length)};
  return sablon::platform::durable_replace(absolute, bytes, error);
}
