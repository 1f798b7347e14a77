#include "renderer/orlith/textures/palette_conversion.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include "picture_fixture.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"

namespace gx_picture {
namespace {

namespace gfx = orlith::gfx;

constexpr std::uint32_t kEntries = 512;

// Entry i of the palette row: (i mod 256, i / 256, 7, 255).
Rgba entry(std::uint32_t i) { return {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7, 255}; }

std::vector<Rgba> palette_row() {
  std::vector<Rgba> row(kEntries);
  for (std::uint32_t i = 0; i < kEntries; ++i) row[i] = entry(i);
  return row;
}

void write_row(const gfx::TextureHandle& texture, const void* bytes, std::uint32_t row_bytes) {
  gfx::render_worker::enqueue_work([&] {
    wgpu::TexelCopyTextureInfo dst{.texture = texture->texture};
    const wgpu::TexelCopyBufferLayout layout{.bytesPerRow = row_bytes, .rowsPerImage = 1};
    const wgpu::Extent3D size{texture->size.width, 1, 1};
    orlith::webgpu::g_queue.WriteTexture(&dst, bytes, row_bytes, &layout, &size);
  });
  gfx::render_worker::synchronize();
}

using PaletteConversionTest = PictureTest;

TEST_F(PaletteConversionTest, IntegerIndexesReadTheirEntryAndIndexesOffTheRowReadZero) {
  // An R16Sint index texture as palette-indexed guest textures are made; -1 and 512 lie off the row.
  const std::array<std::int16_t, 6> indexes{0, 300, 511, 512, -1, 42};
  const gfx::TextureHandle index = gfx::new_dynamic_texture_2d(6, 1, 1, 9, "Test index texture");
  ASSERT_EQ(index->format, wgpu::TextureFormat::R16Sint);
  write_row(index, indexes.data(), 12);
  // A target twice as wide shows each index twice.
  const std::vector<Rgba> got = palette_convert(gfx::tex_palette_conv::kDirect, index, palette_row(), 12);
  ASSERT_EQ(got.size(), 12u);
  for (std::uint32_t x = 0; x < 12; ++x) {
    const std::int16_t i = indexes[x / 2];
    const Rgba want =
        i >= 0 && i < static_cast<std::int16_t>(kEntries) ? entry(static_cast<std::uint32_t>(i)) : Rgba{0, 0, 0, 0};
    EXPECT_EQ(got[x], want) << "texel " << x << ", index " << i;
  }
}

TEST_F(PaletteConversionTest, FloatIndexesScaleTheirRedChannelToTheColumn) {
  // Red 1.0 is column 255 of an 8-bit index and column 15 of a 4-bit one; red 0.0 is column 0 in both.
  const std::array<std::uint8_t, 8> reds{255, 0, 0, 0, 0, 0, 0, 0};
  const gfx::TextureHandle index = gfx::new_dynamic_texture_2d(2, 1, 1, gfx::kNoGxFormat, "Test float index");
  write_row(index, reds.data(), 8);
  for (const auto& [variant, top] :
       {std::pair{gfx::tex_palette_conv::kFromFloat8, 255u}, std::pair{gfx::tex_palette_conv::kFromFloat4, 15u}}) {
    const std::vector<Rgba> got = palette_convert(variant, index, palette_row(), 2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], entry(top)) << "variant " << int{variant};
    EXPECT_EQ(got[1], entry(0)) << "variant " << int{variant};
  }
}

}  // namespace
}  // namespace gx_picture
