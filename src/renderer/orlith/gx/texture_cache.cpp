/*
 * Keeps uploaded textures and palettes in two maps keyed by object id and linked both ways: a
 * texture entry names its palette, and the palette entry lists the textures that depend on it.
 * Storing and evicting keep the two sides in step. A requested clear is only a flag until the
 * consumer takes it, because the maps themselves have no lock.
 */
#include "renderer/orlith/gx/texture_cache.hpp"

#include "renderer/orlith/gx/state.hpp"

namespace orlith::gx {

absl::flat_hash_map<u32, CachedTextureEntry> s_textureObjectCaches;
absl::flat_hash_map<u32, TlutObjectCache> s_tlutObjectCaches;

namespace {

std::atomic<bool> s_staticTextureCacheClearPending{false};

// A palette entry may be dropped only when its own texture, its conversions and its dependents are
// all gone.
bool holds_nothing(const TlutObjectCache& entry) {
  return !entry.texture && entry.dynamicPalettes.empty() && entry.dependents.empty();
}

}  // namespace

void clear_static_texture_cache() { s_staticTextureCacheClearPending.store(true, std::memory_order_release); }

bool take_static_texture_cache_clear() {
  // The exchange takes the flag in one step, so several requests made before it merge into one
  // clear.
  if (!s_staticTextureCacheClearPending.exchange(false, std::memory_order_acq_rel)) return false;
  do_clear_static_texture_cache();
  return true;
}

void do_clear_static_texture_cache() {
  s_textureObjectCaches.clear();
  // The textures these ids named are gone, but the palettes' own uploads and their conversions
  // stay usable.
  for (auto& [id, entry] : s_tlutObjectCaches) entry.dependents.clear();
}

void store_cached_texture(const GXTexObj_& obj, gfx::TextureHandle texture, u32 tlut_id, u32 tlut_generation,
                          u32 tlut_format) {
  if (obj.id == 0) return;
  CachedTextureEntry& entry = s_textureObjectCaches[obj.id];
  // If the old palette still listed this texture, evicting that palette would later drop the new
  // entry. A new entry has palette id 0, for which the call does nothing.
  if (entry.tlutId != tlut_id) clear_texture_dependency(obj.id, entry.tlutId);
  entry.texture = std::move(texture);
  entry.generation = obj.generation;
  entry.tlutId = tlut_id;
  entry.tlutGeneration = tlut_generation;
  entry.tlutFormat = tlut_format;
  if (tlut_id != 0) s_tlutObjectCaches[tlut_id].dependents.insert(obj.id);
}

void clear_texture_dependency(u32 texture_id, u32 tlut_id) {
  if (texture_id == 0 || tlut_id == 0) return;
  const auto it = s_tlutObjectCaches.find(tlut_id);
  if (it == s_tlutObjectCaches.end()) return;
  it->second.dependents.erase(texture_id);
  if (holds_nothing(it->second)) s_tlutObjectCaches.erase(it);
}

void evict_texture_object(u32 id) {
  if (const auto it = s_textureObjectCaches.find(id); it != s_textureObjectCaches.end()) {
    // The palette id has to be read before the erase destroys the entry that holds it.
    const u32 tlut = it->second.tlutId;
    s_textureObjectCaches.erase(it);
    clear_texture_dependency(id, tlut);
  }
  for (GXTexObj_& obj : g_gxState.texObjs) {
    if (obj.id == id) obj.flags |= kObjNoStableIdentity;
  }
}

void evict_tlut_object(u32 id) {
  if (const auto it = s_tlutObjectCaches.find(id); it != s_tlutObjectCaches.end()) {
    // These textures were expanded through the palette being evicted, so they go with it.
    for (u32 dependent : it->second.dependents) s_textureObjectCaches.erase(dependent);
    s_tlutObjectCaches.erase(it);
  }
  for (GXTlutObj_& tlut : g_gxState.tlutObjs) {
    if (tlut.id == id) tlut.flags |= kObjNoStableIdentity;
  }
}

void release_texture_caches() {
  s_textureObjectCaches.clear();
  s_tlutObjectCaches.clear();
}

}  // namespace orlith::gx
