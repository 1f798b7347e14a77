// The tiled layout of EFB copies to textures: tile size and bytes by texture format, and the bytes per
// row of tiles and tile rows of a destination.
#pragma once

#include <cstdint>
#include <optional>

namespace morvik::gpu_bridge {

struct TileGeometry {
  std::uint32_t width, height, bytes;
};

std::optional<TileGeometry> tile_geometry(std::uint32_t format);

struct TiledLayout {
  std::uint32_t bytes_per_row = 0;
  std::uint32_t rows = 0;
};

inline TiledLayout tiled_layout(const TileGeometry& tile, std::uint32_t width, std::uint32_t height) {
  return {tile.bytes * ((width + tile.width - 1) / tile.width), (height + tile.height - 1) / tile.height};
}

}  // namespace morvik::gpu_bridge
