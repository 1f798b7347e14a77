/*
 * Turns a folder of image files into registered replacements, and later reads one such file back
 * as texture data. The walk gathers candidate paths, sorts them into a fixed order and registers
 * the first file for each key that a name parses to; no pixels are decoded at that stage. Given a
 * path, the file loader decodes the base image, checks it against what the device supports, then
 * adds separate level files until one is absent or does not fit. Reloading drops the old group
 * before the folder is walked again. Paths are compared, parsed and logged as UTF-8 text.
 */
#include "renderer/orlith/textures/pack_loader.hpp"

#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/path_text.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/textures/image_files.hpp"
#include "renderer/orlith/textures/pack_names.hpp"
#include "renderer/orlith/textures/texture_format.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::texture {
namespace {

namespace fs = std::filesystem;

constexpr Module kLog{"orlith::texture"};

// Folds ASCII letters only, so the bytes of a multi-byte UTF-8 character pass through unchanged
// and the locale plays no part.
char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Orders by folded bytes, then by length, and by raw bytes only when the strings differ in nothing
// but case, so zero means identical. "A" and "a" fold alike and have one length, so 65 < 97
// decides and gives -1. The casts to unsigned char put bytes above 127 after ASCII whatever the
// sign of char.
int compare_strings(const std::string& a, const std::string& b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto fa = static_cast<unsigned char>(fold(a[i]));
    const auto fb = static_cast<unsigned char>(fold(b[i]));
    if (fa != fb) return fa < fb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ua = static_cast<unsigned char>(a[i]);
    const auto ub = static_cast<unsigned char>(b[i]);
    if (ua != ub) return ua < ub ? -1 : 1;
  }
  return 0;
}

// Matches whole components and not a text prefix: "cache/texture_dumps2" is not inside
// "cache/texture_dumps". The folder itself counts as inside. The test is purely lexical, with case
// ignored, so neither symlinks nor ".." are resolved.
bool inside(const fs::path& path, const fs::path& folder) {
  auto p = path.begin();
  for (const fs::path& component : folder) {
    if (p == path.end() || !iequals_ascii(fs_path_to_string(*p), fs_path_to_string(component))) return false;
    ++p;
  }
  return true;
}

// A range test, which relies on the BC formats having consecutive values in the WebGPU
// enumeration; the ASTC test below relies on the same.
bool is_bc(wgpu::TextureFormat f) {
  const auto v = static_cast<u32>(f);
  return v >= static_cast<u32>(wgpu::TextureFormat::BC1RGBAUnorm) &&
         v <= static_cast<u32>(wgpu::TextureFormat::BC7RGBAUnormSrgb);
}
bool is_astc(wgpu::TextureFormat f) {
  const auto v = static_cast<u32>(f);
  return v >= static_cast<u32>(wgpu::TextureFormat::ASTC4x4Unorm) &&
         v <= static_cast<u32>(wgpu::TextureFormat::ASTC12x12UnormSrgb);
}

}  // namespace

