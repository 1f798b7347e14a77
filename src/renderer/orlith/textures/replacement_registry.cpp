/*
 * Keeps the registered texture replacements and turns the one that matches a texture into a GPU
 * texture on first use. Entries are stored by key, either a texel address or a content identity,
 * and several may share a key; priority and then age decide which is used. Finished textures sit
 * in a least recently used cache with a byte budget, one per key. Memory entries are built during
 * the lookup, while pack files can go through the background decoder, whose result a later lookup
 * picks up. One mutex guards all of this state, and changing the entries drops the cached textures
 * they affect.
 */
#include "renderer/orlith/textures/replacement_registry.hpp"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <xxhash.h>

#include <cstdlib>
#include <list>
#include <mutex>

#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/tex_buffer_size.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/textures/pack_loader.hpp"
#include "renderer/orlith/textures/replacement_decoder.hpp"
#include "renderer/orlith/textures/replacement_names.hpp"
#include "renderer/orlith/textures/texture_format.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::texture {

// The leading 0 or 1 keeps the two kinds of key apart in the hash.
std::size_t ReplacementKeyHash::operator()(const ReplacementKey& key) const {
  if (const auto* pointer = std::get_if<TexturePointerKey>(&key)) {
    return absl::HashOf(std::size_t{0}, pointer->data);
  }
  const auto& s = std::get<TextureSourceKey>(key);
  return absl::HashOf(std::size_t{1}, s.contentHash, s.tlutHash, s.width, s.height, s.format, s.palette);
}

