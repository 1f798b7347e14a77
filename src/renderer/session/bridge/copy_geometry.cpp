/*
 * Looks up the tile size of a texture copy format by a linear search of a fixed table.
 */
#include "renderer/session/bridge/copy_geometry.hpp"

#include <array>

namespace morvik::gpu_bridge {

namespace {

// Width and height in texels, then bytes per tile: 8x8 in 32 bytes is 4 bits a texel, 4x4 in 64
// bytes is 32.
constexpr TileGeometry kTile8x8{8, 8, 32};
constexpr TileGeometry kTile8x4{8, 4, 32};
constexpr TileGeometry kTile4x4{4, 4, 32};
constexpr TileGeometry kTile4x4Wide{4, 4, 64};

struct Row {
  std::uint32_t format;
  TileGeometry tile;
};

constexpr std::array<Row, 23> kTileTable{{
    {0, kTile8x8},  {32, kTile8x8}, {48, kTile8x8}, {1, kTile8x4},     {2, kTile8x4},      {17, kTile8x4},
    {34, kTile8x4}, {39, kTile8x4}, {40, kTile8x4}, {41, kTile8x4},    {42, kTile8x4},     {57, kTile8x4},
    {58, kTile8x4}, {3, kTile4x4},  {4, kTile4x4},  {5, kTile4x4},     {19, kTile4x4},     {35, kTile4x4},
    {43, kTile4x4}, {44, kTile4x4}, {60, kTile4x4}, {6, kTile4x4Wide}, {22, kTile4x4Wide},
}};

}  // namespace

// A format with no row gives nullopt, which callers must test before using the tile.
std::optional<TileGeometry> tile_geometry(std::uint32_t format) {
  for (const Row& row : kTileTable) {
    if (row.format == format) return row.tile;
  }
  return std::nullopt;
}

}  // namespace morvik::gpu_bridge
