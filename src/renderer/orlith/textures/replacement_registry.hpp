// The texture replacement registry: replacement images registered for a texture's data address or for a
// description of its content, one selected per key by priority and recency, and the GPU textures built
// from them, kept within a 4 GiB budget with least-recently-used eviction.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gx/records.hpp"
#include "renderer/orlith/textures/pack_names.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::texture {

struct TexturePointerKey {
  const u8* data = nullptr;
  bool operator==(const TexturePointerKey&) const = default;
};

using ReplacementKey = std::variant<TexturePointerKey, TextureSourceKey>;

// The alternative's index, then its fields in order.
struct ReplacementKeyHash {
  std::size_t operator()(const ReplacementKey& key) const;
};

struct RawTextureReplacement {
  ArrayRef<u8> data;
  u32 width = 0;
  u32 height = 0;
  u32 mipCount = 0;
  u32 format = 0;
  std::string_view name;
};

struct ReplacementOptions {
  s32 priority = 0;
};

struct ReplacementRegistration {
  u64 id = 0;
  ReplacementKey key;
};

struct ReplacementGroup {
  std::vector<ReplacementRegistration> registrations;
};

// The caller keeps `replacement.data` alive and unchanged while the registration exists.
ReplacementRegistration register_replacement(ReplacementKey key, RawTextureReplacement replacement,
                                             ReplacementOptions options);
void unregister_replacement(const ReplacementRegistration& registration);
void unregister_replacements(std::span<const ReplacementRegistration> registrations);
void unregister_replacements(const ReplacementGroup& group);
void unregister_replacements(const ReplacementKey& key);
void clear_replacements();

// Registers one image file of a replacement pack; its image is read when the replacement is first used.
ReplacementRegistration register_file_replacement(const TextureSourceKey& key, const std::filesystem::path& path,
                                                  std::string name, ReplacementOptions options);

// Bytes of GPU memory the built replacement textures hold.
u64 replacement_cache_bytes();

}  // namespace orlith::texture

namespace orlith::gfx::texture_replacement {

void initialize();
void shutdown();
bool has_source_replacements();
std::optional<TextureHandle> find_replacement(const GXTexObj_& obj);
std::optional<TextureHandle> find_replacement(const GXTexObj_& obj, const GXTlutObj_& tlut);

// The replacement registered for guest texels by content (and, for palette formats, by the palette
// entries they use). With `pending` given, a pack file is decoded in the background: the lookup answers
// empty and sets *pending until a later lookup finds the decoded data. `pending` is never cleared here.
std::optional<TextureHandle> find_replacement_for_guest(u32 width, u32 height, u32 format, std::span<const u8> texels,
                                                        std::span<const u8> palette, bool* pending);

}  // namespace orlith::gfx::texture_replacement
