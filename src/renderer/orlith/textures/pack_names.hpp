// The names of replacement pack files: "tex1_" stems that carry a texture's size, content hash, optional
// palette hash and GX format, and the "_mip" stems of their separate mip level files.
#pragma once

#include <optional>
#include <string_view>

#include "base/types.hpp"

namespace orlith::texture {

// Hashes that stand for any content and any palette ("$" in a pack name).
inline constexpr u64 kAnyContentHash = 0xFFFFFFFFFFFFFFFF;
inline constexpr u64 kAnyTlutHash = 0xFFFFFFFFFFFFFFFE;

struct TextureSourceKey {
  u64 contentHash = 0;
  u64 tlutHash = 0;
  u32 width = 0;
  u32 height = 0;
  u32 format = 0;
  bool palette = false;

  bool operator==(const TextureSourceKey&) const = default;
};

bool iequals_ascii(std::string_view a, std::string_view b);
std::optional<u64> parse_hex(std::string_view text);
std::optional<u32> parse_u32(std::string_view text);

// The key of a pack file name (stem, dot, "dds" or "png" in any case), or nothing for any other name.
std::optional<TextureSourceKey> parse_pack_file_name(std::string_view file_name);
// True for the stem of a mip level file: "_mip" then one or more digits, with something before it.
bool is_mip_level_stem(std::string_view stem);

}  // namespace orlith::texture
