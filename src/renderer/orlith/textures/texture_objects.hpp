// GPU textures made for GX data: sampled, static (with their first upload), render targets and conversion
// targets, and the rewrite of a texture's contents.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <string_view>

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/textures/texture_format.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx {

// The GPU format a texture made for a GX format id gets on this device.
wgpu::TextureFormat gpu_format_for(u32 gx_format);
// Levels a texture of this size can hold: a larger request (up to 16 from a guest's maximum LOD) is cut to
// the full chain.
u32 clamp_mip_count(u32 width, u32 height, u32 mips);
// The longest side a 2D texture may have on this device; 0 without a device.
u32 max_texture_side();

TextureHandle new_dynamic_texture_2d(u32 width, u32 height, u32 mips, u32 gx_format, const char* label);
// `data.size` of kUnknownLength means the length is not known; otherwise levels past it upload zeros.
TextureHandle new_static_texture_2d(u32 width, u32 height, u32 mips, u32 gx_format, ArrayRef<u8> data, bool tlut,
                                    const char* label);
TextureHandle new_render_texture(u32 width, u32 height, u32 gx_format, const char* label);
TextureHandle new_conv_texture(u32 width, u32 height, u32 gx_format, const char* label);
void write_texture(TextureRef& texture, ArrayRef<u8> data);
// A sampled texture holding converted data as it stands (its GPU format, size and levels).
TextureHandle new_converted_texture(const ConvertedTexture& data, const char* label);

// One level of an upload: where its bytes lie in the source and the copy that takes them.
struct LevelUpload {
  u64 offset;
  u32 bytesPerRow;
  u32 rows;
  u32 width;
  u32 height;
};
// Levels of `mips` levels of a texture in `format`, tightly packed back to back; returns the bytes used.
u64 plan_level_uploads(wgpu::TextureFormat format, u32 width, u32 height, u32 mips, LevelUpload* out);

}  // namespace orlith::gfx
