#include "launch/play.hpp"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <span>

#include "import/boot_record.hpp"
#include "import/common_key.hpp"
#include "import/sha256.hpp"
#include "import/title_install.hpp"
#include "launch/gameplay_mods.hpp"
#include "launch/user_folder.hpp"
#include "platform/file.hpp"
#include "platform/path_text.hpp"

namespace sablon::launch {

namespace fs = std::filesystem;

std::optional<fs::path> remembered_wad(const fs::path& user_folder) {
  std::error_code error;
  const auto bytes = platform::read_file(user_folder / import::kSelectionFile, error, 64 * 1024);
  if (!bytes) {
    report_unreadable(user_folder / import::kSelectionFile, error);
    return std::nullopt;
  }
  std::string text(bytes->begin(), bytes->end());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty() || text.find('\n') != text.npos) return std::nullopt;
  // The file holds the UTF-8 text of the path; text that is not UTF-8 names no WAD on Windows.
  fs::path wad = platform::path_from_utf8(text, error);
  if (error) return std::nullopt;
  return wad;
}

namespace {

constexpr auto kSettledTime = std::chrono::seconds(2);

std::string identity_text(const WadStat& stat, const torvane::runner::Sha256Digest& digest) {
  return fmt::format("size={}\nmodified={}\nwad-sha256={}\n", stat.size, stat.modified,
                     torvane::runner::sha256_hex(digest));
}

// The identity kept for the WAD whose digest boot.cfg holds; nothing when none is kept for it.
std::optional<WadStat> kept_identity(const fs::path& user_folder, const torvane::runner::Sha256Digest& digest) {
  std::error_code error;
  const auto bytes = platform::read_file(user_folder / kWadIdentityFile, error, 1024);
  if (!bytes) return std::nullopt;
  const std::string text(bytes->begin(), bytes->end());
  unsigned long long size = 0;
  long long modified = 0;
  char hex[65] = {};
  int used = 0;
  if (std::sscanf(text.c_str(), "size=%llu\nmodified=%lld\nwad-sha256=%64[0-9a-f]\n%n", &size, &modified, hex, &used) !=
          3 ||
      static_cast<std::size_t>(used) != text.size()) {
    return std::nullopt;
  }
  const WadStat stat{.size = size, .modified = modified};
  if (text != identity_text(stat, digest)) return std::nullopt;
  return stat;
}

}  // namespace

std::optional<WadStat> wad_stat(const fs::path& wad) {
  std::error_code error;
  const auto size = fs::file_size(wad, error);
  if (error) return std::nullopt;
  const auto modified = fs::last_write_time(wad, error);
  if (error) return std::nullopt;
  return WadStat{.size = size, .modified = static_cast<s64>(modified.time_since_epoch().count())};
}

void keep_wad_identity(const fs::path& user_folder, const fs::path& wad, const import::BootRecord& record,
                       const WadStat& stat) {
  if (wad_stat(wad) != stat) return;
  // A file written a moment ago may be written again within the same tick of the file system's clock,
  // keeping its time stamp: such a time tells nothing yet, and the WAD is read again next time.
  const auto written = fs::file_time_type(fs::file_time_type::duration(stat.modified));
  if (fs::file_time_type::clock::now() - written < kSettledTime) return;
  const std::string text = identity_text(stat, record.wad_sha256);
  std::error_code error;
  // Only a shortcut: when it cannot be written, the next check reads the WAD again.
  platform::durable_replace(user_folder / kWadIdentityFile,
                            std::span(reinterpret_cast<const u8*>(text.data()), text.size()), error);
}

bool wad_is_recorded(const fs::path& user_folder, const fs::path& wad) {
  std::string ignored;
  const auto record = import::read_boot_record(user_folder, ignored);
  if (!record || record->wad_path != fs::absolute(wad).string()) return false;
  const auto stat = wad_stat(wad);
  if (!stat) return false;
  if (kept_identity(user_folder, record->wad_sha256) == stat) return true;
  std::error_code error;
  const auto digest = torvane::runner::sha256_of_file(wad, import::kLargestWad, error);
  if (!digest || *digest != record->wad_sha256) return false;
  // The same bytes with another size or time stamp than kept (copied back, touched): known for next time.
  keep_wad_identity(user_folder, wad, *record, *stat);
  return true;
}

std::optional<PlayDecision> prepare_play(const TitlePackage& package, const fs::path& user_folder,
                                         const fs::path& chosen_wad, const LaunchOptions& options,
                                         std::string& sentence) {
  PlayDecision decision;
  if (package.import_wad && !wad_is_recorded(user_folder, chosen_wad)) {
    const auto key = import::load_common_key(user_folder, sentence);
    if (!key) return std::nullopt;
    const import::GameImport request{.wad = chosen_wad,
                                     .user_folder = user_folder,
                                     .title_id = package.boot_title,
                                     .uid = package.uid,
                                     .gid = package.gid};
    const auto stat = wad_stat(chosen_wad);
    const auto record = import::import_game_wad(request, *key, sentence);
    if (!record) return std::nullopt;
    if (stat) keep_wad_identity(user_folder, chosen_wad, *record, *stat);
    decision.imported = true;
  }
  auto game = verify_installation(package, user_folder, sentence);
  if (!game) return std::nullopt;
  decision.game = std::move(*game);
  decision.arguments = game_run_arguments(package, user_folder, decision.game, options);
  decision.environment = game_run_environment(package, options);
  decision.line = launch_decision_line(package, user_folder, decision.game, options);
  decision.disable_home_menu = read_gameplay_mods(user_folder).value_or(package.disable_home_menu);
  return decision;
}

}  // namespace sablon::launch
