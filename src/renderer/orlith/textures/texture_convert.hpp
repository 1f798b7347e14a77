// Conversion of GX texel data, all mip levels, into the bytes uploaded to a GPU texture: RGBA8 for the
// direct-colour and compressed formats, 16-bit indexes for the palette formats, nothing for the host
// formats the device samples as they are; and the palette conversions.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <span>

#include "base/types.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx {

// A length of all ones means the caller does not know how many bytes are readable.
inline constexpr u32 kUnknownLength = 0xFFFFFFFF;

struct TextureCaps {
  bool componentSwizzle = false;
  bool bcTextures = false;
};

// The texel formats `convert_texture` takes: the GX formats the hardware defines and the host formats.
// Guest registers can name the others (7, 11 to 13, 15).
bool is_convertible_format(u32 format);

// An empty `data` means the caller uploads its input unchanged. Texels that no input covers stay zero;
// nothing past `input` is read.
ConvertedTexture convert_texture(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> input,
                                 const TextureCaps& caps);

// True when the RGBA8 chain's levels are not plain reductions of level 0.
bool arb_mip_check(u32 width, u32 height, u32 mips, std::span<const u8> chain);

u32 tlut_texture_format(u32 tlut_format);
ConvertedTexture convert_tlut(u32 entry_format, u32 count, std::span<const u8> entries);
ConvertedTexture convert_texture_palette(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> indexes,
                                         u32 tlut_format, u16 entry_count, std::span<const u8> palette);

// The record of a conversion with nothing to expand.
ConvertedTexture empty_converted_texture();

// Texels of a whole chain of levels.
u64 chain_texels(u32 width, u32 height, u32 mips);

}  // namespace orlith::gfx
