/*
 * Turns the frame drawn so far into a texture. copy_tex takes the source rectangle from the GX
 * state, narrows it through copy_source, maps it to the render target and records a resolve into a
 * texture found by its key or created. The result is also filed by address alone, which
 * evict_copy_texture and clear_copy_texture_cache must keep in step with the keyed map and the
 * palettes derived from the copies. The crop setting is one atomic word, so it can change while
 * copies are being recorded.
 */
#include "renderer/orlith/gx/efb_copy.hpp"

#include <atomic>
#include <bit>
#include <cmath>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/gx/texture_cache.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace orlith::gx {
namespace {

// 0 off; else the copy width in bits 48-63, its height in bits 32-47 and the f32 scale below.
std::atomic<u64> g_copyCrop{0};

// With no converter check registered, every format counts as needing no conversion.
bool needs_conversion(u32 format) {
  const auto check = gfx::neighbours().copy_needs_conversion;
  return check != nullptr && check(format);
}

}  // namespace

// Scales x and width about the middle of the logical framebuffer and leaves y and height alone.
// With a logical width of 640 and scale 0.75, x 0 and width 640 become x 80 and width 480. Copies
// of another destination size pass through unchanged.
gfx::ClipRect copy_source(const gfx::ClipRect& rect, u32 dst_width, u32 dst_height) {
  const u64 crop = g_copyCrop.load(std::memory_order_relaxed);
  if (crop == 0 || dst_width != (crop >> 48) || dst_height != ((crop >> 32) & 0xFFFF)) return rect;
  const f32 scale = std::bit_cast<f32>(static_cast<u32>(crop));
  const f32 middle = static_cast<f32>(logical_fb_width()) / 2;
  gfx::ClipRect out = rect;
  out.x = static_cast<s32>(std::lroundf((static_cast<f32>(rect.x) - middle) * scale + middle));
  out.width = std::max(1, static_cast<s32>(std::lroundf(static_cast<f32>(rect.width) * scale)));
  return out;
}

void copy_tex(const u8* destination, bool clear) {
  GXState& s = g_gxState;
  const EfbCopyState& copy = s.efbCopy;
  const gfx::ClipRect source{static_cast<s32>(copy.srcLeft), static_cast<s32>(copy.srcTop),
                             static_cast<s32>(copy.srcWidth), static_cast<s32>(copy.srcHeight)};
  // The crop works in logical coordinates, so it has to come before the mapping to target pixels.
  const gfx::ClipRect rect = map_logical_scissor(copy_source(source, copy.dstWidth, copy.dstHeight));

  u32 width = copy.dstWidth;
  u32 height = copy.dstHeight;
  const u32 logical_w = logical_fb_width();
  const u32 logical_h = logical_fb_height();
  const RenderTargetSize target = frame_sink().render_target_size();
  // Scales the copy with the render target: on a 1280 wide target for a logical 640, a 320 wide
  // copy becomes 640 wide. A zero size on either side keeps the unscaled size and avoids a
  // division by zero.
  if (logical_w != 0 && logical_h != 0 && target.width != 0 && target.height != 0) {
    width = static_cast<u32>(std::max(
        1L, std::lroundf(static_cast<f32>(target.width) / static_cast<f32>(logical_w) * static_cast<f32>(width))));
    height = static_cast<u32>(std::max(
        1L, std::lroundf(static_cast<f32>(target.height) / static_cast<f32>(logical_h) * static_cast<f32>(height))));
  }

  const GXState::CopyTextureKey key{destination, width, height, copy.texFormat};
  auto [it, inserted] = s.copyTextures.try_emplace(key);
  GXState::CopyTextureRef& entry = it->second;
  if (inserted) {
    if (needs_conversion(copy.texFormat)) {
      entry.texture = gfx::new_conv_texture(width, height, copy.texFormat, "Copy Conv Texture");
    } else {
      const bool opaque = copy.texFormat == GX_TF_RGB565 || s.pixelFormat == 0 || s.pixelFormat == 2;
      entry.texture = gfx::new_render_texture(width, height, opaque ? GX_TF_RGB565 : GX_TF_RGBA8, "Resolved Texture");
    }
  }

  // Overwrites alpha with the constant before the resolve is recorded, so the copy picks it up;
  // 0xFFFFFFFF means no constant is set.
  if (s.alphaUpdate && s.dstAlpha != 0xFFFFFFFF) {
    gfx::clear::PipelineConfig config;
    config.sampleCount = gfx::get_sample_count();
    config.colorWrite = false;
    config.alphaWrite = true;
    config.depthWrite = false;
    gfx::clear::DrawData draw;
    draw.pipelineHandle = gfx::pipeline_ref(config);
    draw.clearColor = {0, 0, 0, static_cast<f64>(s.dstAlpha) / 255.0};
    gfx::push_draw_command(draw);
  }
  const std::array<f32, 4> clear_color = s.clearColor;
  // Clears just the channels whose updates are enabled. Depth is reversed: a 24-bit clear depth of
  // 16777215 becomes 0.0 and 0 becomes 1.0.
  gfx::resolve_pass(entry.texture, rect, clear && s.colorUpdate, clear && s.alphaUpdate, clear && s.depthUpdate,
                    clear_color, 1.0f - static_cast<f32>(s.clearDepth) / 16777215.0f, copy.texFormat);
  ++entry.count;
  // Stored after the count goes up, since this is a separate copy of the entry.
  s.copyTexturesByPointer[destination] = entry;
}

void evict_copy_texture(const u8* destination) {
  GXState& s = g_gxState;
  // These pointers serve as identities and are not dereferenced, because the erasures may release
  // the textures.
  absl::flat_hash_set<const gfx::TextureRef*> dropped;
  if (const auto it = s.copyTexturesByPointer.find(destination); it != s.copyTexturesByPointer.end()) {
    dropped.insert(it->second.texture.get());
    s.copyTexturesByPointer.erase(it);
  }
  for (auto it = s.copyTextures.begin(); it != s.copyTextures.end();) {
    if (it->first.destination == destination) {
      dropped.insert(it->second.texture.get());
      // The iterator moves on before the erase invalidates the old position.
      s.copyTextures.erase(it++);
    } else {
      ++it;
    }
  }
  if (dropped.empty()) return;
  for (auto& [id, tlut] : s_tlutObjectCaches) {
    absl::erase_if(tlut.dynamicPalettes, [&](const auto& palette) { return dropped.contains(palette.first.source); });
  }
}

void clear_copy_texture_cache() {
  g_gxState.copyTexturesByPointer.clear();
  g_gxState.copyTextures.clear();
  for (auto& [id, tlut] : s_tlutObjectCaches) tlut.dynamicPalettes.clear();
}

}  // namespace orlith::gx

// Packs the crop into one word, so a reader cannot pair the width of one call with the scale of
// another: 640, 480 and 0.75 give 0x028001E03F400000. Arguments out of range, a scale of 1 or
// more, or NaN turn the crop off.
void orlith_set_copy_crop(u32 width, u32 height, f32 scale) {
  const bool valid = width > 0 && width < 0x10000 && height >= 1 && height <= 0xFFFF && scale > 0 && scale < 1;
  const u64 word = valid ? u64{width} << 48 | u64{height} << 32 | std::bit_cast<u32>(scale) : 0;
  orlith::gx::g_copyCrop.store(word, std::memory_order_relaxed);
}
