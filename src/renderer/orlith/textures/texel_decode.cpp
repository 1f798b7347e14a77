#include "renderer/orlith/textures/texel_decode.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <type_traits>

#include "base/big_endian.hpp"
#include "renderer/orlith/textures/texture_formats.hpp"

namespace orlith::gfx {
namespace {

using sablon::load_be16;

constexpr u8 expand4(u32 v) { return static_cast<u8>(v << 4 | v); }
constexpr u8 expand3(u32 v) { return static_cast<u8>((v << 5) | (v << 2) | (v >> 1)); }
constexpr u8 expand5(u32 v) { return static_cast<u8>((v << 3) | (v >> 2)); }
constexpr u8 expand6(u32 v) { return static_cast<u8>((v << 2) | (v >> 4)); }

// One store per texel: byte stores through u8 pointers would make the compiler reload the source.
inline void put(u8* rgba, u32 r, u32 g, u32 b, u32 a) {
  const u32 texel = r | g << 8 | b << 16 | a << 24;
  std::memcpy(rgba, &texel, 4);
}

void rgb565(u16 w, u8* rgba) { put(rgba, expand5(w >> 11), expand6((w >> 5) & 0x3F), expand5(w & 0x1F), 255); }

void rgb5a3(u16 w, u8* rgba) {
  if (w & 0x8000) {
    put(rgba, expand5((w >> 10) & 0x1F), expand5((w >> 5) & 0x1F), expand5(w & 0x1F), 255);
  } else {
    put(rgba, expand4((w >> 8) & 0xF), expand4((w >> 4) & 0xF), expand4(w & 0xF), expand3((w >> 12) & 7));
  }
}

void ia8(u16 w, u8* rgba) {
  const u8 i = static_cast<u8>(w & 0xFF);
  put(rgba, i, i, i, static_cast<u8>(w >> 8));
}

// Every 16-bit texel of a colour layout decoded once: one lookup per texel afterwards.
using Table16 = std::array<u32, 65536>;

Table16 build_table(void (*decode)(u16, u8*)) {
  Table16 table;
  for (u32 w = 0; w < 65536; ++w) {
    u8 rgba[4];
    decode(static_cast<u16>(w), rgba);
    std::memcpy(&table[w], rgba, 4);
  }
  return table;
}

const Table16 kRgb565Texels = build_table(rgb565);
const Table16 kRgb5a3Texels = build_table(rgb5a3);

void store_index(u8* dst, u16 index) { std::memcpy(dst, &index, 2); }

// One texel row of a block for each tiled format except RGBA8 and CMPR, which split their blocks.
struct I4 {
  static constexpr u32 kWidth = 8;
  static constexpr u32 kRowBytes = 4;
  static void texel(const u8* src, u32 c, u8* dst) {
    const u8 i = expand4((src[c / 2] >> ((c & 1) ? 0 : 4)) & 0xF);
    put(dst + 4 * c, i, i, i, i);
  }
};
struct I8 {
  static constexpr u32 kWidth = 8;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) { put(dst + 4 * c, src[c], src[c], src[c], src[c]); }
};
struct IA4 {
  static constexpr u32 kWidth = 8;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) {
    const u8 i = expand4(src[c] & 0xF);
    put(dst + 4 * c, i, i, i, expand4(src[c] >> 4));
  }
};
struct IA8 {
  static constexpr u32 kWidth = 4;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) { ia8(load_be16(src + 2 * c), dst + 4 * c); }
};
struct RGB565 {
  static constexpr u32 kWidth = 4;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) {
    std::memcpy(dst + 4 * c, &kRgb565Texels[load_be16(src + 2 * c)], 4);
  }
};
struct RGB5A3 {
  static constexpr u32 kWidth = 4;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) {
    std::memcpy(dst + 4 * c, &kRgb5a3Texels[load_be16(src + 2 * c)], 4);
  }
};
struct C4 {
  static constexpr u32 kWidth = 8;
  static constexpr u32 kRowBytes = 4;
  static void texel(const u8* src, u32 c, u8* dst) {
    store_index(dst + 2 * c, static_cast<u16>((src[c / 2] >> ((c & 1) ? 0 : 4)) & 0xF));
  }
  // A whole row in two stores of four indices each; the high nibble of a byte is the left texel.
  static void row(const u8* src, u8* dst) {
    static_assert(std::endian::native == std::endian::little, "indices are packed as little-endian u16");
    for (u32 half = 0; half < 2; ++half) {
      const u64 b0 = src[2 * half], b1 = src[2 * half + 1];
      const u64 four = (b0 >> 4) | (b0 & 0xF) << 16 | (b1 >> 4) << 32 | (b1 & 0xF) << 48;
      std::memcpy(dst + 8 * half, &four, 8);
    }
  }
};
struct C8 {
  static constexpr u32 kWidth = 8;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) { store_index(dst + 2 * c, src[c]); }
};
struct C14X2 {
  static constexpr u32 kWidth = 4;
  static constexpr u32 kRowBytes = 8;
  static void texel(const u8* src, u32 c, u8* dst) { store_index(dst + 2 * c, load_be16(src + 2 * c) & 0x3FFF); }
  // Four big-endian words swapped in one go and masked to their 14 index bits.
  static void row(const u8* src, u8* dst) {
    u64 words;
    std::memcpy(&words, src, 8);
    words = ((words & 0x00FF00FF00FF00FFull) << 8 | (words >> 8 & 0x00FF00FF00FF00FFull)) & 0x3FFF3FFF3FFF3FFFull;
    std::memcpy(dst, &words, 8);
  }
};
struct RGBA8 {};

