/*
 * Turns a texture's mip chain, largest level first, into bytes for a GPU format, and palettes into
 * a one-row RGBA8 image. convert_texture picks the format: where the input layout already matches
 * one the device can use, it returns that format with `data` empty, otherwise it decodes level by
 * level into one packed buffer. Palette formats come out of it as 16-bit indexes, which
 * convert_texture_palette joins with the colours from convert_tlut. Input that runs short is no
 * error: what it doesn't cover stays zero.
 */
#include "renderer/orlith/textures/texture_convert.hpp"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/enum_format.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/textures/mip_reduction.hpp"
#include "renderer/orlith/textures/texel_decode.hpp"
#include "renderer/orlith/textures/texture_formats.hpp"

namespace orlith::gfx {
namespace {

constexpr Module kLog{"orlith::gfx"};
// Compared with a mean RMS byte difference divided by 2.56, so 15 stands for about 38.4 steps out
// of 256.
constexpr f32 kArbitraryMipThreshold = 15.0f;

// Meant for an empty buffer: it grows the buffer by `bytes` but clears from the start, so earlier
// contents would be overwritten.
void zero_fill(orlith::ByteBuffer& buffer, u64 bytes) {
  buffer.extend(static_cast<std::size_t>(bytes));
  if (bytes != 0) std::memset(buffer.data(), 0, static_cast<std::size_t>(bytes));
}

std::span<u8> whole(orlith::ByteBuffer& buffer) { return {buffer.data(), buffer.size()}; }

// BC1 goes level by level, because each level is padded to whole blocks in the input but not in
// the output. The R8 and RG8 chains have no padding, so all their levels decode as one run.
void convert_linear(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> in, std::span<u8> out) {
  if (format == GX_TF_BC1_PC) {
    u64 read = 0;
    u64 written = 0;
    for (u32 level = 0; level < mips; ++level) {
      const u32 w = level_extent(width, level);
      const u32 h = level_extent(height, level);
      // `consumed` counts a level's full size even when bytes are missing, so `read` can pass the
      // end of the input, where subspan would be undefined.
      const auto rest = read < in.size() ? in.subspan(static_cast<std::size_t>(read)) : std::span<const u8>{};
      read += decode_bc1_level(w, h, rest, out.subspan(static_cast<std::size_t>(written))).consumed;
      written += u64{w} * h * 4;
    }
    return;
  }
  decode_grey_run(format == GX_TF_R8_PC ? 1 : 2, in, out);
}

// The input bytes that a whole chain of `mips` levels reads.
u64 input_chain_bytes(u32 format, u32 width, u32 height, u32 mips) {
  u64 total = 0;
  for (u32 level = 0; level < mips; ++level) {
    const u32 w = level_extent(width, level);
    const u32 h = level_extent(height, level);
    if (format == GX_TF_R8_PC || format == GX_TF_RG8_PC) {
      total += u64{w} * h * (format == GX_TF_R8_PC ? 1 : 2);
    } else if (format == GX_TF_BC1_PC) {
      // Partial blocks count whole: a 5 x 3 level takes 2 x 1 blocks, 16 bytes.
      total += u64{(w + 3) / 4} * ((h + 3) / 4) * 8;
    } else {
      total += tiled_level_bytes(format, w, h);
    }
  }
  return total;
}

}  // namespace

// Accepts the same formats that convert_texture handles without a fatal log.
bool is_convertible_format(u32 format) {
  return is_tiled_format(format) || format == GX_TF_R8_PC || format == GX_TF_RG8_PC || format == GX_TF_BC1_PC ||
         format == GX_TF_RGBA8_PC;
}

ConvertedTexture empty_converted_texture() {
  ConvertedTexture result;
  result.mips = 1;
  return result;
}

// A count of 0 mips is taken as 1, so convert_texture then still returns a zeroed base level.
u64 chain_texels(u32 width, u32 height, u32 mips) {
  u64 total = 0;
  for (u32 level = 0; level < std::max(mips, 1u); ++level) {
    total += u64{level_extent(width, level)} * level_extent(height, level);
  }
  return total;
}

// Tells whether the smaller levels of an RGBA8 chain differ from plain reductions of the base
// level. The per-level differences are averaged over the levels below the base: with two levels,
// an RMS difference of 40 gives 15.6 and passes the threshold, while 38 gives 14.8 and doesn't. A
// chain shorter than its levels need answers false.
bool arb_mip_check(u32 width, u32 height, u32 mips, std::span<const u8> chain) {
  if (mips < 2) return false;
  // Every level takes part, however long the chain.
  const u32 levels = mips;
  if (chain.size() < chain_texels(width, height, levels) * 4) return false;
  // Each level is compared with the reduction of the reduction before it, not of the chain's own level.
  const u64 largest = u64{level_extent(width, 1)} * level_extent(height, 1) * 4;
  // Level 1 is the largest reduction, so both buffers fit every later one. Two are needed because
  // each reduction reads the one before it while writing its own.
  auto reduced = std::make_unique_for_overwrite<u8[]>(largest);
  auto next = std::make_unique_for_overwrite<u8[]>(largest);
  const u8* previous = chain.data();
  f32 total = 0;
  u64 offset = u64{width} * height * 4;
  u32 w = width;
  u32 h = height;
  for (u32 level = 1; level < levels; ++level) {
    const u32 lw = level_extent(width, level);
    const u32 lh = level_extent(height, level);
    reduce_level(previous, w, h, lw, lh, next.get());
    std::swap(reduced, next);
    previous = reduced.get();
    const u64 bytes = u64{lw} * lh * 4;
    const f64 squares = static_cast<f64>(squared_difference(reduced.get(), chain.data() + offset, bytes));
    total += static_cast<f32>(std::sqrt(squares / static_cast<f64>(bytes)) / 2.56);
    offset += bytes;
    w = lw;
    h = lh;
  }
  return total / static_cast<f32>(levels - 1) > kArbitraryMipThreshold;
}

// The early returns leave `data` empty and skip the mip check. R8 and RG8 pass through only with
// component swizzling, since their channels must be spread to give grey and alpha; without it they
// are decoded to RGBA8.
ConvertedTexture convert_texture(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> input,
                                 const TextureCaps& caps) {
  ConvertedTexture result = empty_converted_texture();
  result.width = width;
  result.height = height;
  result.mips = mips;
  if (format == GX_TF_RGBA8_PC) {
    result.format = wgpu::TextureFormat::RGBA8Unorm;
    return result;
  }
  if (caps.componentSwizzle && (format == GX_TF_R8_PC || format == GX_TF_RG8_PC)) {
    result.format = format == GX_TF_R8_PC ? wgpu::TextureFormat::R8Unorm : wgpu::TextureFormat::RG8Unorm;
    return result;
  }
  if (caps.bcTextures && format == GX_TF_BC1_PC) {
    result.format = wgpu::TextureFormat::BC1RGBAUnorm;
    return result;
  }
  const bool linear = format == GX_TF_R8_PC || format == GX_TF_RG8_PC || format == GX_TF_BC1_PC;
  if (!linear && !is_tiled_format(format)) kLog.fatal("convert_texture: unknown texture format {}", format);
  const TexelOutput output = linear ? TexelOutput::Rgba8 : tiled_output(format);
  const u32 bpp = output_bytes_per_texel(output);
  result.format = output == TexelOutput::Rgba8 ? wgpu::TextureFormat::RGBA8Unorm : wgpu::TextureFormat::R16Sint;
  // Output levels are packed without block padding.
  const u64 out_bytes = chain_texels(width, height, mips) * bpp;
  // Zeros matter only where the input runs short (or no level is decoded); a complete chain writes
  // every texel.
  if (mips > 0 && input.size() >= input_chain_bytes(format, width, height, mips)) {
    result.data.extend(static_cast<std::size_t>(out_bytes));
  } else {
    zero_fill(result.data, out_bytes);
  }
  if (linear) {
    convert_linear(format, width, height, mips, input, whole(result.data));
    return result;
  }
  u64 read = 0;
  u64 written = 0;
  for (u32 level = 0; level < mips; ++level) {
    const u32 w = level_extent(width, level);
    const u32 h = level_extent(height, level);
    const auto rest = read < input.size() ? input.subspan(static_cast<std::size_t>(read)) : std::span<const u8>{};
    read +=
        decode_tiled_level(format, w, h, rest, whole(result.data).subspan(static_cast<std::size_t>(written))).consumed;
    // The two offsets advance differently: a 5 x 3 level of C8 reads one whole 32-byte block but
    // writes 30 bytes of indexes.
    written += u64{w} * h * bpp;
  }
  // Index values can't be compared as colours, so a palette texture gets this check in
  // convert_texture_palette, after expansion.
  if (output == TexelOutput::Rgba8) result.hasArbitraryMips = arb_mip_check(width, height, mips, whole(result.data));
  return result;
}

u32 tlut_texture_format(u32 tlut_format) {
  if (tlut_format > GX_TL_RGB5A3) {
    kLog.fatal("tlut_texture_format: unsupported tlut format {}", static_cast<GXTlutFmt>(tlut_format));
  }
  // Maps palette formats 0, 1 and 2 to the entry layouts 3, 4 and 5 that convert_tlut and
  // decode_entry16 take.
  return tlut_format + 3;
}

ConvertedTexture convert_tlut(u32 entry_format, u32 count, std::span<const u8> entries) {
  if (entry_format < 3 || entry_format > 5) kLog.fatal("convert_tlut: unsupported tlut format {}", entry_format);
  ConvertedTexture result = empty_converted_texture();
  result.format = wgpu::TextureFormat::RGBA8Unorm;
  result.width = count;
  result.height = 1;
  zero_fill(result.data, u64{count} * 4);
  // An odd last byte is dropped. With a count of 256 and 100 bytes, 50 entries are decoded and the
  // other 206 stay transparent black.
  const u32 present = static_cast<u32>(std::min<u64>(count, entries.size() / 2));
  for (u32 i = 0; i < present; ++i) {
    decode_entry16(entry_format, sablon::load_be16(entries.data() + 2 * i), result.data.data() + 4 * i);
  }
  return result;
}

// `format` must be one of the index formats (8 to 10), because the decoded chain is read as two
// bytes a texel.
ConvertedTexture convert_texture_palette(u32 format, u32 width, u32 height, u32 mips, std::span<const u8> indexes,
                                         u32 tlut_format, u16 entry_count, std::span<const u8> palette) {
  const ConvertedTexture index_chain = convert_texture(format, width, height, mips, indexes, TextureCaps{});
  if (index_chain.data.empty()) return empty_converted_texture();
  const ConvertedTexture colors = convert_tlut(tlut_texture_format(tlut_format), entry_count, palette);
  // An entry count of 0 ends here, with no data.
  if (colors.data.empty()) return empty_converted_texture();
  ConvertedTexture result = empty_converted_texture();
  result.format = wgpu::TextureFormat::RGBA8Unorm;
  result.width = width;
  result.height = height;
  result.mips = mips;
  const u64 texels = index_chain.data.size() / 2;
  result.data.extend(static_cast<std::size_t>(texels * 4));
  // Indexes at or past `entry_count` become transparent black, but texels missing from the input
  // have index 0 and so take the palette's first colour.
  expand_indexes({index_chain.data.data(), index_chain.data.size()}, {colors.data.data(), colors.data.size()},
                 whole(result.data));
  result.hasArbitraryMips = arb_mip_check(width, height, mips, whole(result.data));
  return result;
}

}  // namespace orlith::gfx
