/*
 * Resolves a game folder to the launcher's assets folder and holds the game version text in a
 * fixed buffer. A one-entry cache keyed by the folder text answers repeated requests without
 * touching the file system; another text refills it.
 */
#include "launcher/shell/assets.hpp"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/path_text.hpp"

namespace {

constexpr u64 kFolderRoom = 4096;

// The last folder text resolved and its result.
std::string s_cached_input;
std::string s_cached_result;
bool s_cached = false;

char s_game_version[128];

bool is_directory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(sablon::platform::path_from_utf8(path), error);
}

std::string resolve(const std::string& input) {
  if (input.size() >= kFolderRoom) return {};
  std::string folder = input;
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  // A folder without an assets subfolder is answered itself: "/games/x/" gives "/games/x/assets"
  // if that directory exists, else "/games/x".
  const std::string assets = folder + "/assets";
  if (assets.size() < kFolderRoom && is_directory(assets)) return assets;
  return folder;
}

}  // namespace

u64 launcher_assets_dir_resolve(const char* folder, char* out, u64 size) {
  if (out == nullptr || size == 0) return 0;
  out[0] = '\0';
  if (folder == nullptr || folder[0] == '\0') return 0;
  if (!s_cached || s_cached_input != folder) {
    s_cached_input = folder;
    s_cached_result = resolve(s_cached_input);
    s_cached = true;
  }
  // The terminator needs a byte too, so a result of exactly `size` characters is refused, not cut,
  // and `out` stays empty.
  if (s_cached_result.empty() || s_cached_result.size() >= size) return 0;
  std::memcpy(out, s_cached_result.c_str(), s_cached_result.size() + 1);
  return s_cached_result.size();
}

const char* launcher_i18n_text(const char* text) { return text != nullptr ? text : ""; }

const char* launcher_i18n_language() { return "en"; }

void trelk_launcher_set_game_version(const char* text) {
  std::snprintf(s_game_version, sizeof s_game_version, "%s", text != nullptr ? text : "");
}

const char* trelk_launcher_get_game_version() { return s_game_version; }
