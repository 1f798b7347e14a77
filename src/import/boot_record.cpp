#include "import/boot_record.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"
#include "import/hex_text.hpp"
#include "ios/fs/es_records.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::import {

namespace {

bool parse_digest(std::string_view text, torvane::runner::Sha256Digest& out) { return decode_hex(text, out); }

bool parse_u64_hex(std::string_view text, u64& out) {
  if (text.size() != 16) return false;
  const auto high = nand::parse_hex8(text.substr(0, 8));
  const auto low = nand::parse_hex8(text.substr(8));
  if (!high || !low) return false;
  out = u64{*high} << 32 | *low;
  return true;
}

// The path as a sentence can show it: each byte that is no part of a UTF-8 character, and each control
// character, as "?".
std::string shown_path(std::string_view text) {
  std::string shown;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t length = 1;
    while (length <= 4 && i + length <= text.size() && !is_valid_utf8(text.substr(i, length))) ++length;
    if (length > 4 || i + length > text.size() || static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F) {
      shown += '?';
      ++i;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

}  // namespace

std::optional<std::string> wad_path_problem(const std::filesystem::path& wad) {
  std::error_code error;
  const std::string text = platform::path_to_utf8(std::filesystem::absolute(wad, error));
  if (error)
    return fmt::format("The game WAD {} cannot be found: {}.", shown_path(platform::path_to_utf8(wad)),
                       error.message());
  if (!is_valid_utf8(text))
    return fmt::format("The game WAD {} cannot be imported: its path is not UTF-8 text; rename the file or its folder.",
                       shown_path(text));
  if (text.find_first_of("\r\n") != text.npos)
    return fmt::format(
        "The game WAD {} cannot be imported: its path holds a line break; rename the file or its folder.",
        shown_path(text));
  return std::nullopt;
}

std::string boot_record_text(const BootRecord& record) {
  using torvane::runner::sha256_hex;
  return fmt::format("title={:016x}\nwad={}\nwad-sha256={}\nboot-content={:08x}\nboot-shared={}\nboot-sha256={}\n",
                     record.title_id, record.wad_path, sha256_hex(record.wad_sha256), record.boot_content_id,
                     record.boot_shared ? 1 : 0, sha256_hex(record.boot_sha256));
}

std::optional<BootRecord> parse_boot_record(std::string_view text) {
  BootRecord record;
  unsigned seen = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == text.npos ? std::string_view{} : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t equals = line.find('=');
    if (equals == line.npos) return std::nullopt;
    const std::string_view key = line.substr(0, equals);
    const std::string_view value = line.substr(equals + 1);
    bool ok;
    unsigned bit;
    if (key == "title") {
      ok = parse_u64_hex(value, record.title_id), bit = 1;
    } else if (key == "wad") {
      record.wad_path = std::string(value), ok = !value.empty(), bit = 2;
    } else if (key == "wad-sha256") {
      ok = parse_digest(value, record.wad_sha256), bit = 4;
    } else if (key == "boot-content") {
      const auto id = nand::parse_hex8(value);
      ok = id.has_value(), bit = 8;
      if (id) record.boot_content_id = *id;
    } else if (key == "boot-shared") {
      ok = value == "0" || value == "1", bit = 16;
      record.boot_shared = value == "1";
    } else if (key == "boot-sha256") {
      ok = parse_digest(value, record.boot_sha256), bit = 32;
    } else {
      return std::nullopt;
    }
    if (!ok || (seen & bit)) return std::nullopt;
    seen |= bit;
  }
  if (seen != 63) return std::nullopt;
  return record;
}

std::optional<BootRecord> read_boot_record(const std::filesystem::path& user_folder, std::string& sentence) {
  const auto path = user_folder / kBootRecordFile;
  std::error_code error;
  const auto bytes = platform::read_file(path, error, 64 * 1024);
  if (!bytes) {
    sentence = error == std::errc::no_such_file_or_directory
                   ? fmt::format("No game WAD has been imported yet: {} is missing.", path.string())
                   : fmt::format("The import record {} cannot be read: {}.", path.string(), error.message());
    return std::nullopt;
  }
  auto record = parse_boot_record(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  if (!record) sentence = fmt::format("The import record {} is damaged; import the game WAD again.", path.string());
  return record;
}

std::filesystem::path installed_boot_content(const std::filesystem::path& profile, const BootRecord& record) {
  if (record.boot_shared)
    return profile / "shared1" / platform::path_from_utf8(fmt::format("{:08x}.app", record.boot_content_id));
  return profile / platform::path_from_utf8(fmt::format("title/{:08x}/{:08x}/content/{:08x}.app",
                                                        static_cast<u32>(record.title_id >> 32),
                                                        static_cast<u32>(record.title_id), record.boot_content_id));
}

std::optional<std::filesystem::path> verify_installed_title(const std::filesystem::path& user_folder,
                                                            const std::filesystem::path& profile, u64 title_id,
                                                            std::string& sentence) {
  const auto record = read_boot_record(user_folder, sentence);
  if (!record) return std::nullopt;
  if (record->title_id != title_id) {
    sentence = fmt::format(
        "The import record {} is for title {:016x}, not this game's {:016x}; import the game "
        "WAD again.",
        (user_folder / kBootRecordFile).string(), record->title_id, title_id);
    return std::nullopt;
  }
  const auto boot = installed_boot_content(profile, *record);
  std::error_code error;
  const auto bytes = platform::read_file(boot, error, nand::kMaxContentSize);
  if (!bytes) {
    sentence = fmt::format("The installed boot content {} cannot be read: {}.", boot.string(), error.message());
    return std::nullopt;
  }
  if (torvane::runner::sha256(*bytes) != record->boot_sha256) {
    sentence = fmt::format("The installed boot content {} has changed since it was imported.", boot.string());
    return std::nullopt;
  }
  return boot;
}

}  // namespace sablon::import
