// GPU textures kept across draws for identified texture objects and palettes: the static texture cache,
// the TLUT cache with each palette's uploaded texture, its palette-converted EFB copies and the texture
// objects converted with it; the deferred clear; and eviction by identity.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <atomic>

#include "base/types.hpp"
#include "renderer/orlith/gx/records.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gx {

struct CachedTextureEntry {
  gfx::TextureHandle texture;
  u32 generation = 0;
  u32 tlutId = 0;
  u32 tlutGeneration = 0;
  u32 tlutFormat = 0;  // the palette layout the texels were expanded through
};

struct DynamicPaletteKey {
  const gfx::TextureRef* source = nullptr;
  u32 width = 0;
  u32 height = 0;
  u32 format = 0;

  bool operator==(const DynamicPaletteKey&) const = default;
  template <typename H>
  friend H AbslHashValue(H h, const DynamicPaletteKey& k) {
    return H::combine(std::move(h), k.source, k.width, k.height, k.format);
  }
};

struct DynamicPaletteEntry {
  gfx::TextureHandle texture;
  u32 sourceCount = 0;
  u32 tlutGeneration = 0;
};

struct TlutObjectCache {
  gfx::TextureHandle texture;
  u32 generation = 0;
  u32 format = 0;  // the layout `texture` was uploaded in
  absl::flat_hash_map<DynamicPaletteKey, DynamicPaletteEntry> dynamicPalettes;
  absl::flat_hash_set<u32> dependents;
};

extern absl::flat_hash_map<u32, CachedTextureEntry> s_textureObjectCaches;
extern absl::flat_hash_map<u32, TlutObjectCache> s_tlutObjectCaches;

// Any thread may request the clear; the GX path carries it out before its next static lookup.
void clear_static_texture_cache();
// Takes a pending clear request and carries it out; true when there was one.
bool take_static_texture_cache_clear();
void do_clear_static_texture_cache();

void store_cached_texture(const GXTexObj_& obj, gfx::TextureHandle texture, u32 tlut_id, u32 tlut_generation,
                          u32 tlut_format = 0);
void clear_texture_dependency(u32 texture_id, u32 tlut_id);
void evict_texture_object(u32 id);
void evict_tlut_object(u32 id);
// Empties both caches, for the GX path's shutdown.
void release_texture_caches();

}  // namespace orlith::gx
