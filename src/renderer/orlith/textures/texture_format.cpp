/*
 * Describes every format as a block of texels with a byte cost, so that one piece of arithmetic
 * serves plain and compressed formats alike. A single constant table holds the descriptions;
 * format_info searches it, and the size and alignment functions work from the row it returns. A
 * format used here must therefore have a row first, since a failed search is fatal.
 */
#include "renderer/orlith/textures/texture_format.hpp"

#include <algorithm>
#include <optional>

#include "renderer/orlith/gpu/wgpu_names.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith::gfx {

namespace {

constexpr Module Log{"orlith::gfx"};

using F = wgpu::TextureFormat;

struct Row {
  F format;
  TextureFormatInfo info;
};

// A plain format is a 1 x 1 block, so rounding up to whole blocks leaves its extents as they are.
constexpr TextureFormatInfo plain(std::uint8_t bytes) { return {1, 1, bytes, false}; }
constexpr TextureFormatInfo block(std::uint8_t w, std::uint8_t h, std::uint8_t bytes) { return {w, h, bytes, true}; }

constexpr Row kFormats[] = {
    {F::R8Unorm, plain(1)},
    {F::R16Sint, plain(2)},
    {F::RG8Unorm, plain(2)},
    {F::R32Float, plain(4)},
    {F::RGBA8Unorm, plain(4)},
    {F::BGRA8Unorm, plain(4)},
    {F::BC1RGBAUnorm, block(4, 4, 8)},
    {F::BC3RGBAUnorm, block(4, 4, 16)},
    {F::BC5RGUnorm, block(4, 4, 16)},
    {F::BC7RGBAUnorm, block(4, 4, 16)},
    {F::ASTC4x4Unorm, block(4, 4, 16)},
    {F::ASTC4x4UnormSrgb, block(4, 4, 16)},
    {F::ASTC5x4Unorm, block(5, 4, 16)},
    {F::ASTC5x4UnormSrgb, block(5, 4, 16)},
    {F::ASTC5x5Unorm, block(5, 5, 16)},
    {F::ASTC5x5UnormSrgb, block(5, 5, 16)},
    {F::ASTC6x5Unorm, block(6, 5, 16)},
    {F::ASTC6x5UnormSrgb, block(6, 5, 16)},
    {F::ASTC6x6Unorm, block(6, 6, 16)},
    {F::ASTC6x6UnormSrgb, block(6, 6, 16)},
    {F::ASTC8x5Unorm, block(8, 5, 16)},
    {F::ASTC8x5UnormSrgb, block(8, 5, 16)},
    {F::ASTC8x6Unorm, block(8, 6, 16)},
    {F::ASTC8x6UnormSrgb, block(8, 6, 16)},
    {F::ASTC8x8Unorm, block(8, 8, 16)},
    {F::ASTC8x8UnormSrgb, block(8, 8, 16)},
    {F::ASTC10x5Unorm, block(10, 5, 16)},
    {F::ASTC10x5UnormSrgb, block(10, 5, 16)},
    {F::ASTC10x6Unorm, block(10, 6, 16)},
    {F::ASTC10x6UnormSrgb, block(10, 6, 16)},
    {F::ASTC10x8Unorm, block(10, 8, 16)},
    {F::ASTC10x8UnormSrgb, block(10, 8, 16)},
    {F::ASTC10x10Unorm, block(10, 10, 16)},
    {F::ASTC10x10UnormSrgb, block(10, 10, 16)},
    {F::ASTC12x10Unorm, block(12, 10, 16)},
    {F::ASTC12x10UnormSrgb, block(12, 10, 16)},
    {F::ASTC12x12Unorm, block(12, 12, 16)},
    {F::ASTC12x12UnormSrgb, block(12, 12, 16)},
};

}  // namespace

TextureFormatInfo format_info(wgpu::TextureFormat format) {
  const auto it =
      std::find_if(std::begin(kFormats), std::end(kFormats), [format](const Row& row) { return row.format == format; });
  // The fatal call does not return, which is what keeps the dereference below from touching the
  // end iterator.
  if (it == std::end(kFormats)) Log.fatal("unimplemented texture format {}", webgpu::wgpu_name(format));
  return it->info;
}

// Sums whole blocks level by level. For BC1 at 10 x 10 with 2 levels, level 0 takes 3 x 3 blocks
// of 8 bytes (72) and level 1, at 5 x 5, takes 2 x 2 (32), 104 bytes in all.
std::uint64_t calc_texture_size(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                                std::uint32_t mips) {
  // This comes before the table search, so a request for no levels returns 0 even for a format
  // without a row.
  if (mips == 0) return 0;
  const TextureFormatInfo info = format_info(format);
  // Sizes come from file headers: a sum that does not fit is reported as the largest size, which no
  // buffer can hold.
  constexpr std::uint64_t kTooLarge = ~std::uint64_t{0};
  std::uint64_t total = 0;
  // Shifting a 32-bit value by 32 or more is undefined, so the loop stops at 32 levels and the
  // rest are added in one step below. That also bounds the loop when a header gives a huge level
  // count.
  for (std::uint32_t level = 0; level < mips && level < 32; ++level) {
    const std::uint64_t w = std::max<std::uint64_t>(width >> level, 1);
    const std::uint64_t h = std::max<std::uint64_t>(height >> level, 1);
    // Both extents are below 2^32 and held in 64 bits, so neither the rounding nor this product
    // can overflow; only the byte count and the running total need checks.
    const std::uint64_t blocks =
        ((w + info.blockWidth - 1) / info.blockWidth) * ((h + info.blockHeight - 1) / info.blockHeight);
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(blocks, std::uint64_t{info.blockSize}, &bytes) ||
        __builtin_add_overflow(total, bytes, &total)) {
      return kTooLarge;
    }
  }
  // Levels beyond the 32nd are 1 x 1 and cost one block each.
  if (mips > 32 && __builtin_add_overflow(total, static_cast<std::uint64_t>(mips - 32) * info.blockSize, &total)) {
    return kTooLarge;
  }
  return total;
}

bool is_block_aligned(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height) {
  // An empty extent would pass the remainder test, as 0 is a multiple of any block size, so it is
  // refused first.
  if (width == 0 || height == 0) return false;
  const TextureFormatInfo info = format_info(format);
  if (info.blockWidth == 1 && info.blockHeight == 1) return true;
  return width % info.blockWidth == 0 && height % info.blockHeight == 0;
}

}  // namespace orlith::gfx
