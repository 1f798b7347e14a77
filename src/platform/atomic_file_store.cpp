#include "platform/atomic_file_store.hpp"

#include <filesystem>
#include <span>
#include <string_view>

#include "platform/file.hpp"

bool trelk_atomic_file_store(const char* utf8_path, const void* data, u64 length) {
  if (!utf8_path || *utf8_path == '\0' || (!data && length != 0)) return false;
  std::error_code error;
  const std::string_view text{utf8_path};
  const auto absolute =
      std::filesystem::absolute(std::filesystem::path(std::u8string(text.begin(), text.end())), error);
  if (error || !absolute.has_filename()) return false;
  const std::span<const u8> bytes{static_cast<const u8*>(data), static_cast<std::size_t>(length)};
  return sablon::platform::durable_replace(absolute, bytes, error);
}