namespace {

// 4 GiB, counted in calculated texture bytes.
constexpr u64 kCacheBudget = u64{1} << 32;
constexpr u32 kKindMemory = 0;
constexpr u32 kKindFile = 1;

// One registered replacement. A memory entry uses the data, size and format fields; a file entry
// uses the path, and its width and height stay 0 because the size is known only once the file is
// decoded.
struct ReplacementEntry {
  u64 id = 0;
  s32 priority = 0;
  u64 sequence = 0;
  u32 kind = kKindMemory;
  ArrayRef<u8> data;
  u32 width = 0, height = 0, mipCount = 0, format = 0;
  std::string name;
  std::filesystem::path path;
};

// The texture built for a key. entryId tells which entry it came from, so that it is not used
// after another entry wins; lruPosition points at the key's node in s_replacementLru and stays
// valid when that node is moved.
struct SelectedCache {
  gfx::TextureHandle texture;
  u64 entryId = 0;
  u64 byteSize = 0;
  std::list<ReplacementKey>::iterator lruPosition;
};

// Functions ending in _locked expect this mutex to be held. The decoder's mutex is taken while
// holding it, so code that holds the decoder's mutex must never take this one.
std::mutex s_registryMutex;
absl::flat_hash_map<ReplacementKey, std::vector<ReplacementEntry>, ReplacementKeyHash> s_entriesByKey;
absl::flat_hash_map<ReplacementKey, SelectedCache, ReplacementKeyHash> s_cacheByKey;
std::list<ReplacementKey> s_replacementLru;
u64 s_replacementCacheBytes = 0;
// Counts entries, not keys, that match by content. While it is 0, lookups return before hashing
// any texels.
u32 s_sourceEntryCount = 0;
// Entries that could not be turned into a texture. They are not tried again until they are
// unregistered or everything is cleared.
absl::flat_hash_set<u64> s_failedIds;
u64 s_nextRegistrationId = 1;
u64 s_nextSequence = 1;

bool is_source(const ReplacementKey& key) { return key.index() == 1; }

void erase_cache_locked(const ReplacementKey& key) {
  const auto it = s_cacheByKey.find(key);
  if (it == s_cacheByKey.end()) return;
  // Clamped so that the unsigned total stops at 0 instead of wrapping.
  s_replacementCacheBytes -= std::min(s_replacementCacheBytes, it->second.byteSize);
  s_replacementLru.erase(it->second.lruPosition);
  s_cacheByKey.erase(it);
}

// The highest priority wins, and among equals the latest registration: of priority 1 with sequence
// 5, priority 2 with 3 and priority 2 with 7, the last is chosen. front() relies on keys without
// entries being removed from the map. The pointer is good only while the lock is held and the
// entries stay unchanged.
const ReplacementEntry* find_selected_entry_locked(const ReplacementKey& key) {
  const auto it = s_entriesByKey.find(key);
  if (it == s_entriesByKey.end()) return nullptr;
  const ReplacementEntry* best = &it->second.front();
  for (const ReplacementEntry& e : it->second) {
    if (e.priority > best->priority || (e.priority == best->priority && e.sequence > best->sequence)) best = &e;
  }
  return best;
}

// The key must have no cache record yet: overwriting one would leave its old node in the list and
// its bytes in the total. Callers erase the old record first.
gfx::TextureHandle insert_cache_locked(const ReplacementKey& key, const ReplacementEntry& entry,
                                       gfx::TextureHandle texture) {
  const u64 bytes =
      gfx::calc_texture_size(texture->format, texture->size.width, texture->size.height, texture->mipCount);
  s_replacementLru.push_front(key);
  s_cacheByKey[key] = {texture, entry.id, bytes, s_replacementLru.begin()};
  s_replacementCacheBytes += bytes;
  // Eviction starts at the least recently used end, so the new texture goes last. One that exceeds
  // the budget by itself is evicted as well, yet the caller still receives its handle.
  while (s_replacementCacheBytes > kCacheBudget && !s_replacementLru.empty()) {
    // The key is copied because erasing the record destroys the list node that holds it.
    erase_cache_locked(ReplacementKey{s_replacementLru.back()});
  }
  return texture;
}

// Picks the format for the size check only; the texture itself is created from the entry's own
// format number. Formats that need a device feature count as RGBA8 when the feature is absent.
wgpu::TextureFormat block_check_format(u32 format) {
  if (format <= 7) return wgpu::TextureFormat::RGBA8Unorm;
  if (format >= 8 && format <= 10) return wgpu::TextureFormat::R16Sint;
  if (format == GX_TF_R8_PC && webgpu::g_componentSwizzleSupported) return wgpu::TextureFormat::R8Unorm;
  if (format == GX_TF_RG8_PC && webgpu::g_componentSwizzleSupported) return wgpu::TextureFormat::RG8Unorm;
  if (format == GX_TF_BC1_PC && webgpu::g_bcTexturesSupported) return wgpu::TextureFormat::BC1RGBAUnorm;
  return wgpu::TextureFormat::RGBA8Unorm;
}

// Builds the texture within the call, reading a pack file if need be, while the registry lock is
// held. An empty result means that there is no entry or that the selected one failed; a
// lower-priority entry is not tried in its place.
std::optional<gfx::TextureHandle> find_replacement_for_key_locked(const ReplacementKey& key) {
  const ReplacementEntry* entry = find_selected_entry_locked(key);
  if (entry == nullptr) return std::nullopt;
  // A cached texture counts only if it came from the entry selected now; otherwise it is erased
  // below and built again.
  if (const auto it = s_cacheByKey.find(key); it != s_cacheByKey.end() && it->second.entryId == entry->id) {
    s_replacementLru.splice(s_replacementLru.begin(), s_replacementLru, it->second.lruPosition);
    return it->second.texture;
  }
  erase_cache_locked(key);
  if (s_failedIds.contains(entry->id)) return std::nullopt;
  const auto fail = [&]() -> std::optional<gfx::TextureHandle> {
    s_failedIds.insert(entry->id);
    return std::nullopt;
  };
  if (entry->kind == kKindFile) {
    const auto converted = load_file_replacement(entry->path);
    if (!converted) return fail();
    gfx::TextureHandle texture = gfx::new_converted_texture(*converted, entry->name.c_str());
    // The entry is not marked as failed here, so the next lookup reads the file and tries again.
    if (!texture || !texture->texture) return std::nullopt;
    texture->isReplacement = true;
    return insert_cache_locked(key, *entry, std::move(texture));
  }
  if (entry->data.size == 0 || entry->width == 0 || entry->height == 0 || entry->mipCount == 0) return fail();
  const wgpu::TextureFormat format = block_check_format(entry->format);
  const std::string label = entry->name.empty() ? fmt::format("TextureReplacement {}", entry->id) : entry->name;
  // The size check names the entry by its name, else by its bare id.
  const std::string check_name = entry->name.empty() ? std::to_string(entry->id) : entry->name;
  if (!validate_texture_size(format, entry->width, entry->height, check_name)) return fail();
  gfx::TextureHandle texture = gfx::new_static_texture_2d(entry->width, entry->height, entry->mipCount, entry->format,
                                                          entry->data, false, label.c_str());
  if (!texture || !texture->texture) return fail();
  texture->isReplacement = true;
  return insert_cache_locked(key, *entry, std::move(texture));
}

// Tries the wildcards after the exact key has missed: first the same texels with any palette, then
// any texels with the same palette hash, size and format. The two wildcards are never combined.
// Returning the wildcard key itself lets all textures that match it share one cached texture.
std::optional<ReplacementKey> find_source_replacement_key_locked(const TextureSourceKey& key) {
  if (key.palette) {
    TextureSourceKey any_palette = key;
    any_palette.tlutHash = kAnyTlutHash;
    if (s_entriesByKey.contains(ReplacementKey{any_palette})) return ReplacementKey{any_palette};
  }
  TextureSourceKey any_content = key;
  any_content.contentHash = kAnyContentHash;
  if (s_entriesByKey.contains(ReplacementKey{any_content})) return ReplacementKey{any_content};
  return std::nullopt;
}

std::optional<gfx::TextureHandle> find_source_replacement_locked(const TextureSourceKey& key) {
  // An exact match is final: if its entry fails, no wildcard is tried.
  if (s_entriesByKey.contains(ReplacementKey{key})) return find_replacement_for_key_locked(key);
  if (const auto wildcard = find_source_replacement_key_locked(key)) return find_replacement_for_key_locked(*wildcard);
  return std::nullopt;
}

std::optional<gfx::TextureHandle> lookup(const GXTexObj_& obj, std::span<const u8> tlut_bytes, bool has_tlut) {
  std::lock_guard lock(s_registryMutex);
  if (s_entriesByKey.empty()) return std::nullopt;
  // Address keys come first because they need no hashing, and they win over content keys for the
  // same texture.
  if (obj.data != nullptr) {
    const ReplacementKey pointer{TexturePointerKey{obj.data}};
    if (s_entriesByKey.contains(pointer)) return find_replacement_for_key_locked(pointer);
  }
  if (s_sourceEntryCount == 0) return std::nullopt;
  const gfx::texture_replacement::TextureIdentity id = gfx::texture_replacement::texture_identity(obj);
  TextureSourceKey key{id.contentHash, 0, id.width, id.height, id.format, id.palette};
  if (id.palette && has_tlut) {
    // Without a usable palette the hash is 0, so the texture can still match an entry registered
    // for any palette.
    key.tlutHash = gfx::texture_replacement::compute_referenced_tlut_hash(obj, tlut_bytes).value_or(0);
  }
  return find_source_replacement_locked(key);
}

// Texture made from decoded pack data: already in its GPU format, levels back to back.
gfx::TextureHandle create_converted_texture_handle(const ReplacementEntry& entry, const gfx::ConvertedTexture& data) {
  const std::string label = entry.name.empty() ? fmt::format("TextureReplacement {}", entry.id) : entry.name;
  gfx::TextureHandle texture = gfx::new_converted_texture(data, label.c_str());
  texture->isReplacement = true;
  return texture;
}

// The content key of guest texels, or nothing when they are too short or, for a palette format, when the
// palette does not hold every entry they use.
std::optional<TextureSourceKey> guest_key(u32 width, u32 height, u32 format, std::span<const u8> texels,
                                          std::span<const u8> palette) {
  if (width == 0 || height == 0 || texels.data() == nullptr || width > 0xFFFF || height > 0xFFFF) return std::nullopt;
  // Only the base level is hashed, as texture_identity does, so further bytes after it do not
  // change the key.
  const u32 size = gx::tex_buffer_size(width, height, format, false, 0);
  if (size == 0 || texels.size() < size) return std::nullopt;
  TextureSourceKey key{XXH64(texels.data(), size, 0), 0, width, height, format, format >= 8 && format <= 10};
  if (!key.palette) return key;
  // A single byte holds no 16-bit index, so the scan for the palette range would find nothing to
  // hash.
  if (format == GX_TF_C14X2 && size < 2) return std::nullopt;
  // A temporary object lets the palette scan be shared. Size and format are set outright, so the
  // packed image0 field is not consulted.
  GXTexObj_ obj;
  obj.data = texels.data();
  obj.width = width;
  obj.height = height;
  obj.format = static_cast<s32>(format);
  const auto hash = gfx::texture_replacement::compute_referenced_tlut_hash(obj, palette);
  if (!hash) return std::nullopt;
  key.tlutHash = *hash;
  return key;
}

bool synchronous_decoding() {
  // Read once, at the first call; a later change of the environment has no effect.
  static const bool sync = orlith::environment_text("TAZEL_TEXREP_SYNC") != nullptr;
  return sync;
}

// Registry lock held; the entry is a pack file.
std::optional<gfx::TextureHandle> find_in_background_locked(const ReplacementKey& key, const ReplacementEntry& entry,
                                                            bool* pending) {
  if (const auto it = s_cacheByKey.find(key); it != s_cacheByKey.end() && it->second.entryId == entry.id) {
    s_replacementLru.splice(s_replacementLru.begin(), s_replacementLru, it->second.lruPosition);
    return it->second.texture;
  }
  if (s_failedIds.contains(entry.id)) return std::nullopt;
  // Taking the result must come before asking whether the key is pending: a finished result still
  // counts as pending, so the other order would never pick it up.
  if (auto result = take_decoded(key)) {
    // Data decoded from an entry that has since been replaced belongs to no entry now: decode again.
    if (result->entryId == entry.id) {
      if (!result->texture) {
        s_failedIds.insert(entry.id);
        return std::nullopt;
      }
      // A texture cached from an entry selected earlier has to go before the new one is inserted
      // under the same key.
      erase_cache_locked(key);
      return insert_cache_locked(key, entry, create_converted_texture_handle(entry, *result->texture));
    }
  } else if (decode_pending(key)) {
    *pending = true;
    return std::nullopt;
  }
  // Reached when nothing was queued, or when a result of another entry was just discarded, which
  // also cleared its pending mark. The job carries its own copy of the path, so the entry may be
  // removed while the file is decoded.
  queue_decode({key, entry.id, entry.path});
  *pending = true;
  return std::nullopt;
}

}  // namespace

