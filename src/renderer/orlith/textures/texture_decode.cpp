/*
 * Decodes a level in a fixed order: refuse bad arguments, size the output, let decode_tiled_level
 * walk the tiles, and keep the result only if that reports the level complete. Palette formats
 * take two stages, 16-bit indexes first and then colours from decode_tlut, which expand_indexes
 * joins. No state is kept between calls.
 */
#include "renderer/orlith/textures/texture_decode.hpp"

#include <cstring>

#include "base/big_endian.hpp"
#include "renderer/orlith/textures/texel_decode.hpp"

namespace gxnative::gxcore {
namespace {

using orlith::gfx::decode_tiled_level;

bool is_color_format(u32 format) { return format <= 6 || format == 14; }

// No GPU texture is larger than this; a level beyond it is refused before anything is allocated.
constexpr u64 kMaxLevelTexels = u64{16384} * 16384;

// The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
bool level_fits(u32 width, u32 height) { return width != 0 && height != 0 && u64{width} * height <= kMaxLevelTexels; }

}  // namespace

bool is_ci_format(u32 format) { return format >= 8 && format <= 10; }

orlith::ByteBuffer decode_texture(u32 format, u32 width, u32 height, const u8* data, u64 readable) {
  if (!level_fits(width, height) || data == nullptr || !is_color_format(format)) return {};
  orlith::ByteBuffer out;
  out.extend(static_cast<std::size_t>(u64{width} * height * 4));
  const auto decoded =
      decode_tiled_level(format, width, height, {data, static_cast<std::size_t>(readable)}, {out.data(), out.size()});
  // An incomplete level leaves unwritten bytes in the uncleared buffer, so the whole result is
  // dropped.
  if (!decoded.complete) return {};
  return out;
}

std::vector<u8> decode_tlut(u32 tlut_format, u32 count, const u8* data, u64 readable) {
  if (count == 0 || data == nullptr || readable < u64{count} * 2 || tlut_format > 2) return {};
  std::vector<u8> out(u64{count} * 4);
  // Adding 3 turns palette formats 0 to 2 into the texel format ids 3 to 5 that decode_entry16 is
  // given. Entries are big-endian: bytes 0x12 0x34 load as 0x1234.
  for (u32 i = 0; i < count; ++i)
    orlith::gfx::decode_entry16(tlut_format + 3, sablon::load_be16(data + 2 * i), &out[4 * i]);
  return out;
}

orlith::ByteBuffer decode_ci(u32 format, u32 width, u32 height, const u8* data, u64 readable, u32 tlut_format,
                             u32 count, const u8* palette, u64 palette_readable) {
  if (!level_fits(width, height) || data == nullptr || !is_ci_format(format)) return {};
  const u64 texels = u64{width} * height;
  orlith::ByteBuffer indexes;
  indexes.extend(static_cast<std::size_t>(texels * 2));
  const std::span<u8> index_bytes{indexes.data(), indexes.size()};
  if (!decode_tiled_level(format, width, height, {data, static_cast<std::size_t>(readable)}, index_bytes).complete) {
    return {};
  }
  const std::vector<u8> colors = decode_tlut(tlut_format, count, palette, palette_readable);
  // Empty here stands for any refusal by decode_tlut: no entries, a null or short palette, or a
  // format above 2.
  if (colors.empty()) return {};
  orlith::ByteBuffer out;
  out.extend(static_cast<std::size_t>(texels * 4));
  orlith::gfx::expand_indexes(index_bytes, colors, {out.data(), out.size()});
  return out;
}

}  // namespace gxnative::gxcore
