/*
 * Turns a guest texture reference into a GPU texture, going from the cheapest proof to the
 * dearest. It asks the owned lookup, then the EFB copy bound to the address, then the state kept
 * for that address, then the cache keyed by content hash, and at last takes a replacement or
 * uploads. Results from the content cache, a ready replacement or an ordinary upload are written
 * back as the address's state, which lets the next request skip the full hash.
 * note_frame_presented advances the counter that limits the re-check of small textures to one per
 * frame.
 */
#include <xxhash.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>

#include "platform/c_file.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/native/texture_maps.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/textures/replacement_registry.hpp"
#include "renderer/orlith/textures/texture_decode.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

// The frame counter starts at 0 and won't reach all ones, so this value differs from any real
// frame and forces a sample.
constexpr std::uint64_t kNeverSampled = ~std::uint64_t{0};
constexpr std::uint32_t kSampleLimit = 4096;  // texels re-hashed once per presented frame
constexpr std::uint64_t kPaletteMix = 0x9E3779B97F4A7C15ull;
constexpr std::uint32_t kRgba8Upload = 70;  // ready RGBA8 texels
// Drops the top two address bits, so 0x80001000, 0xC0001000 and 0x00001000 name the same texture.
constexpr std::uint32_t kDumpAddressMask = 0x3FFFFFFF;
constexpr std::uint32_t kMaxDumps = 4;

// Identifies a texture by where it is, how it is read and what it holds. same_request leaves out
// content_hash, so a request can be matched before its bytes are hashed.
struct TextureKey {
  std::uint32_t address = 0;
  std::uint32_t size = 0;
  std::uint32_t format = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t palette_address = 0;
  std::uint32_t palette_format = 0;
  std::uint32_t palette_entries = 0;
  std::uint64_t content_hash = 0;

  bool operator==(const TextureKey&) const = default;
  bool same_request(const TextureKey& o) const {
    return address == o.address && size == o.size && format == o.format && width == o.width && height == o.height &&
           palette_address == o.palette_address && palette_format == o.palette_format &&
           palette_entries == o.palette_entries;
  }
  template <typename H>
  friend H AbslHashValue(H h, const TextureKey& k) {
    return H::combine(std::move(h), k.address, k.size, k.format, k.width, k.height, k.palette_address, k.palette_format,
                      k.palette_entries, k.content_hash);
  }
};

// What an address last resolved to, with the epochs and sample that held at that time. While these
// still match, the texture is returned without a full hash.
struct TextureAddressState {
  TextureKey texture_key;
  std::uint64_t texture_epoch = 0;
  std::uint64_t palette_epoch = 0;
  bool texture_epoch_known = false;
  bool palette_epoch_known = false;
  std::uint64_t sample_hash = 0;
  // Frame in which sample_hash last matched the guest bytes; stays kNeverSampled for textures
  // above kSampleLimit.
  std::uint64_t sampled_frame = kNeverSampled;
  TextureHandle texture;
};

absl::flat_hash_map<TextureKey, TextureHandle> g_textureCache;
absl::flat_hash_map<TextureKey, TextureHandle> g_textureAwaitingReplacement;
absl::flat_hash_map<std::uint32_t, TextureAddressState> g_textureAddrKey;
TextureCacheStats g_textureCacheStats{};
std::atomic<std::uint64_t> g_textureVerifyFrame{0};
OwnedTextureLookup g_ownedTextureLookup = nullptr;
std::uint32_t g_dumpCount = 0;
std::uint64_t g_lookupCount = 0;
std::uint64_t g_replacementCount = 0;

std::uint64_t hash_bytes(const void* data, std::size_t size) { return XXH3_64bits(data, size); }

