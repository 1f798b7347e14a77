// Asset paths: a relative name below the host's assets folder, or beside the program without one.
#include <SDL3/SDL.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_set>

#include "launcher/screens/widgets/widgets.hpp"
#include "launcher/shell/assets.hpp"

namespace {

std::string& assets_directory() {
  static std::string folder;
  return folder;
}

// Every answer is kept, so that a caller may hold the text for the whole process.
const char* keep(std::string text) {
  static std::mutex mutex;
  static std::unordered_set<std::string> kept;
  std::lock_guard lock(mutex);
  // Set elements don't move when the table grows and none is erased here, so the pointer stays
  // valid; equal texts share one entry.
  return kept.insert(std::move(text)).first->c_str();
}

std::string utf8_of(const std::filesystem::path& path) {
  const std::u8string bytes = path.u8string();
  return std::string(bytes.begin(), bytes.end());
}

// Going through char8_t marks the bytes as UTF-8; a path built from plain char would use the
// system's narrow encoding on Windows.
std::filesystem::path path_of(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

// Null clears the folder, which sends later lookups to the program's own folder.
void asset_set_directory(const char* folder) { assets_directory() = folder != nullptr ? folder : ""; }

const char* asset(const char* relative_path) {
  std::string text = relative_path != nullptr ? relative_path : "";
  std::replace(text.begin(), text.end(), '\\', '/');
  if (path_of(text).is_absolute()) return keep(std::move(text));
  const std::string& folder = assets_directory();
  if (!folder.empty()) {
    char resolved[4096];
    // If the folder can't be resolved, the caller gets its own relative text back, with forward
    // slashes.
    if (launcher_assets_dir_resolve(folder.c_str(), resolved, sizeof resolved) == 0) return keep(std::move(text));
    const std::filesystem::path base = path_of(resolved);
    constexpr std::string_view kPrefix = "assets/";
    // The prefix stands for the folder itself, whatever its real name. With base "/opt/g/data",
    // "assets/a.png" gives "/opt/g/data/a.png", while "b.png" is placed beside the folder as
    // "/opt/g/b.png".
    if (text.size() >= kPrefix.size() && text.compare(0, kPrefix.size(), kPrefix) == 0) {
      const std::string rest = text.substr(kPrefix.size());
      return keep(utf8_of(rest.empty() ? base : base / path_of(rest)));
    }
    return keep(utf8_of(base.parent_path() / path_of(text)));
  }
  std::string base;
  if (const char* sdl_base = SDL_GetBasePath(); sdl_base != nullptr) base = sdl_base;
  std::replace(base.begin(), base.end(), '\\', '/');
  if (!base.empty() && !text.empty() && base.back() != '/') base += '/';
  return keep(base + text);
}
