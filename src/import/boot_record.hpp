// What the user folder remembers of the last import: boot.cfg ties the installed title to the WAD it came
// from (the WAD's path and SHA-256, and the boot content's id and SHA-256), and game-wad.cfg holds the
// chosen WAD's path on one line, as the launcher's selection file. Before each run the installed boot
// content is proved against the recorded digest.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "base/types.hpp"
#include "import/sha256.hpp"

namespace sablon::import {

inline constexpr char kBootRecordFile[] = "boot.cfg";
inline constexpr char kSelectionFile[] = "game-wad.cfg";

struct BootRecord {
  u64 title_id = 0;
  std::string wad_path;
  torvane::runner::Sha256Digest wad_sha256{};
  u32 boot_content_id = 0;
  bool boot_shared = false;
  torvane::runner::Sha256Digest boot_sha256{};
};

// Why the WAD at `wad` cannot be recorded, in one sentence, or nothing when it can: boot.cfg and
// game-wad.cfg keep its whole path as one line of UTF-8 text, so a path that holds a line break or is
// not UTF-8 is refused before an import changes anything.
std::optional<std::string> wad_path_problem(const std::filesystem::path& wad);

std::string boot_record_text(const BootRecord& record);
// Nothing when the text is not a whole record.
std::optional<BootRecord> parse_boot_record(std::string_view text);

// The user folder's boot.cfg, or nothing with a sentence naming the file and the reason.
std::optional<BootRecord> read_boot_record(const std::filesystem::path& user_folder, std::string& sentence);

// The host path of the installed boot content that `record` names, in the profile folder.
std::filesystem::path installed_boot_content(const std::filesystem::path& profile, const BootRecord& record);

// The installed boot content of the user folder's title, once it is proved against boot.cfg: its host
// path, or nothing with one sentence naming the file and the reason.
std::optional<std::filesystem::path> verify_installed_title(const std::filesystem::path& user_folder,
                                                            const std::filesystem::path& profile, u64 title_id,
                                                            std::string& sentence);

}  // namespace sablon::import