void dump_texture(std::uint32_t address, std::uint32_t width, std::uint32_t height, const orlith::ByteBuffer& rgba) {
  const std::int64_t wanted = settings().dump_tex_address;
  // A negative wanted address switches dumping off. Data that wasn't decoded comes in as an empty
  // buffer and is skipped.
  if (wanted < 0 || rgba.empty() || g_dumpCount >= kMaxDumps) return;
  if ((static_cast<std::uint32_t>(wanted) & kDumpAddressMask) != (address & kDumpAddressMask)) return;
  // Taken before the file is opened, so a failed attempt also uses up one of the kMaxDumps.
  const unsigned number = g_dumpCount++;
  // The system's folder for temporary files: /tmp, or TMPDIR where it is set, and the user's own on Windows.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return;
  char name[64];
  std::snprintf(name, sizeof name, "gxcore-tex-%08X-%u.pam", address, number);
  std::FILE* file = sablon::platform::open_c_file(folder / name, "wb");
  if (file == nullptr) return;
  // A PAM header, followed by the RGBA bytes as they are.
  std::fprintf(file, "P7\nWIDTH %u\nHEIGHT %u\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", width, height);
  std::fwrite(rgba.data(), 1, rgba.size(), file);
  std::fclose(file);
}

// Step 3 of a resolution: a texture an EFB copy rendered into this address, while it still stands.
TextureHandle efb_copy_at(std::uint32_t address, std::uint32_t width, std::uint32_t height, std::uint32_t format,
                          const void* data, std::uint32_t data_size) {
  // The binding must prove that its copy still stands: by epoch when no guest bytes were
  // published, by hash when they were. One that fails is erased, and later requests read guest
  // memory until another copy is bound.
  const auto it = g_efbCopyTextures.find(address);
  if (it == g_efbCopyTextures.end() || it->second.texture == nullptr) return nullptr;
  EfbCopyBinding& binding = it->second;
  if (binding.memory_size == 0) {
    const EpochObserver observer = copy_epoch_observer();
    std::uint64_t epoch = 0;
    // Without an observer, a recorded epoch or an answer there is no proof, and the binding is
    // dropped.
    if (binding.epoch_known && observer != nullptr && observer(address, binding.copy_size, &epoch) &&
        epoch == binding.epoch) {
      ++g_textureCacheStats.hits;
      return binding.texture;
    }
  } else if (data != nullptr) {
    if (g_textureDirtyEpochObserver != nullptr) {
      std::uint64_t ignored = 0;
      // The answer is not used, since the hash below decides.
      g_textureDirtyEpochObserver(address, std::min(binding.memory_size, data_size), &ignored);
    }
    // The size test stands first so that the hash stays within the data given. The same bytes read
    // with another width, height or format don't match, as the copy was rendered for one layout.
    if (binding.memory_size <= data_size && binding.memory_width == width && binding.memory_height == height &&
        binding.memory_format == format && hash_bytes(data, binding.memory_size) == binding.memory_hash) {
      ++g_verifiedCopyHits;
      ++g_textureCacheStats.hits;
      return binding.texture;
    }
    ++g_verifiedCopyMisses;
  }
  g_efbCopyTextures.erase(it);
  return nullptr;
}

}  // namespace

absl::flat_hash_map<std::uint32_t, EfbCopyBinding> g_efbCopyTextures;
absl::flat_hash_map<EfbCopyKey, TextureHandle> g_efbCopyCache;
std::uint64_t g_verifiedCopyHits = 0;
std::uint64_t g_verifiedCopyMisses = 0;
EpochObserver g_textureDirtyEpochObserver = nullptr;
EpochObserver g_efbCopyEpochObserver = nullptr;

