// Shader presets found below the launcher's shader folder: which files count, their display names,
// their order, and whether one of them is the stored shader.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ShaderPresetEntry {
  std::string name;  // display name
  std::string path;  // the file's path, "/" separators
};

// Refills `out` with the presets below `root`, sorted by name as bytes. A missing or unreadable
// folder gives an empty list; an error part-way through keeps what was found before it.
void scan_shader_presets(const std::filesystem::path& root, std::vector<ShaderPresetEntry>* out);
// The display name of a preset from its path below the shader folder: "crt/crt-royale.glslp" gives
// "Crt Crt Royale".
std::string shader_preset_name(const std::filesystem::path& relative);
// Whether the preset names the stored shader file: as the stored text stands, else as resolved by
// `resolve` (the asset lookup). Files that do not exist never match.
bool shader_path_matches(const std::string& preset, const char* stored,
                         std::string (*resolve)(const char* relative) = nullptr);
// The text stored for a chosen preset: below "assets/shaders" when `asset_base` is set, else relative
// to the current folder; the full path when no relative form exists.
std::string shader_preset_stored_path(const std::string& preset, bool asset_base, const std::filesystem::path& root);
