// EFB copies to textures: a copy is resolved on the GPU into a texture of its own, kept by destination
// address, size and format, and found again by address when a later draw samples that memory. Also the
// horizontal copy crop of widened views.
#pragma once

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"

namespace orlith::gx {

// Executes the copy the GX state's EFB copy parameters describe into a texture for `destination`.
void copy_tex(const u8* destination, bool clear);
gfx::ClipRect copy_source(const gfx::ClipRect& rect, u32 dst_width, u32 dst_height);
void evict_copy_texture(const u8* destination);
void clear_copy_texture_cache();

}  // namespace orlith::gx

extern "C" void orlith_set_copy_crop(u32 width, u32 height, f32 scale);