// Returns null without guest data unless the owned lookup or an EFB copy supplies the texture. The
// order matters: both come before guest memory, whose bytes may not hold what the GPU rendered.
TextureHandle resolve_texture_handle(std::uint32_t address, std::uint32_t size, std::uint32_t format,
                                     std::uint32_t width, std::uint32_t height, const void* data,
                                     std::uint32_t data_size, bool has_palette, std::uint32_t palette_address,
                                     std::uint32_t palette_format, std::uint32_t palette_entries,
                                     const void* palette_data, std::uint32_t palette_data_size) {
  const bool palette_format_used = gx::is_ci_format(format);
  // Palette fields of a direct-color texture have no effect on its texels. Zeroing them keeps
  // leftover values from splitting one texture into several keys.
  if (!palette_format_used) {
    has_palette = false;
    palette_address = palette_format = palette_entries = 0;
    palette_data = nullptr;
    palette_data_size = 0;
  }
  if (g_ownedTextureLookup != nullptr) {
    if (TextureHandle owned = g_ownedTextureLookup(address, size, format, width, height)) return owned;
  }
  if (TextureHandle copy = efb_copy_at(address, width, height, format, data, data_size)) return copy;
  if (data == nullptr) return nullptr;

  // Limits reads to the bytes given, while the key keeps the full size.
  const std::uint32_t hashed = std::min(size, data_size);
  std::uint64_t texture_epoch = 0;
  bool texture_known = false;
  if (g_textureDirtyEpochObserver != nullptr)
    texture_known = g_textureDirtyEpochObserver(address, hashed, &texture_epoch);
  const bool palette_given = palette_format_used && palette_data != nullptr && has_palette;
  // An entry takes 2 bytes: 16 entries use 32 bytes, and 256 entries with 300 bytes given use 300.
  // The 64-bit product can't wrap before the minimum is taken.
  const std::uint32_t palette_bytes =
      palette_given ? static_cast<std::uint32_t>(std::min<std::uint64_t>(palette_data_size, 2ull * palette_entries))
                    : 0;
  std::uint64_t palette_epoch = 0;
  // With no palette bytes to watch, the palette counts as known and epoch 0 matches epoch 0, so
  // the texture's own epoch decides.
  bool palette_known = true;
  if (palette_bytes != 0) {
    palette_known = false;
    if (g_textureDirtyEpochObserver != nullptr) {
      palette_known = g_textureDirtyEpochObserver(palette_address, palette_bytes, &palette_epoch);
    }
  }
  const auto sample_of = [&] {
    std::uint64_t sample = hash_bytes(data, hashed);
    // The multiplier makes the two hashes play different parts. With a plain XOR, equal texel and
    // palette hashes would cancel to 0, and swapping them would go unseen.
    if (palette_bytes != 0 && palette_data != nullptr) sample ^= hash_bytes(palette_data, palette_bytes) * kPaletteMix;
    return sample;
  };

  TextureKey request{address, size, format, width, height, palette_address, palette_format, palette_entries, 0};
  const std::uint64_t verify_frame = g_textureVerifyFrame.load(std::memory_order_relaxed);
  const auto state_it = g_textureAddrKey.find(address);
  // Without both epochs nothing shows that the bytes are unchanged, so the stored state is passed
  // over and the content is hashed in full.
  if (!texture_known || !palette_known) {
    ++g_textureCacheStats.epoch_unanswered;
  } else if (state_it != g_textureAddrKey.end() && state_it->second.texture_key.same_request(request)) {
    TextureAddressState& state = state_it->second;
    bool fresh = true;
    // Small textures are compared by content once per frame even if their epochs agree, which
    // catches writes the observer didn't report. Larger ones rest on the epochs alone.
    if (hashed <= kSampleLimit && state.sampled_frame != verify_frame) {
      if (sample_of() != state.sample_hash) {
        fresh = false;
      } else {
        // Set on a match only, so changed bytes can't be taken as checked for the rest of the
        // frame.
        state.sampled_frame = verify_frame;
      }
    }
    fresh = fresh && state.texture_epoch_known && state.palette_epoch_known && state.texture_epoch == texture_epoch &&
            state.palette_epoch == palette_epoch;
    if (fresh) {
      TextureHandle texture = state.texture;
      // The handle is null after an address gave up its old texture and began to wait for a
      // replacement. The old cache entry is gone as well, so such a request goes on to the full
      // hash.
      if (texture == nullptr) {
        if (const auto c = g_textureCache.find(state.texture_key); c != g_textureCache.end()) texture = c->second;
      }
      if (texture != nullptr) {
        // Logs a stale texture but still returns it. Palette textures are left out because their
        // content_hash also covers the palette and wouldn't equal a hash of the texels.
        if (settings().tex_verify && !palette_format_used &&
            hash_bytes(data, hashed) != state.texture_key.content_hash) {
          std::fprintf(stderr, "[tex-stale] addr=%08X fmt=%u %ux%u size=%u epoch=%llu\n", address, format, width,
                       height, size, static_cast<unsigned long long>(texture_epoch));
        }
        ++g_textureCacheStats.hits;
        ++g_textureCacheStats.generation_hits;
        return texture;
      }
    }
  }

  ++g_textureCacheStats.hashes;
  std::uint64_t content = hash_bytes(data, hashed);
  if (palette_given) {
    ++g_textureCacheStats.palette_hashes;
    // Seeding with the texel hash chains the two, so a new palette over the same texels gives a
    // new key.
    content = XXH3_64bits_withSeed(palette_data, palette_bytes, content);
  }
  std::uint64_t sample_hash = 0;
  std::uint64_t sampled_frame = kNeverSampled;
  if (hashed <= kSampleLimit) {
    sample_hash = sample_of();
    sampled_frame = verify_frame;
  }
  TextureKey key = request;
  key.content_hash = content;
  // Saves the epochs read before hashing together with the key. The lambda captures by reference,
  // so it stores the values as they are at the call.
  const auto store_state = [&](const TextureHandle& texture) {
    g_textureAddrKey[address] = {key,           texture_epoch, palette_epoch, texture_known,
                                 palette_known, sample_hash,   sampled_frame, texture};
  };
  // Reached when the epoch moved or was unknown but the bytes are the same: the cost is a hash,
  // not an upload.
  if (const auto hit = g_textureCache.find(key); hit != g_textureCache.end()) {
    ++g_textureCacheStats.hits;
    TextureHandle texture = hit->second;
    store_state(texture);
    return texture;
  }
  const auto old = g_textureAddrKey.find(address);
  const bool prior = old != g_textureAddrKey.end();
  TextureKey old_key{};
  if (prior) {
    old_key = old->second.texture_key;
    // An address keeps one content in the cache, so memory that is rewritten over and over doesn't
    // pile up textures. If it alternates between A and B, each switch resolves anew.
    g_textureCache.erase(old_key);
    // The state entry stays with its old key, but clearing the handle lets go of the old texture
    // even if the pending path returns without storing new state.
    old->second.texture = nullptr;
  }

  // Decodes (or, failing that, takes the guest bytes as they are) and uploads.
  const auto upload = [&]() -> TextureHandle {
    // Stays empty if decoding fails or a color-index texture comes without its palette; the raw
    // guest bytes are then uploaded under their guest format.
    orlith::ByteBuffer rgba;
    if (!palette_format_used) {
      rgba = gx::decode_texture(format, width, height, static_cast<const std::uint8_t*>(data), hashed);
    } else if (palette_given) {
      rgba = gx::decode_ci(format, width, height, static_cast<const std::uint8_t*>(data), hashed, palette_format,
                           palette_entries, static_cast<const std::uint8_t*>(palette_data), palette_data_size);
    }
    // The p fields describe the texture this one displaces and are zero when prior is 0.
    if (settings().tex_upload_log) {
      std::fprintf(stderr,
                   "[tex-upload] addr=%08X fmt=%u %ux%u size=%u efb=%d prior=%d tlut=%08X hash=%016llX pfmt=%u p%ux%u "
                   "psize=%u\n",
                   address, format, width, height, size, g_efbCopyTextures.contains(address) ? 1 : 0, prior ? 1 : 0,
                   palette_address, static_cast<unsigned long long>(content), old_key.format, old_key.width,
                   old_key.height, old_key.size);
    }
    dump_texture(address, width, height, rgba);
    TextureHandle texture;
    if (!rgba.empty()) {
      texture =
          new_static_texture_2d(width, height, 1, kRgba8Upload, {rgba.data(), rgba.size()}, false, "GXCore Texture");
      ++g_textureCacheStats.uploads;
      if (palette_format_used) ++g_textureCacheStats.palette_uploads;
    } else {
      texture = new_static_texture_2d(width, height, 1, format, {static_cast<const std::uint8_t*>(data), hashed}, false,
                                      "GXCore Texture");
      ++g_textureCacheStats.uploads;
      ++g_textureCacheStats.raw_uploads;
    }
    return texture;
  };

  // Runs after the content cache, so replacements are looked up for content that isn't cached yet
  // and not on each request.
  if (texture_replacement::has_source_replacements()) {
    ++g_lookupCount;
    bool pending = false;
    const std::uint32_t lookup_palette =
        palette_data != nullptr
            ? static_cast<std::uint32_t>(std::min<std::uint64_t>(palette_data_size, 2ull * palette_entries))
            : 0;
    const std::optional<TextureHandle> replacement = texture_replacement::find_replacement_for_guest(
        width, height, format, {static_cast<const std::uint8_t*>(data), hashed},
        {static_cast<const std::uint8_t*>(palette_data), lookup_palette}, &pending);
    if (replacement.has_value() && *replacement != nullptr) {
      g_textureAwaitingReplacement.erase(key);
      ++g_textureCacheStats.uploads;
      ++g_replacementCount;
      // Logs replacements 1, 2 and 3, then 200, 400 and so on.
      if (g_replacementCount <= 3 || g_replacementCount % 200 == 0) {
        std::fprintf(stderr, "[mods] texture replaced #%llu addr=%08X fmt=%u %ux%u -> %ux%u\n",
                     static_cast<unsigned long long>(g_replacementCount), address, format, width, height,
                     (*replacement)->size.width, (*replacement)->size.height);
      }
      g_textureCache.try_emplace(key, *replacement);
      store_state(*replacement);
      return *replacement;
    }
    if (pending) {
      // A stand-in while the replacement decodes; the address keeps no state until the real one is taken.
      if (const auto it = g_textureAwaitingReplacement.find(key); it != g_textureAwaitingReplacement.end()) {
        return it->second;
      }
      TextureHandle stand_in = upload();
      g_textureAwaitingReplacement.insert_or_assign(key, stand_in);
      return stand_in;
    }
    if (settings().texrep_log_misses) {
      std::fprintf(stderr, "[mods] texture miss #%llu addr=%08X fmt=%u %ux%u size=%u tlut=%u\n",
                   static_cast<unsigned long long>(g_lookupCount), address, format, width, height, hashed,
                   palette_entries);
    }
    g_textureAwaitingReplacement.erase(key);
  }
  TextureHandle texture = upload();
  g_textureCache.try_emplace(key, texture);
  store_state(texture);
  return texture;
}

