/*
 * Creates GPU textures through one helper, make_texture, and fills them through another,
 * upload_contents. The public constructors differ in the format, usage flags, level count and view
 * swizzle they pass down. An upload converts the GX texels where needed, has plan_level_uploads
 * lay the levels out back to back, then queues one copy per level. The GX format stored in the
 * record at creation decides how later writes are converted, so write_texture expects data in that
 * same format.
 */
#include "renderer/orlith/textures/texture_objects.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/textures/texture_convert.hpp"

namespace orlith::gfx {
namespace {

using wgpu::TextureFormat;

constexpr Module kLog{"orlith::gfx"};
constexpr u32 kMaxLevels = 16;

// The level test avoids an undefined shift by 32 or more, and the floor of 1 keeps the short side
// of a long texture alive: 8 x 2 at level 2 is 2 x 1.
u32 extent(u32 size, u32 level) { return std::max(level < 32 ? size >> level : 0, 1u); }
u32 round_up(u32 value, u32 multiple) { return (value + multiple - 1) / multiple * multiple; }

// Builds the texture, its view over all levels and the shared record. The record is returned even
// when creation fails, with null handles, so callers never get a null TextureHandle.
TextureHandle make_texture(u32 width, u32 height, u32 mips, u32 gx_format, TextureFormat format,
                           wgpu::TextureUsage usage, bool attachment, const char* label, bool swizzle) {
  auto ref = std::make_shared<TextureRef>();
  const std::string view_label = fmt::format("{} view", label);
  wgpu::TextureDescriptor desc;
  desc.label = label;
  desc.usage = usage;
  desc.dimension = wgpu::TextureDimension::e2D;
  desc.size = {width, height, 1};
  desc.format = format;
  desc.mipLevelCount = mips;
  desc.sampleCount = 1;
  ref->texture = webgpu::g_device.CreateTexture(&desc);
  wgpu::TextureViewDescriptor view;
  view.label = view_label.c_str();
  view.format = format;
  view.dimension = wgpu::TextureViewDimension::e2D;
  view.mipLevelCount = mips;
  view.arrayLayerCount = 1;
  view.aspect = wgpu::TextureAspect::All;
  // Declared outside the branch because the view descriptor only points to it; it must live until
  // CreateView has run.
  wgpu::TextureComponentSwizzleDescriptor components;
  if (swizzle) {
    // One-channel data is repeated into red, green, blue and alpha. Two-channel data repeats red
    // into the colour channels and takes alpha from green.
    const bool pairs = gx_format == GX_TF_RG8_PC;
    components.swizzle = {wgpu::ComponentSwizzle::R, wgpu::ComponentSwizzle::R, wgpu::ComponentSwizzle::R,
                          pairs ? wgpu::ComponentSwizzle::G : wgpu::ComponentSwizzle::R};
    view.nextInChain = &components;
  }
  if (ref->texture) ref->view = ref->texture.CreateView(&view);
  // Both members refer to the same view. The callers that ask for an attachment create a single
  // level, as a render attachment view must have exactly one.
  if (attachment) ref->attachmentView = ref->view;
  ref->size = desc.size;
  ref->format = format;
  ref->mipCount = mips;
  ref->gxFormat = gx_format;
  return ref;
}

// Converts and queues every level; levels the source does not wholly hold upload zeros in their place.
void upload_contents(TextureRef& texture, ArrayRef<u8> data, bool tlut, const char* warning_label) {
  const u32 width = texture.size.width;
  const u32 height = texture.size.height;
  const bool known = data.size != kUnknownLength;
  // With an unknown length the span is left empty and only its pointer counts; the level loop
  // below then reads through data.data instead.
  std::span<const u8> source{data.data, known ? data.size : std::size_t{0}};
  ConvertedTexture converted;
  if (texture.gxFormat != kNoGxFormat) {
    const std::span<const u8> input = known ? source : std::span<const u8>{data.data, std::size_t{0xFFFFFFFF}};
    const TextureCaps caps{webgpu::g_componentSwizzleSupported, webgpu::g_bcTexturesSupported};
    // A palette is a single row, so the texture's width is its entry count and the stored GX
    // format is the entry format.
    converted = tlut ? convert_tlut(texture.gxFormat, width, input)
                     : convert_texture(texture.gxFormat, width, height, texture.mipCount, input, caps);
    texture.hasArbitraryMips = converted.hasArbitraryMips;
    // Empty converted data means the input is already in upload form, so source keeps pointing at
    // the caller's bytes.
    if (!converted.data.empty()) source = {converted.data.data(), converted.data.size()};
  }
  std::array<LevelUpload, kMaxLevels> levels{};
  // The level array has 16 slots and plan_level_uploads writes one per level without a bound of
  // its own, so the count is capped first.
  const u32 mips = std::min(texture.mipCount, kMaxLevels);
  const u64 used = plan_level_uploads(texture.format, width, height, mips, levels.data());
  std::vector<u8> zeros;
  for (u32 level = 0; level < mips; ++level) {
    const LevelUpload& l = levels[level];
    const u64 bytes = u64{l.bytesPerRow} * l.rows;
    const u8* bytes_at = source.data() + l.offset;
    if (known || !converted.data.empty()) {
      // A level that runs past the source is sent from a zeroed buffer holding whatever bytes
      // exist. With 100 source bytes and a level of 32 at offset 72, 28 bytes are copied and the
      // last 4 stay zero; a level starting at or past the end is all zeros.
      if (l.offset + bytes > source.size()) {
        zeros.assign(static_cast<std::size_t>(bytes), 0);
        if (l.offset < source.size()) {
          std::memcpy(zeros.data(), source.data() + l.offset, static_cast<std::size_t>(source.size() - l.offset));
        }
        bytes_at = zeros.data();
      }
    } else {
      // Without a known length there is nothing to check against: the caller must make sure that
      // every planned level is readable.
      bytes_at = data.data + l.offset;
    }
    wgpu::TexelCopyTextureInfo dst;
    dst.texture = texture.texture;
    dst.mipLevel = level;
    dst.aspect = wgpu::TextureAspect::All;
    queue_texture_upload_data(bytes_at, l.bytesPerRow, l.rows, dst, {l.width, l.height, 1});
  }
  // Only a surplus is reported, measured on the converted bytes when there are any. Short input is
  // padded above without a message.
  const u64 given = converted.data.empty() ? data.size : converted.data.size();
  if (given != kUnknownLength && used < given) {
    if (warning_label != nullptr) {
      kLog.warn("new_static_texture_2d[{}]: texture used {} bytes, but given {} bytes", warning_label, used, given);
    } else {
      kLog.warn("write_texture: texture used {} bytes, but given {} bytes", used, given);
    }
  }
}

}  // namespace

// Formats the device cannot sample directly, for lack of swizzle or BC support, fall back to
// RGBA8, the layout convert_texture expands them to.
TextureFormat gpu_format_for(u32 gx_format) {
  if (gx_format >= GX_TF_C4 && gx_format <= GX_TF_C14X2) return TextureFormat::R16Sint;
  if (gx_format == GX_TF_R8_PC && webgpu::g_componentSwizzleSupported) return TextureFormat::R8Unorm;
  if (gx_format == GX_TF_RG8_PC && webgpu::g_componentSwizzleSupported) return TextureFormat::RG8Unorm;
  if (gx_format == GX_TF_BC1_PC && webgpu::g_bcTexturesSupported) return TextureFormat::BC1RGBAUnorm;
  return TextureFormat::RGBA8Unorm;
}

u32 clamp_mip_count(u32 width, u32 height, u32 mips) {
  // The bit width of the longer side is the length of its full chain: 640 x 480 gives 10 levels,
  // 640 down to 1. The 1 in the maximum keeps the upper bound of the clamp from falling below its
  // lower one when both sides are 0; a request for 0 levels becomes 1.
  const u32 full_chain = static_cast<u32>(std::bit_width(std::max({width, height, 1u})));
  return std::clamp(mips, 1u, std::min(full_chain, kMaxLevels));
}

// The caller provides room for `mips` entries in `out`. For BC1 at 10 x 10 with 2 levels, level 0
// is copied as 12 x 12 in 3 rows of 24 bytes, and level 1 as 8 x 8 in 2 rows of 16 bytes at offset
// 72; the result is 104.
u64 plan_level_uploads(TextureFormat format, u32 width, u32 height, u32 mips, LevelUpload* out) {
  const TextureFormatInfo info = format_info(format);
  u64 offset = 0;
  for (u32 level = 0; level < mips; ++level) {
    // Copies into block-compressed textures must cover whole blocks, so the copy extent can exceed
    // the level's own size.
    const u32 w = round_up(extent(width, level), info.blockWidth);
    const u32 h = round_up(extent(height, level), info.blockHeight);
    const u32 bytes_per_row = w / info.blockWidth * info.blockSize;
    const u32 rows = h / info.blockHeight;
    out[level] = {offset, bytes_per_row, rows, w, h};
    offset += u64{bytes_per_row} * rows;
  }
  return offset;
}

u32 max_texture_side() {
  wgpu::Limits limits;
  if (!webgpu::g_device || !webgpu::g_device.GetLimits(&limits)) return 0;
  return limits.maxTextureDimension2D;
}

TextureHandle new_dynamic_texture_2d(u32 width, u32 height, u32 mips, u32 gx_format, const char* label) {
  const TextureFormat format = gpu_format_for(gx_format);
  // gpu_format_for picks these two formats only when the device supports component swizzle, so the
  // swizzle descriptor is not chained on a device without it.
  const bool swizzle = format == TextureFormat::R8Unorm || format == TextureFormat::RG8Unorm;
  return make_texture(width, height, clamp_mip_count(width, height, mips), gx_format, format,
                      wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding, false, label, swizzle);
}

TextureHandle new_static_texture_2d(u32 width, u32 height, u32 mips, u32 gx_format, ArrayRef<u8> data, bool tlut,
                                    const char* label) {
  TextureHandle texture = new_dynamic_texture_2d(width, height, mips, gx_format, label);
  upload_contents(*texture, data, tlut, label);
  return texture;
}

// Takes the surface's format whatever gx_format says; the GX id is only recorded.
TextureHandle new_render_texture(u32 width, u32 height, u32 gx_format, const char* label) {
  return make_texture(width, height, 1, gx_format, webgpu::g_graphicsConfig.surfaceConfiguration.format,
                      wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding |
                          wgpu::TextureUsage::RenderAttachment,
                      true, label, false);
}

// Filled by rendering alone: without CopyDst usage it cannot be the target of write_texture.
TextureHandle new_conv_texture(u32 width, u32 height, u32 gx_format, const char* label) {
  return make_texture(
      width, height, 1, gx_format, gpu_format_for(gx_format),
      wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::RenderAttachment, true,
      label, false);
}

void write_texture(TextureRef& texture, ArrayRef<u8> data) { upload_contents(texture, data, false, nullptr); }

TextureHandle new_converted_texture(const ConvertedTexture& data, const char* label) {
  const u32 mips = clamp_mip_count(data.width, data.height, data.mips);
  TextureHandle texture =
      make_texture(data.width, data.height, mips, kNoGxFormat, data.format,
                   wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding, false, label, false);
  // Set here because upload_contents leaves the flag alone for kNoGxFormat, which also makes it
  // skip conversion.
  texture->hasArbitraryMips = data.hasArbitraryMips;
  upload_contents(*texture, {data.data.data(), data.data.size()}, false, label);
  return texture;
}

}  // namespace orlith::gfx
