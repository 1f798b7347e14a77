/*
 * Resolves regions of the render target into GPU textures and files each under its guest
 * destination address in g_efbCopyTextures. The other functions find a copy through that map, so
 * copy_efb_to_texture has to run for an address before its contents can be read back or its memory
 * published. g_efbCopyCache is separate: it lets a repeated copy of the same shape reuse its
 * texture. Captured copies skip that reuse and are handed to the caller as an OwnedTexture, which
 * can be encoded to bytes later.
 */
#include <xxhash.h>

#include <cmath>
#include <stdexcept>

#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/native/texture_maps.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/efb_copy.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

constexpr std::uint32_t kFormatRgb565 = 4;
constexpr std::uint32_t kFormatRgba8 = 6;

// While set, copy_efb_to_texture neither looks in the texture cache nor asks for an epoch, so a
// capture gets a new texture and does not draw over an earlier one.
bool g_capturingOwnedTexture = false;

// With no callback installed, no format counts as needing conversion.
bool copy_needs_conversion(std::uint32_t format) {
  const auto needs = neighbours().copy_needs_conversion;
  return needs != nullptr && needs(format);
}

// Scales a size by target / logical, rounded to nearest and at least 1. For target 1280 and
// logical 640, 100 becomes 200; for target 320 and logical 1280, 1 gives 0.25, rounds to 0 and is
// raised to 1. The caller must rule out a logical size of zero.
std::uint32_t scaled(std::uint32_t target, std::uint32_t logical, std::uint32_t size) {
  const long rounded =
      std::lroundf(static_cast<float>(target) / static_cast<float>(logical) * static_cast<float>(size));
  return rounded < 1 ? 1u : static_cast<std::uint32_t>(rounded);
}

}  // namespace

void copy_efb_to_texture(const gx::EfbCopyCommand& c) {
  // The clear values are stored before the format test, so a display copy still updates them
  // although it then returns without a texture.
  orlith::gx::GXState& state = orlith::gx::g_gxState;
  state.clearColor = {c.clear_color[0] / 255.0f, c.clear_color[1] / 255.0f, c.clear_color[2] / 255.0f,
                      c.clear_color[3] / 255.0f};
  state.clearDepth = c.clear_depth;
  if (c.format == gx::kDisplayCopyFormat) return;

  const ClipRect source{static_cast<std::int32_t>(c.source_x), static_cast<std::int32_t>(c.source_y),
                        static_cast<std::int32_t>(c.source_width), static_cast<std::int32_t>(c.source_height)};
  const ClipRect mapped = orlith::gx::map_logical_scissor(orlith::gx::copy_source(source, c.dest_width, c.dest_height));
  std::uint32_t width = c.dest_width == 0 ? 1 : c.dest_width;
  std::uint32_t height = c.dest_height == 0 ? 1 : c.dest_height;
  const std::uint32_t logical_w = orlith::gx::logical_fb_width();
  const std::uint32_t logical_h = orlith::gx::logical_fb_height();
  const auto [target_w, target_h] = get_render_target_size();
  if (settings().copy_scale && logical_w != 0 && logical_h != 0 && target_w != 0 && target_h != 0) {
    width = scaled(target_w, logical_w, width);
    height = scaled(target_h, logical_h, height);
  }
  // The address is part of the key, so copies to different destinations do not share a cached
  // texture. The last field separates copies made with and without framebuffer alpha.
  const EfbCopyKey key{c.destination, width, height, c.format, static_cast<std::uint8_t>(c.efb_has_alpha == 0)};

  TextureHandle texture;
  if (!g_capturingOwnedTexture) {
    if (const auto it = g_efbCopyCache.find(key); it != g_efbCopyCache.end() && it->second != nullptr) {
      texture = it->second;
    }
  }
  if (texture == nullptr) {
    if (copy_needs_conversion(c.format)) {
      texture = new_conv_texture(width, height, c.format, "GXCore Copy Conv");
    } else {
      const bool opaque = c.format == kFormatRgb565 || c.efb_has_alpha == 0;
      texture = new_render_texture(width, height, opaque ? kFormatRgb565 : kFormatRgba8, "GXCore Copy");
    }
    if (texture == nullptr || texture->texture == nullptr) return;
    g_efbCopyCache.insert_or_assign(key, texture);
  }

  // An epoch means something only if known is true. It stays false for captures, for copies of
  // size zero and when no observer is installed.
  std::uint64_t epoch = 0;
  bool known = false;
  if (!g_capturingOwnedTexture && c.destination_size != 0) {
    if (const EpochObserver observer = copy_epoch_observer())
      known = observer(c.destination, c.destination_size, &epoch);
  }
  // A fresh binding replaces the old one whole, including any memory hash published for the
  // previous copy. Publishing therefore has to follow the copy it describes.
  EfbCopyBinding binding;
  binding.texture = texture;
  binding.copy_size = c.destination_size;
  binding.epoch = epoch;
  binding.epoch_known = known;
  g_efbCopyTextures.insert_or_assign(c.destination, std::move(binding));

  const bool clear = c.clear != 0;
  const std::array<float, 4> color{c.clear_color[0] / 255.0f, c.clear_color[1] / 255.0f, c.clear_color[2] / 255.0f,
                                   c.clear_color[3] / 255.0f};
  // Depth is inverted and normalised from 24 bits: 0 becomes 1.0 and 16777215 becomes 0.0.
  const float depth = 1.0f - static_cast<float>(static_cast<double>(c.clear_depth) / 16777215.0);
  // Each channel group is cleared only when both the copy's clear flag and its own write flag are
  // set.
  resolve_pass(texture, mapped, clear && c.write_color != 0, clear && c.write_alpha != 0, clear && c.write_depth != 0,
               color, depth, c.format);
}