TextureHandle resolve_texture_handle(const gx::PlanTexture& t) {
  return resolve_texture_handle(t.guest_address, t.byte_size, t.format, t.width, t.height, t.host_texels,
                                t.host_texels_size, t.has_palette != 0, t.palette_address, t.palette_format,
                                t.palette_entries, t.host_palette, t.host_palette_size);
}

// With null, epochs stay unknown, and requests that get as far as the address state are hashed in
// full.
void set_texture_dirty_epoch_observer(EpochObserver observer) { g_textureDirtyEpochObserver = observer; }
// Null makes copy_epoch_observer fall back to the texture-dirty observer.
void set_efb_copy_epoch_observer(EpochObserver observer) { g_efbCopyEpochObserver = observer; }
void set_owned_texture_lookup(OwnedTextureLookup lookup) { g_ownedTextureLookup = lookup; }
// Points at the live counters, so the values read through it go on changing and drop to zero on a
// reset.
const TextureCacheStats* texture_cache_stats() { return &g_textureCacheStats; }
std::uint64_t texture_upload_count() { return g_textureCacheStats.uploads; }

// Drops the cached handles, EFB bindings and statistics together, so no map refers to a state
// another has lost. The observers, the owned lookup, the frame counter and the dump count stay.
void reset_texture_cache() {
  g_verifiedCopyMisses = 0;
  g_verifiedCopyHits = 0;
  g_textureCache.clear();
  g_textureAwaitingReplacement.clear();
  g_textureAddrKey.clear();
  g_efbCopyCache.clear();
  g_efbCopyTextures.clear();
  g_textureCacheStats = {};
}

// Call once per presented frame. Without the increment, a small texture whose sample matched would
// not be compared again while its epochs stay the same.
void note_frame_presented() {
  g_textureVerifyFrame.fetch_add(1, std::memory_order_relaxed);
  frame_interp::end_game_frame();
}

}  // namespace orlith::gfx::gxcore
