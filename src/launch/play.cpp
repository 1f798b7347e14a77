#include "launch/play.hpp"

#include <fmt/format.h>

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

bool wad_is_recorded(const fs::path& user_folder, const fs::path& wad) {
  std::string ignored;
  const auto record = import::read_boot_record(user_folder, ignored);
  if (!record || record->wad_path != fs::absolute(wad).string()) return false;
  std::error_code error;
  // Through the person's own link, as the import read it.
  const auto bytes = platform::read_file(wad, error, u64{4} << 30, platform::Links::Follow);
  return bytes && torvane::runner::sha256(*bytes) == record->wad_sha256;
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
    if (!import::import_game_wad(request, *key, sentence)) return std::nullopt;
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