// An address key without an address, or data without a size, is turned down with a default
// registration and changes nothing.
ReplacementRegistration register_replacement(ReplacementKey key, RawTextureReplacement replacement,
                                             ReplacementOptions options) {
  if (const auto* pointer = std::get_if<TexturePointerKey>(&key); pointer != nullptr && pointer->data == nullptr) {
    return {};
  }
  if (replacement.data.size == 0 || replacement.width == 0 || replacement.height == 0 || replacement.mipCount == 0) {
    return {};
  }
  std::lock_guard lock(s_registryMutex);
  ReplacementEntry entry;
  entry.id = s_nextRegistrationId++;
  entry.priority = options.priority;
  entry.sequence = s_nextSequence++;
  entry.data = replacement.data;
  entry.width = replacement.width;
  entry.height = replacement.height;
  entry.mipCount = replacement.mipCount;
  entry.format = replacement.format;
  entry.name = std::string(replacement.name);
  s_entriesByKey[key].push_back(entry);
  if (is_source(key)) ++s_sourceEntryCount;
  // The new entry may now be the selected one, so the key's cached texture is dropped.
  erase_cache_locked(key);
  gx::clear_static_texture_cache();
  return {entry.id, std::move(key)};
}

// The file is not opened here; one that is missing or unreadable shows only at the first lookup,
// which marks the entry as failed.
ReplacementRegistration register_file_replacement(const TextureSourceKey& key, const std::filesystem::path& path,
                                                  std::string name, ReplacementOptions options) {
  std::lock_guard lock(s_registryMutex);
  ReplacementEntry entry;
  entry.id = s_nextRegistrationId++;
  entry.priority = options.priority;
  entry.sequence = s_nextSequence++;
  entry.kind = kKindFile;
  entry.mipCount = 1;
  entry.name = std::move(name);
  entry.path = path;
  const ReplacementKey registry_key{key};
  s_entriesByKey[registry_key].push_back(std::move(entry));
  ++s_sourceEntryCount;
  erase_cache_locked(registry_key);
  gx::clear_static_texture_cache();
  // The entry has been moved away, so its id is taken from the counter, which nobody else can
  // advance while the lock is held.
  return {s_nextRegistrationId - 1, registry_key};
}

