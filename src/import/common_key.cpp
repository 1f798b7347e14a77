#include "import/common_key.hpp"

#include <fmt/format.h>

#include "import/boot_record.hpp"
#include "import/hex_text.hpp"
#include "import/wad.hpp"
#include "platform/file.hpp"
#include "platform/folder.hpp"
#include "platform/path_text.hpp"

namespace sablon::import {

namespace {

bool is_space(u8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A key file is never large; a bigger file is refused before it is read whole.
constexpr u64 kLargestKeyFile = 4096;

// Whether `key` opens the installed title: the ticket of the WAD it was imported from, decrypted under the
// key, gives the title key that decrypts the WAD's smallest content to its TMD digest. Nothing when no title
// is installed or its WAD can no longer be read, so that there is nothing to prove the key against.
std::optional<bool> opens_installed_title(const std::filesystem::path& user_folder, const AesKey& key,
                                          std::filesystem::path& wad_path) {
  std::string ignored;
  const auto record = read_boot_record(user_folder, ignored);
  if (!record) return std::nullopt;
  std::error_code error;
  wad_path = platform::path_from_utf8(record->wad_path, error);
  if (error) return std::nullopt;
  // The user's own WAD, wherever a link of theirs puts it; a pipe in its place would never end the read.
  if (platform::entry_kind(wad_path, true) != platform::EntryKind::File) return std::nullopt;
  const auto file = platform::File::open(wad_path, {.mode = platform::OpenMode::Read, .follow_links = true}, error);
  const auto size = file ? file->size(error) : std::nullopt;
  if (!size) return std::nullopt;
  std::vector<u8> head(static_cast<std::size_t>(std::min(*size, kLargestWadHead)));
  if (file->read_at(0, head, error) != head.size()) return std::nullopt;
  WadRefusal reason;
  const auto wad = read_wad_head(head, *size, reason);
  if (!wad || wad->title_id != record->title_id) return std::nullopt;
  // An empty content matches its digest under any key.
  const WadContent* smallest = nullptr;
  for (const WadContent& content : wad->contents) {
    if (content.size > 0 && (!smallest || content.size < smallest->size)) smallest = &content;
  }
  if (!smallest) return std::nullopt;
  std::vector<u8> stored(static_cast<std::size_t>(smallest->stored_size()));
  if (file->read_at(smallest->offset, stored, error) != stored.size()) return std::nullopt;
  return decrypt_stored_content(stored, *smallest, title_key(*wad, key), reason).has_value();
}

}  // namespace

std::optional<AesKey> parse_common_key(std::span<const u8> bytes, std::string& reason) {
  AesKey key{};
  if (bytes.size() == key.size()) {
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
  }
  std::size_t start = 0;
  std::size_t end = bytes.size();
  while (start < end && is_space(bytes[start])) ++start;
  while (end > start && is_space(bytes[end - 1])) --end;
  if (end - start != 2 * key.size()) {
    reason = fmt::format("holds {} bytes, neither a 16-byte key nor 32 hexadecimal digits", bytes.size());
    return std::nullopt;
  }
  if (!decode_hex(std::string_view(reinterpret_cast<const char*>(bytes.data()) + start, end - start), key)) {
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
  // A wrong key would stand in for the good one until the next import failed on a digest. The sentence
  // names the WAD by its file name alone, so that the launcher's key row holds it whole.
  std::filesystem::path wad;
  if (opens_installed_title(user_folder, key, wad) == false) {
    sentence = fmt::format(
        "This common key does not open the installed game ({}), so it is not the console's common key and the key "
        "kept before stays as it was.",
        platform::path_to_utf8(wad.filename()));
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

std::optional<bool> key_opens_installed_title(const std::filesystem::path& user_folder, const AesKey& key) {
  std::filesystem::path wad;
  return opens_installed_title(user_folder, key, wad);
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
