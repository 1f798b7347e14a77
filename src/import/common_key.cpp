#include "import/common_key.hpp"

#include <fmt/format.h>

#include "import/hex_text.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"

namespace sablon::import {

namespace {

bool is_space(u8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A key file is never large; a bigger file is refused before it is read whole.
constexpr u64 kLargestKeyFile = 4096;

}  // namespace

std::optional<AesKey> parse_common_key(std::span<const u8> bytes, std::string& reason) {
  AesKey key{};
  if (bytes.size() == key.size()) {
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
  }
  std::size_t end = bytes.size();
  while (end > 0 && is_space(bytes[end - 1])) --end;
  if (end != 2 * key.size()) {
    reason = fmt::format("holds {} bytes, neither a 16-byte key nor 32 hexadecimal digits", bytes.size());
    return std::nullopt;
  }
  if (!decode_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()), end), key)) {
    reason = "is not 32 hexadecimal digits";
    return std::nullopt;
  }
  return key;
}

std::optional<AesKey> read_common_key(const std::filesystem::path& path, std::string& sentence) {
  std::error_code error;
  // The user's own link to their key file is followed, as any desktop program would.
  const auto bytes = platform::read_file(path, error, kLargestKeyFile, platform::Links::Follow);
  if (!bytes) {
    sentence = fmt::format("The common key {} cannot be read: {}.", path.string(), error.message());
    return std::nullopt;
  }
  std::string reason;
  auto key = parse_common_key(*bytes, reason);
  if (!key) sentence = fmt::format("The common key {} {}.", path.string(), reason);
  return key;
}

bool store_common_key(const std::filesystem::path& user_folder, const AesKey& key, std::string& sentence) {
  const auto target = user_folder / kCommonKeyFile;
  std::error_code error;
  if (platform::entry_kind(user_folder, false) != platform::EntryKind::Directory ||
      !platform::restrict_to_owner(user_folder, error)) {
    sentence = fmt::format("The common key cannot be stored in {}: the folder {}.", user_folder.string(),
                           error ? error.message() : "is missing or a link");
    return false;
  }
  if (platform::entry_kind(target, false) == platform::EntryKind::Link ||
      !platform::durable_replace(target, key, error, true)) {
    sentence = fmt::format("The common key {} cannot be written: {}.", target.string(),
                           error ? error.message() : "it is a link");
    return false;
  }
  return true;
}

std::optional<AesKey> load_common_key(const std::filesystem::path& user_folder, std::string& sentence) {
  const auto path = user_folder / kCommonKeyFile;
  if (platform::entry_kind(path, false) == platform::EntryKind::Missing) {
    sentence = fmt::format("No common key is set: {} is missing.", path.string());
    return std::nullopt;
  }
  return read_common_key(path, sentence);
}

}  // namespace sablon::import