// Unregistering twice does no harm: the count falls only when an entry was really removed.
void unregister_replacement(const ReplacementRegistration& registration) {
  if (registration.id == 0) return;
  std::lock_guard lock(s_registryMutex);
  const auto it = s_entriesByKey.find(registration.key);
  if (it == s_entriesByKey.end()) return;
  auto& list = it->second;
  const auto removed = std::erase_if(list, [&](const ReplacementEntry& e) { return e.id == registration.id; });
  if (removed != 0 && is_source(registration.key)) --s_sourceEntryCount;
  s_failedIds.erase(registration.id);
  erase_cache_locked(registration.key);
  // Keys without entries must not stay: lookups take the presence of a key as a match and read its
  // first entry. The list reference is dead after this.
  if (list.empty()) s_entriesByKey.erase(it);
  gx::clear_static_texture_cache();
}

// Takes no lock itself, since each call below locks the mutex, which cannot be locked twice by one
// thread.
void unregister_replacements(std::span<const ReplacementRegistration> registrations) {
  for (const auto& registration : registrations) unregister_replacement(registration);
}

void unregister_replacements(const ReplacementGroup& group) { unregister_replacements(group.registrations); }

// Removes every entry under the key, whoever registered it.
void unregister_replacements(const ReplacementKey& key) {
  std::lock_guard lock(s_registryMutex);
  const auto it = s_entriesByKey.find(key);
  if (it == s_entriesByKey.end()) return;
  if (is_source(key)) s_sourceEntryCount -= std::min<u32>(s_sourceEntryCount, static_cast<u32>(it->second.size()));
  for (const ReplacementEntry& e : it->second) s_failedIds.erase(e.id);
  erase_cache_locked(key);
  s_entriesByKey.erase(it);
  gx::clear_static_texture_cache();
}

