/*
 * Adds up the whole-tile sizes of a texture's levels, with a free function forwarding to the
 * namespaced one.
 */
#include "renderer/orlith/gx/tex_buffer_size.hpp"

#include "renderer/orlith/textures/texture_formats.hpp"

namespace orlith::gx {

u32 tex_buffer_size(u32 width, u32 height, u32 format, bool mipmap, u32 max_lod) {
  if (width == 0 || height == 0) return 0;
  const auto tile = gfx::buffer_tile_of(format);
  u64 total = 0;
  // A mipmapped request with `max_lod` 0 has no levels and so gives size 0.
  const u32 levels = mipmap ? max_lod : 1;
  for (u32 level = 0; level < levels; ++level) {
    // A partial tile costs a whole one: with tiles 8 wide, a width of 10 gives (10 + 7) / 8 = 2.
    // The 64-bit sum cannot wrap near the top of u32.
    const u64 tiles_x = (u64{width} + tile.width - 1) / tile.width;
    const u64 tiles_y = (u64{height} + tile.height - 1) / tile.height;
    total += tiles_x * tiles_y * tile.bytes;
    if (width == 1 && height == 1) break;
    width = width > 1 ? width / 2 : 1;
    height = height > 1 ? height / 2 : 1;
  }
  // Only host-described textures can pass 4 GiB; they saturate rather than wrap to a small size.
  return total > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(total);
}

}  // namespace orlith::gx

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, u8 mipmap, u8 max_lod) {
  return orlith::gx::tex_buffer_size(width, height, format, mipmap != 0, max_lod);
}