// Walks the padded grid of blocks of one level, row by row inside each block.
template <typename Format>
LevelDecode decode_blocks(u32 format, u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  LevelDecode result;
  result.complete = true;
  const Tile tile = buffer_tile_of(format);
  const u32 bpp = output_bytes_per_texel(tiled_output(format));
  const u32 blocks_x = (width + tile.width - 1) / tile.width;
  const u32 blocks_y = (height + tile.height - 1) / tile.height;
  u64 block = 0;
  for (u32 by = 0; by < blocks_y; ++by) {
    for (u32 bx = 0; bx < blocks_x; ++bx, block += tile.bytes) {
      const u32 x0 = bx * tile.width;
      const u32 count = std::min(tile.width, width - x0);
      for (u32 r = 0; r < tile.height; ++r) {
        const u32 y = by * tile.height + r;
        if (y >= height) break;
        u8* dst = out.data() + (u64{y} * width + x0) * bpp;
        if constexpr (std::is_same_v<Format, RGBA8>) {
          // Sixteen (A, R) pairs, then sixteen (G, B) pairs, both in texel order.
          const u64 ar = block + 8 * r;
          const u64 gb = block + 32 + 8 * r;
          if (gb + 8 > in.size()) {
            result.complete = false;
            continue;
          }
          for (u32 c = 0; c < count; ++c) {
            put(dst + 4 * c, in[ar + 2 * c + 1], in[gb + 2 * c], in[gb + 2 * c + 1], in[ar + 2 * c]);
          }
        } else {
          const u64 start = block + u64{r} * Format::kRowBytes;
          if (start + Format::kRowBytes > in.size()) {
            result.complete = false;
            continue;
          }
          const u8* src = in.data() + start;
          if constexpr (requires { Format::row(src, dst); }) {
            if (count == tile.width) {
              Format::row(src, dst);
              continue;
            }
          }
          if (count == tile.width) {
            for (u32 c = 0; c < Format::kWidth; ++c) Format::texel(src, c, dst);
          } else {
            for (u32 c = 0; c < count; ++c) Format::texel(src, c, dst);
          }
        }
      }
    }
  }
  result.consumed = block;
  return result;
}

struct Palette4 {
  u8 colors[4][4];
};

// The four colours of a block from its two RGB565 end points; `opaque_third` decides the colour of
// index 3 in the three-colour case (the averaged colour for CMPR, black for BC1).
Palette4 block_palette(u16 c0, u16 c1, bool bc1) {
  Palette4 p;
  rgb565(c0, p.colors[0]);
  rgb565(c1, p.colors[1]);
  if (c1 < c0) {
    for (int ch = 0; ch < 3; ++ch) {
      p.colors[2][ch] = static_cast<u8>((5 * p.colors[0][ch] + 3 * p.colors[1][ch]) >> 3);
      p.colors[3][ch] = static_cast<u8>((3 * p.colors[0][ch] + 5 * p.colors[1][ch]) >> 3);
    }
    p.colors[2][3] = p.colors[3][3] = 255;
  } else {
    for (int ch = 0; ch < 3; ++ch) {
      p.colors[2][ch] = static_cast<u8>((p.colors[0][ch] + p.colors[1][ch]) >> 1);
      p.colors[3][ch] = bc1 ? 0 : p.colors[2][ch];
    }
    p.colors[2][3] = 255;
    p.colors[3][3] = 0;
  }
  return p;
}

// A texel's four bytes in 16-bit lanes, and back: the blends below work on all channels at once.
constexpr u64 spread(u32 t) {
  return u64{t & 0xFF} | u64{t & 0xFF00} << 8 | u64{t & 0xFF0000} << 16 | u64{t & 0xFF000000u} << 24;
}
constexpr u32 gather(u64 lanes) {
  return static_cast<u32>((lanes & 0xFF) | (lanes >> 8 & 0xFF00) | (lanes >> 16 & 0xFF0000) |
                          (lanes >> 24 & 0xFF000000u));
}
constexpr u64 kLaneBytes = 0x00FF00FF00FF00FFull;
constexpr u32 kOpaque = 0xFF000000u;

