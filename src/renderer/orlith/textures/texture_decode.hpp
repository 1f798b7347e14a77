// Decoders for the native draw path: one level of GX texels, read straight from guest memory of which
// only `readable` bytes may be touched, into RGBA8. Every failure is an empty result. The levels come
// back in buffers that are not cleared first: every texel of a result is written.
#pragma once

#include <vector>

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"

namespace gxnative::gxcore {

bool is_ci_format(u32 format);
orlith::ByteBuffer decode_texture(u32 format, u32 width, u32 height, const u8* data, u64 readable);
std::vector<u8> decode_tlut(u32 tlut_format, u32 count, const u8* data, u64 readable);
orlith::ByteBuffer decode_ci(u32 format, u32 width, u32 height, const u8* data, u64 readable, u32 tlut_format,
                             u32 count, const u8* palette, u64 palette_readable);

}  // namespace gxnative::gxcore
