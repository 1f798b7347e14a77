// Decoding of one level of GX texels, never reading past the bytes given: the tiled formats into RGBA8
// or 16-bit palette indexes, the palette entries into RGBA8. Shared by the upload conversions and the
// native path's decoders.
#pragma once

#include <span>

#include "base/types.hpp"

namespace orlith::gfx {

enum class TexelOutput { Rgba8, Index16 };

// The output one of the tiled formats (0-6, 8-10, 14) decodes to, or nothing for any other format.
bool is_tiled_format(u32 format);
TexelOutput tiled_output(u32 format);
u32 output_bytes_per_texel(TexelOutput output);

struct LevelDecode {
  u64 consumed = 0;       // bytes of the padded level in its layout, whether or not they were all present
  bool complete = false;  // every row the level needs was present
};

// Decodes a width x height level of a tiled format from `in` into `out` (width x height texels of the
// format's output, rows top to bottom). Rows of a block that lie below the level are passed over without
// being read; a row (for CMPR, an 8-byte quarter) that `in` does not wholly hold is left as it was.
LevelDecode decode_tiled_level(u32 format, u32 width, u32 height, std::span<const u8> in, std::span<u8> out);

// Colour of one big-endian palette entry or 16-bit texel in the IA8 (3), RGB565 (4) or RGB5A3 (5) layout.
void decode_entry16(u32 layout, u16 word, u8* rgba);

// 16-bit palette indexes (native order) into the RGBA8 `colours` they name; an index past the last colour
// gives transparent black. Writes every texel of `out`, one for each index.
void expand_indexes(std::span<const u8> indexes, std::span<const u8> colours, std::span<u8> out);

// Host R8 (1 byte a texel: intensity) or RG8 (2: intensity, alpha) texels in one run into RGBA8, as
// many as both `in` and `out` hold.
void decode_grey_run(u32 in_bytes_per_texel, std::span<const u8> in, std::span<u8> out);

// BC1 blocks, little-endian, rows of blocks: decodes a level of the host BC1 format into RGBA8.
LevelDecode decode_bc1_level(u32 width, u32 height, std::span<const u8> in, std::span<u8> out);

}  // namespace orlith::gfx
