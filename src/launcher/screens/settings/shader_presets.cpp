/*
 * Walks a shader folder into a sorted list of named presets and converts a chosen preset to and
 * from the text kept in the settings. File system calls take an error code, so a failure there
 * ends the scan, counts as no match or falls back to the full path.
 */
#include "launcher/screens/settings/shader_presets.hpp"

#include <algorithm>
#include <system_error>

#include "platform/path_text.hpp"

namespace fs = std::filesystem;

namespace {

// Changes A to Z only, whatever the locale, so ".GLSLP" is accepted and other bytes stay as they
// were.
std::string lower_ascii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Folders count as well as the file name: "_old/a.glsl" and "crt/.a.glsl" are both hidden.
bool hidden_component(const fs::path& relative) {
  for (const fs::path& part : relative) {
    const std::string text = part.string();
    if (!text.empty() && (text[0] == '_' || text[0] == '.')) return true;
  }
  return false;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string shader_preset_name(const fs::path& relative) {
  fs::path stem = relative;
  // Drops only the last extension, so "a.b.glsl" keeps "a.b".
  stem.replace_extension();
  std::string name = stem.generic_string();
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '-' || c == '/' || c == '_'; }, ' ');
  bool word_start = true;
  for (char& c : name) {
    if (blank(c)) {
      word_start = true;
    } else {
      if (word_start && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      word_start = false;
    }
  }
  return name;
}

void scan_shader_presets(const fs::path& root, std::vector<ShaderPresetEntry>* out) {
  out->clear();
  std::error_code ec;
  const fs::file_status status = fs::status(root, ec);
  if (ec || !fs::exists(status)) return;
  fs::recursive_directory_iterator walk(root, ec);
  // The error-code form of increment ends the loop on failure instead of throwing.
  for (; !ec && walk != fs::recursive_directory_iterator(); walk.increment(ec)) {
    const fs::directory_entry& entry = *walk;
    std::error_code type_error;
    if (!entry.is_regular_file(type_error) || type_error) continue;
    const std::string extension = lower_ascii(entry.path().extension().string());
    if (extension != ".glsl" && extension != ".glslp") continue;
    // Taken from the names as walked: a linked file keeps its own name, not its target's.
    const fs::path relative = entry.path().lexically_relative(root);
    if (relative.empty()) continue;
    if (hidden_component(relative)) continue;
    out->push_back({shader_preset_name(relative), (root / relative).generic_string()});
  }
  std::sort(out->begin(), out->end(),
            [](const ShaderPresetEntry& a, const ShaderPresetEntry& b) { return a.name < b.name; });
}

bool shader_path_matches(const std::string& preset, const char* stored, std::string (*resolve)(const char*)) {
  if (stored == nullptr || stored[0] == '\0') return false;
  std::error_code ec;
  // Compares the files themselves, not the spelling, so a relative and an absolute path to one
  // file match.
  if (fs::equivalent(sablon::platform::path_from_utf8(preset), sablon::platform::path_from_utf8(stored), ec) && !ec)
    return true;
  if (resolve == nullptr) return false;
  ec.clear();
  return fs::equivalent(sablon::platform::path_from_utf8(preset), sablon::platform::path_from_utf8(resolve(stored)),
                        ec) &&
         !ec;
}

std::string shader_preset_stored_path(const std::string& preset, bool asset_base, const fs::path& root) {
  std::error_code ec;
  const fs::path base = asset_base ? root : fs::current_path(ec);
  // Can be set only by current_path, since the asset branch never touches it.
  if (ec) return preset;
  const fs::path relative = fs::relative(sablon::platform::path_from_utf8(preset), base, ec);
  // An empty result means no relative form exists, as between two Windows drives.
  if (ec || relative.empty()) return preset;
  // With root "/g/shaders", the preset "/g/shaders/crt/a.glslp" is stored as
  // "assets/shaders/crt/a.glslp".
  return asset_base ? (fs::path("assets/shaders") / relative).generic_string() : relative.generic_string();
}