// The id counters are not reset, so an old registration cannot remove a later entry, and a decode
// still running cannot be taken for the result of one.
void clear_replacements() {
  std::lock_guard lock(s_registryMutex);
  s_entriesByKey.clear();
  s_cacheByKey.clear();
  s_failedIds.clear();
  s_replacementLru.clear();
  s_replacementCacheBytes = 0;
  s_sourceEntryCount = 0;
  gx::clear_static_texture_cache();
}

u64 replacement_cache_bytes() {
  std::lock_guard lock(s_registryMutex);
  return s_replacementCacheBytes;
}

}  // namespace orlith::texture

namespace orlith::gfx::texture_replacement {

void initialize() {}

// Entries go first, so that lookups find no more files to queue by the time the decoder is
// stopped.
void shutdown() {
  orlith::texture::clear_replacements();
  orlith::texture::stop_decoder();
  reset_tluts();
}

bool has_source_replacements() {
  std::lock_guard lock(orlith::texture::s_registryMutex);
  return orlith::texture::s_sourceEntryCount != 0;
}

// Uses the palette last loaded into the object's TLUT slot; a slot out of range counts as having
// none.
std::optional<TextureHandle> find_replacement(const GXTexObj_& obj) {
  const LoadedTlut tlut = loaded_tlut(obj.tlutSlot);
  return orlith::texture::lookup(obj, tlut.bytes, tlut.valid);
}

// Reads the palette straight from the TLUT object, two bytes per entry, so 16 entries give 32
// bytes.
std::optional<TextureHandle> find_replacement(const GXTexObj_& obj, const GXTlutObj_& tlut) {
  const std::span<const u8> bytes{tlut.data, tlut.data != nullptr ? std::size_t{tlut.numEntries} * 2 : 0};
  return orlith::texture::lookup(obj, bytes, tlut.data != nullptr);
}

std::optional<TextureHandle> find_replacement_for_guest(u32 width, u32 height, u32 format, std::span<const u8> texels,
                                                        std::span<const u8> palette, bool* pending) {
  using namespace orlith::texture;
  // Texels are hashed before the lock is taken, so a large texture does not hold up other users of
  // the registry.
  const auto guest = guest_key(width, height, format, texels, palette);
  if (!guest) return std::nullopt;
  std::lock_guard lock(s_registryMutex);
  if (s_sourceEntryCount == 0) return std::nullopt;
  std::optional<ReplacementKey> key;
  if (s_entriesByKey.contains(ReplacementKey{*guest})) {
    key = ReplacementKey{*guest};
  } else {
    key = find_source_replacement_key_locked(*guest);
  }
  if (!key) return std::nullopt;
  const ReplacementEntry* entry = find_selected_entry_locked(*key);
  // Only a pack file goes to the background, and only if the caller can be told through pending
  // that the texture is still to come. pending is set to true but never to false, so the caller
  // must clear it beforehand.
  if (pending == nullptr || synchronous_decoding() || entry == nullptr || entry->kind != kKindFile) {
    return find_replacement_for_key_locked(*key);
  }
  return find_in_background_locked(*key, *entry, pending);
}

}  // namespace orlith::gfx::texture_replacement
