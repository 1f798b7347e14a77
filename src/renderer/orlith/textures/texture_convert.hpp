// Conversion of GX texel data, all mip levels, into the bytes uploaded to a GPU texture: RGBA8 for the
// direct-colour and compressed formats, 16-bit indexes for the palette formats, nothing for the host
// formats the device samples as they are; and the palette conversions.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <span>
#include <vector>

#include "base/types.hpp"

namespace orlith::gfx {

// A length of all ones means the caller does not know how many bytes are readable.
inline constexpr u32 kUnknownLength = 0xFFFFFFFF;

struct ConvertedTexture {
  wgpu::TextureFormat format = wgpu::TextureFormat::Undefined;
  u32 width = 0;
  u32 height = 0;
  u32 mips = 1;
  std::vector<u8> data;  // empty: upload the input unchanged
  bool hasArbitraryMips = false;
};

struct TextureCaps {
  bool componentSwizzle = false;
  bool bcTextures = false;
};

// Texels that no input covers stay zero; nothing past `input` is read.
ConvertedTexture convert_texture(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> input,
                                 const TextureCaps& caps);

// True when the RGBA8 chain's levels are not plain reductions of level 0.
bool arb_mip_check(u32 width, u32 height, u32 mips, std::span<const u8> chain);

u32 tlut_texture_format(u32 tlut_format);
ConvertedTexture convert_tlut(u32 entry_format, u32 count, std::span<const u8> entries);
ConvertedTexture convert_texture_palette(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> indexes,
                                         u32 tlut_format, u16 entry_count, std::span<const u8> palette);

// Bytes of the whole converted chain for a texel size.
u64 chain_texels(u32 width, u32 height, u32 mips);

}  // namespace orlith::gfx