// The four colours of a CMPR sub-block as whole texels: the end points through the 565 table, then
// 5:3 and 3:5 blends, or their average and a transparent copy of it when c1 is not below c0.
std::array<u32, 4> cmpr_palette(u16 c0, u16 c1) {
  const u32 a = kRgb565Texels[c0], b = kRgb565Texels[c1];
  const u64 la = spread(a), lb = spread(b);
  if (c1 < c0) {
    return {a, b, gather(((5 * la + 3 * lb) >> 3) & kLaneBytes) | kOpaque,
            gather(((3 * la + 5 * lb) >> 3) & kLaneBytes) | kOpaque};
  }
  const u32 average = gather(((la + lb) >> 1) & kLaneBytes) & ~kOpaque;
  return {a, b, average | kOpaque, average};
}

LevelDecode decode_cmpr(u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  LevelDecode result;
  result.complete = true;
  const u32 blocks_x = (width + 7) / 8;
  const u32 blocks_y = (height + 7) / 8;
  u64 offset = 0;
  for (u32 by = 0; by < blocks_y; ++by) {
    for (u32 bx = 0; bx < blocks_x; ++bx) {
      for (u32 quarter = 0; quarter < 4; ++quarter, offset += 8) {
        if (offset + 8 > in.size()) {
          result.complete = false;
          continue;
        }
        const u8* sub = in.data() + offset;
        const std::array<u32, 4> palette = cmpr_palette(load_be16(sub), load_be16(sub + 2));
        const u32 x0 = bx * 8 + (quarter & 1) * 4;
        const u32 y0 = by * 8 + (quarter >> 1) * 4;
        if (x0 >= width) continue;
        const bool whole_rows = x0 + 4 <= width;
        for (u32 r = 0; r < 4; ++r) {
          const u32 y = y0 + r;
          if (y >= height) break;
          const u32 bits = sub[4 + r];
          u8* dst = out.data() + (u64{y} * width + x0) * 4;
          if (whole_rows) {
            const u32 row[4] = {palette[bits >> 6], palette[(bits >> 4) & 3], palette[(bits >> 2) & 3],
                                palette[bits & 3]};
            std::memcpy(dst, row, sizeof row);
          } else {
            for (u32 c = 0; x0 + c < width; ++c) std::memcpy(dst + 4 * c, &palette[(bits >> (6 - 2 * c)) & 3], 4);
          }
        }
      }
    }
  }
  result.consumed = offset;
  return result;
}

}  // namespace

bool is_tiled_format(u32 format) { return format <= 6 || (format >= 8 && format <= 10) || format == 14; }

TexelOutput tiled_output(u32 format) { return format >= 8 && format <= 10 ? TexelOutput::Index16 : TexelOutput::Rgba8; }

u32 output_bytes_per_texel(TexelOutput output) { return output == TexelOutput::Rgba8 ? 4 : 2; }

LevelDecode decode_tiled_level(u32 format, u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  switch (format) {
    case 0: return decode_blocks<I4>(format, width, height, in, out);
    case 1: return decode_blocks<I8>(format, width, height, in, out);
    case 2: return decode_blocks<IA4>(format, width, height, in, out);
    case 3: return decode_blocks<IA8>(format, width, height, in, out);
    case 4: return decode_blocks<RGB565>(format, width, height, in, out);
    case 5: return decode_blocks<RGB5A3>(format, width, height, in, out);
    case 6: return decode_blocks<RGBA8>(format, width, height, in, out);
    case 8: return decode_blocks<C4>(format, width, height, in, out);
    case 9: return decode_blocks<C8>(format, width, height, in, out);
    case 10: return decode_blocks<C14X2>(format, width, height, in, out);
    case 14: return decode_cmpr(width, height, in, out);
    default: return {};
  }
}

void decode_entry16(u32 layout, u16 word, u8* rgba) {
  if (layout == 3) {
    ia8(word, rgba);
  } else if (layout == 4) {
    rgb565(word, rgba);
  } else {
    rgb5a3(word, rgba);
  }
}

LevelDecode decode_bc1_level(u32 width, u32 height, std::span<const u8> in, std::span<u8> out) {
  LevelDecode result;
  result.complete = true;
  const u32 blocks_x = (width + 3) / 4;
  const u32 blocks_y = (height + 3) / 4;
  u64 offset = 0;
  for (u32 by = 0; by < blocks_y; ++by) {
    for (u32 bx = 0; bx < blocks_x; ++bx, offset += 8) {
      if (offset + 8 > in.size()) {
        result.complete = false;
        continue;
      }
      const u8* b = in.data() + offset;
      const u16 c0 = static_cast<u16>(b[0] | b[1] << 8);
      const u16 c1 = static_cast<u16>(b[2] | b[3] << 8);
      const u32 bits = u32{b[4]} | u32{b[5]} << 8 | u32{b[6]} << 16 | u32{b[7]} << 24;
      const Palette4 palette = block_palette(c0, c1, true);
      for (u32 i = 0; i < 16; ++i) {
        const u32 x = bx * 4 + i % 4;
        const u32 y = by * 4 + i / 4;
        if (x >= width || y >= height) continue;
        std::memcpy(out.data() + (u64{y} * width + x) * 4, palette.colors[(bits >> (2 * i)) & 3], 4);
      }
    }
  }
  result.consumed = offset;
  return result;
}

}  // namespace orlith::gfx
