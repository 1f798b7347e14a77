// The GX texel formats as the texture code sees them: the tile each format is stored in and the byte
// size of a texture's levels in that layout.
#pragma once

#include "base/types.hpp"

namespace orlith::gfx {

struct Tile {
  u32 width;
  u32 height;
  u32 bytes;
};

// The tile a format occupies in texture memory; formats without one count one 32-byte unit per texel.
constexpr Tile buffer_tile_of(u32 format) {
  switch (format) {
    case 0:
    case 8:
    case 14:
    case 32:
    case 48: return {8, 8, 32};
    case 1:
    case 2:
    case 9:
    case 17:
    case 34:
    case 39:
    case 40:
    case 41:
    case 42:
    case 57:
    case 58: return {8, 4, 32};
    case 3:
    case 4:
    case 5:
    case 10:
    case 19:
    case 35:
    case 43:
    case 44:
    case 60: return {4, 4, 32};
    case 6:
    case 22: return {4, 4, 64};
    default: return {1, 1, 32};
  }
}

constexpr u32 level_extent(u32 size, u32 level) {
  const u32 shifted = level < 32 ? size >> level : 0;
  return shifted > 0 ? shifted : 1;
}

// Bytes of one level of a tiled format, counted in whole tiles.
constexpr u64 tiled_level_bytes(u32 format, u32 width, u32 height) {
  const Tile tile = buffer_tile_of(format);
  return (u64{width} + tile.width - 1) / tile.width * ((u64{height} + tile.height - 1) / tile.height) * tile.bytes;
}

}  // namespace orlith::gfx