std::vector<std::uint8_t> read_efb_copy(const gx::EfbCopyCommand& c) {
  const auto it = g_efbCopyTextures.find(c.destination);
  if (it == g_efbCopyTextures.end() || it->second.texture == nullptr) return {};
  const TextureHandle texture = it->second.texture;
  // The recorded work is submitted before the readback, since the copy may still be waiting in the
  // current segment. A failure gives an empty result, as does an unknown address.
  if (!segment_frame()) return {};
  const std::vector<std::uint8_t> rgba = read_texture_rgba8(texture);
  // The texture may be larger than the native copy because of scaling, so the encoder receives
  // both sizes.
  return morvik::encode_native_copy(c.format, c.dest_width, c.dest_height, rgba, texture->size.width,
                                    texture->size.height);
}

OwnedTexture capture_owned_efb_copy(const gx::EfbCopyCommand& c, bool submit) {
  // The destructor drops the flag on the throwing paths too; otherwise later ordinary copies would
  // go on bypassing the cache.
  struct CaptureFlag {
    CaptureFlag() { g_capturingOwnedTexture = true; }
    ~CaptureFlag() { g_capturingOwnedTexture = false; }
  } flag;
  copy_efb_to_texture(c);
  const auto it = g_efbCopyTextures.find(c.destination);
  if (it == g_efbCopyTextures.end() || it->second.texture == nullptr) {
    throw std::runtime_error("GPU texture producer allocation failed");
  }
  // Width and height are those of the native copy, not of the possibly scaled texture.
  OwnedTexture owned{it->second.texture, c.dest_width, c.dest_height, c.format};
  if (submit && !segment_frame()) throw std::runtime_error("GPU texture producer submission failed");
  return owned;
}

// Only the hash, size and shape of the bytes are kept, not the bytes themselves.
void publish_efb_copy_memory(std::uint32_t address, const std::uint8_t* bytes, std::uint32_t count, std::uint32_t width,
                             std::uint32_t height, std::uint32_t format) {
  const auto it = g_efbCopyTextures.find(address);
  if (it == g_efbCopyTextures.end() || bytes == nullptr || count == 0) return;
  EfbCopyBinding& b = it->second;
  b.memory_hash = XXH3_64bits(bytes, count);
  b.memory_size = count;
  b.memory_width = width;
  b.memory_height = height;
  b.memory_format = format;
}

void publish_owned_copy_memory(const OwnedTexture& owned, std::uint32_t address,
                               const std::vector<std::uint8_t>& bytes) {
  const auto it = g_efbCopyTextures.find(address);
  // If another copy has since taken this address, the textures differ and the bytes are ignored,
  // so their hash is not attached to the wrong copy.
  if (it == g_efbCopyTextures.end() || it->second.texture != owned.texture || bytes.empty()) return;
  EfbCopyBinding& b = it->second;
  b.memory_hash = XXH3_64bits(bytes.data(), bytes.size());
  b.memory_size = static_cast<std::uint32_t>(bytes.size());
  b.memory_width = owned.width;
  b.memory_height = owned.height;
  b.memory_format = owned.format;
}

// Unlike read_efb_copy this does not call segment_frame, so the copy's work should be submitted
// first, for instance by capturing with submit set.
std::vector<std::uint8_t> materialize_owned_texture(const OwnedTexture& owned) {
  if (owned.texture == nullptr) return {};
  const std::vector<std::uint8_t> rgba = read_texture_rgba8(owned.texture);
  return morvik::encode_native_copy(owned.format, owned.width, owned.height, rgba, owned.texture->size.width,
                                    owned.texture->size.height);
}

void efb_copy_memory_stats(std::uint64_t* hits, std::uint64_t* misses) {
  if (hits != nullptr) *hits = g_verifiedCopyHits;
  if (misses != nullptr) *misses = g_verifiedCopyMisses;
}

}  // namespace orlith::gfx::gxcore