// u8string gives UTF-8 on each platform, where string() could give a native narrow encoding.
std::string fs_path_to_string(const fs::path& path) {
  const auto text = path.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

// Keys compare component by component, so the path separator takes no part. "a/z.dds" sorts before
// "a.dds", because the component "a" is a shorter prefix of "a.dds". When one key is the beginning
// of the other, the shorter goes first, which keeps this a valid ordering for std::sort.
bool compare_replacement_candidates(const ReplacementCandidate& a, const ReplacementCandidate& b) {
  const std::size_t common = std::min(a.sortKey.size(), b.sortKey.size());
  for (std::size_t i = 0; i < common; ++i) {
    const int order = compare_strings(a.sortKey[i], b.sortKey[i]);
    if (order != 0) return order < 0;
  }
  return a.sortKey.size() < b.sortKey.size();
}

ReplacementGroup load_replacement_directory(const fs::path& folder, ReplacementOptions options) {
  ReplacementGroup group;
  if (folder.empty()) return group;
  std::error_code error;
  // A folder that already exists is no error here, and one that had to be created simply yields no
  // candidates.
  fs::create_directories(folder, error);
  if (error) return group;
  const char* cache = g_config.cacheDir != nullptr ? g_config.cacheDir : "";
  const fs::path dump_folder = sablon::platform::path_from_utf8(cache) / "texture_dumps";
  if (g_config.dumpTextures != 0) {
    fs::create_directories(dump_folder, error);
    if (error) return group;
  }
  std::vector<ReplacementCandidate> candidates;
  // With the error-code overloads a failed step ends the walk instead of throwing, and the
  // candidates found up to then are still registered.
  fs::recursive_directory_iterator it(
      folder, fs::directory_options::follow_directory_symlink | fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    const fs::directory_entry& entry = *it;
    // Kept apart from the loop's own error, so a file whose status cannot be read is skipped
    // without ending the walk.
    std::error_code status_error;
    if (!entry.is_regular_file(status_error)) continue;
    const fs::path& path = entry.path();
    if (inside(path, dump_folder)) continue;
    const std::string extension = fs_path_to_string(path.extension());
    if (!iequals_ascii(extension, ".dds") && !iequals_ascii(extension, ".png")) continue;
    // Level files belong to a base file, and load_file_replacement finds them by name when that
    // base is loaded.
    if (is_mip_level_stem(fs_path_to_string(path.stem()))) continue;
    ReplacementCandidate candidate{path, {}};
    // The key is relative to the pack folder, so the order does not change when the folder moves.
    // Should no relative form exist, the file name alone serves.
    const fs::path relative = path.lexically_relative(folder);
    for (const fs::path& component : relative.empty() ? path.filename() : relative) {
      candidate.sortKey.push_back(fs_path_to_string(component));
    }
    candidates.push_back(std::move(candidate));
  }
  // Directory iteration has no specified order; sorting makes the choice between duplicates
  // repeatable.
  std::sort(candidates.begin(), candidates.end(), compare_replacement_candidates);
  absl::flat_hash_set<std::tuple<u64, u64, u32, u32, u32, bool>> seen;
  for (const ReplacementCandidate& candidate : candidates) {
    const std::string name = fs_path_to_string(candidate.path.filename());
    const auto key = parse_pack_file_name(name);
    if (!key) continue;
    // The first file in sorted order wins a key: with "a/tex1_8x8_1_6.dds" and
    // "b/tex1_8x8_1_6.png" both present, only the one under "a" is registered.
    if (!seen.insert({key->contentHash, key->tlutHash, key->width, key->height, key->format, key->palette}).second) {
      continue;
    }
    group.registrations.push_back(
        register_file_replacement(*key, candidate.path, fmt::format("TextureReplacement {}", name), options));
  }
  kLog.info("Loaded {} texture replacement registrations from {}", group.registrations.size(),
            fs_path_to_string(folder));
  return group;
}

void reload_replacement_directory(const fs::path& folder, ReplacementGroup& group, ReplacementOptions options) {
  // The old registrations go first, so they are gone even when the new walk returns an empty
  // group.
  unregister_replacements(group);
  group = load_replacement_directory(folder, options);
}

// The extension alone picks the decoder: whatever is not ".png" goes to the DDS reader.
std::optional<gfx::ConvertedTexture> load_texture_file(const fs::path& path) {
  const std::string extension = fs_path_to_string(path.extension());
  if (extension.size() == 4 && iequals_ascii(extension, ".png")) return gfx::png::load_png_file(path);
  return gfx::dds::load_dds_file(path);
}

// Block-compressed data covers whole blocks: with 4x4 blocks, 12x8 passes and 10x8 is refused,
// since 10 is not a multiple of 4.
bool validate_texture_size(wgpu::TextureFormat format, u32 width, u32 height, std::string_view name) {
  if (gfx::is_block_aligned(format, width, height)) return true;
  const gfx::TextureFormatInfo info = gfx::format_info(format);
  kLog.warn(
      "texture_replacement: failed to load texture {} because {}x{} is not aligned to {}x{} texel blocks for format "
      "{}",
      name, width, height, info.blockWidth, info.blockHeight, static_cast<u32>(format));
  return false;
}

std::optional<gfx::ConvertedTexture> load_file_replacement(const fs::path& path) {
  const std::string text = fs_path_to_string(path);
  auto base = load_texture_file(path);
  if (!base) {
    kLog.warn("texture_replacement: failed to load texture {}", text);
    return std::nullopt;
  }
  // BC and ASTC are optional WebGPU features, and a texture of such a format cannot be created on
  // a device without them.
  if ((is_bc(base->format) && !webgpu::g_bcTexturesSupported) ||
      (is_astc(base->format) && !webgpu::g_astcTexturesSupported)) {
    kLog.warn("texture_replacement: failed to load texture {} due to unsupported format: {}", text,
              static_cast<u32>(base->format));
    return std::nullopt;
  }
  if (!validate_texture_size(base->format, base->width, base->height, text)) return std::nullopt;
  // A side the device cannot hold would make an invalid texture: such a file is one that failed to load.
  const u32 max_side = gfx::max_texture_side();
  // A limit of zero switches this check off.
  if (max_side != 0 && (base->width > max_side || base->height > max_side)) {
    kLog.warn("texture_replacement: failed to load texture {}", text);
    return std::nullopt;
  }
  // A file with its own chain is used as it is, and level files beside it are not looked for.
  if (base->mips >= 2) return base;

  std::vector<gfx::ConvertedTexture> levels;
  const std::string stem = fs_path_to_string(path.stem());
  const std::string extension = fs_path_to_string(path.extension());
  // The chain ends at 1 x 1: level files past it would give more levels than the texture can hold.
  for (u32 level = 1; (base->width >> (level - 1)) > 1 || (base->height >> (level - 1)) > 1; ++level) {
    // Level files share the base's folder, stem and extension. An 8x4 base can take three of them:
    // 4x2, 2x1 and 1x1.
    const fs::path file =
        path.parent_path() / sablon::platform::path_from_utf8(fmt::format("{}_mip{}{}", stem, level, extension));
    std::error_code error;
    // The first gap ends the chain: with levels 1 and 3 on disk but not 2, only level 1 is used.
    if (!fs::is_regular_file(file, error)) break;
    auto data = load_texture_file(file);
    if (!data) {
      kLog.warn("texture_replacement: could not load mip {}", fs_path_to_string(file));
      break;
    }
    // The shorter side reaches zero before the longer one is done, so it is held at 1: 8x2 at
    // level 2 is 2x1.
    const u32 ew = std::max(1u, base->width >> level);
    const u32 eh = std::max(1u, base->height >> level);
    if (data->format != base->format || data->width != ew || data->height != eh) {
      kLog.warn("texture_replacement: expected {}x{} for mip {}, got {}x{}", ew, eh, fs_path_to_string(file),
                data->width, data->height);
      break;
    }
    // A level file may carry a chain of its own. Only its first level is kept, or the total below
    // would not match.
    if (data->mips >= 2) {
      const u64 n = gfx::calc_texture_size(data->format, data->width, data->height, 1);
      if (n == 0 || data->data.size() < n) {
        kLog.warn("texture_replacement: could not slice first mip {}", fs_path_to_string(file));
        break;
      }
      ByteBuffer first;
      first.append(data->data.data(), static_cast<std::size_t>(n));
      data->data = std::move(first);
      data->mips = 1;
    }
    levels.push_back(std::move(*data));
  }
  if (levels.empty()) return base;

  const u32 count = 1 + static_cast<u32>(levels.size());
  // The gathered bytes must fill the chain exactly, as the result records only a level count and
  // no offsets. A 4x4 image of four-byte texels with both smaller levels gathers 64 + 16 + 4 = 84
  // bytes.
  const u64 total = gfx::calc_texture_size(base->format, base->width, base->height, count);
  u64 sum = base->data.size();
  for (const auto& level : levels) sum += level.data.size();
  if (total == 0 || base->data.size() > total || sum != total) return std::nullopt;
  gfx::ConvertedTexture out;
  out.format = base->format;
  out.width = base->width;
  out.height = base->height;
  out.mips = count;
  // Levels are packed from largest to smallest with no gaps, the order in which they were
  // collected.
  out.data.append(base->data.data(), base->data.size());
  for (const auto& level : levels) out.data.append(level.data.data(), level.data.size());
  return out;
}

}  // namespace orlith::texture
