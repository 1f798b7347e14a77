// Replacement packs: folders of DDS and PNG files whose names identify the game textures they replace.
// The walk registers each pack file once, without opening it; the file loader reads one file back, with
// its mip chain completed from separate level files.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/orlith/textures/replacement_registry.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::texture {

struct ReplacementCandidate {
  std::filesystem::path path;
  std::vector<std::string> sortKey;
};

bool compare_replacement_candidates(const ReplacementCandidate& a, const ReplacementCandidate& b);

// Files inside the texture-dump folder (the start configuration's cache folder and "texture_dumps") are
// never registered; with the texture-dump switch on, that folder is created first.
ReplacementGroup load_replacement_directory(const std::filesystem::path& folder, ReplacementOptions options);
void reload_replacement_directory(const std::filesystem::path& folder, ReplacementGroup& group,
                                  ReplacementOptions options);

std::optional<gfx::ConvertedTexture> load_texture_file(const std::filesystem::path& path);
// Nothing when the file cannot be read, its format is not sampled by this device, its size is not whole
// blocks or a side passes the device's largest texture.
std::optional<gfx::ConvertedTexture> load_file_replacement(const std::filesystem::path& path);
bool validate_texture_size(wgpu::TextureFormat format, u32 width, u32 height, std::string_view name);
std::string fs_path_to_string(const std::filesystem::path& path);

}  // namespace orlith::texture
