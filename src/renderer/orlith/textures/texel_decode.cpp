#include "renderer/orlith/textures/texel_decode.hpp"

#include <algorithm>
#include <cstring>

#include "base/big_endian.hpp"
#include "renderer/orlith/textures/texture_formats.hpp"

namespace orlith::gfx {
namespace {

using sablon::load_be16;

constexpr u8 expand4(u32 v) { return static_cast<u8>(v << 4 | v); }
constexpr u8 expand3(u32 v) { return static_cast<u8>((v << 5) | (v << 2) | (v >> 1)); }
constexpr u8 expand5(u32 v) { return static_cast<u8>((v << 3) | (v >> 2)); }
constexpr u8 expand6(u32 v) { return static_cast<u8>((v << 2) | (v >> 4)); }

void put(u8* rgba, u8 r, u8 g, u8 b, u8 a) {
  rgba[0] = r;
  rgba[1] = g;
  rgba[2] = b;
  rgba[3] = a;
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

// Bytes of one texel row of a block, by format.
u32 row_bytes(u32 format) { return format == 0 || format == 8 ? 4 : 8; }

// Decodes `count` texels of one block row starting at `src` into `dst`.
void decode_row(u32 format, const u8* src, u32 count, u8* dst) {
  switch (format) {
    case 0:
      for (u32 c = 0; c < count; ++c) {
        const u8 i = expand4((src[c / 2] >> ((c & 1) ? 0 : 4)) & 0xF);
        put(dst + 4 * c, i, i, i, i);
      }
      break;
    case 1:
      for (u32 c = 0; c < count; ++c) put(dst + 4 * c, src[c], src[c], src[c], src[c]);
      break;
    case 2:
      for (u32 c = 0; c < count; ++c) {
        const u8 i = expand4(src[c] & 0xF);
        put(dst + 4 * c, i, i, i, expand4(src[c] >> 4));
      }
      break;
    case 3:
      for (u32 c = 0; c < count; ++c) ia8(load_be16(src + 2 * c), dst + 4 * c);
      break;
    case 4:
      for (u32 c = 0; c < count; ++c) rgb565(load_be16(src + 2 * c), dst + 4 * c);
      break;
    case 5:
      for (u32 c = 0; c < count; ++c) rgb5a3(load_be16(src + 2 * c), dst + 4 * c);
      break;
    case 8:
      for (u32 c = 0; c < count; ++c) {
        const u16 index = (src[c / 2] >> ((c & 1) ? 0 : 4)) & 0xF;
        std::memcpy(dst + 2 * c, &index, 2);
      }
      break;
    case 9:
      for (u32 c = 0; c < count; ++c) {
        const u16 index = src[c];
        std::memcpy(dst + 2 * c, &index, 2);
      }
      break;
    case 10:
      for (u32 c = 0; c < count; ++c) {
        const u16 index = load_be16(src + 2 * c) & 0x3FFF;
        std::memcpy(dst + 2 * c, &index, 2);
      }
      break;
    default: break;
  }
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
        const Palette4 palette = block_palette(load_be16(sub), load_be16(sub + 2), false);
        const u32 x0 = bx * 8 + (quarter & 1) * 4;
        const u32 y0 = by * 8 + (quarter >> 1) * 4;
        for (u32 r = 0; r < 4; ++r) {
          const u32 y = y0 + r;
          if (y >= height) break;
          const u8 bits = sub[4 + r];
          for (u32 c = 0; c < 4 && x0 + c < width; ++c) {
            const u32 index = (bits >> (6 - 2 * c)) & 3;
            std::memcpy(out.data() + (u64{y} * width + x0 + c) * 4, palette.colors[index], 4);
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
  if (format == 14) return decode_cmpr(width, height, in, out);
  LevelDecode result;
  result.complete = true;
  const Tile tile = buffer_tile_of(format);
  const u32 bpp = output_bytes_per_texel(tiled_output(format));
  const u32 row = row_bytes(format);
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
        if (format == 6) {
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
          continue;
        }
        const u64 start = block + u64{r} * row;
        if (start + row > in.size()) {
          result.complete = false;
          continue;
        }
        decode_row(format, in.data() + start, count, dst);
      }
    }
  }
  result.consumed = block;
  return result;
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
