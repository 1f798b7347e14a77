// Byte size of a texture in GX tile layout, counted in whole tiles, over `max_lod` levels when mipmapped.
#pragma once

#include "base/types.hpp"

namespace orlith::gx {

u32 tex_buffer_size(u32 width, u32 height, u32 format, bool mipmap, u32 max_lod);

}  // namespace orlith::gx

u32 GXGetTexBufferSize(u16 width, u16 height, u32 format, u8 mipmap, u8 max_lod);
