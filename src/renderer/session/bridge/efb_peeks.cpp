/*
 * Maps logical EFB positions to texels of a cached colour or depth image and repacks the value
 * found. answer_peek picks the cache, current rereads it when the generation differs, and
 * peek_texel finds the element; scanout peeks bypass the caches.
 */
#include "renderer/session/bridge/efb_peeks.hpp"

#include <algorithm>
#include <vector>

#include "renderer/session/bridge/bridge.hpp"
#include "renderer/session/bridge/efb_reads.hpp"

namespace morvik::gpu_bridge {

namespace {

constexpr std::uint32_t kPixelFormatMask = 0x7;

struct PeekCache {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0, height = 0;
  std::uint64_t generation = 0;
};

PeekCache g_color;
PeekCache g_depth;

using Read = std::vector<std::uint32_t> (*)(std::uint32_t&, std::uint32_t&);

// The read fills locals first, so the cache is replaced only after it succeeds.
const PeekCache& current(PeekCache& cache, Read read, std::uint64_t generation) {
  if (cache.generation != generation) {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels = read(width, height);
    cache = PeekCache{std::move(pixels), width, height, generation};
  }
  return cache;
}

}  // namespace

std::pair<std::uint32_t, std::uint32_t> peek_texel(std::uint32_t width, std::uint32_t height, std::uint32_t x,
                                                   std::uint32_t y) {
  // Needs a nonzero width and height, as width - 1 would wrap. In a buffer twice the EFB width, x
  // = 3 gives 2 * 7 / 2 = column 7; at equal width it gives 3.
  const std::uint64_t column = std::uint64_t{width} * (2 * std::uint64_t{x} + 1) / (2 * kEfbWidth);
  const std::uint64_t row = std::uint64_t{height} * (2 * std::uint64_t{y} + 1) / (2 * kEfbHeight);
  return {static_cast<std::uint32_t>(std::min<std::uint64_t>(column, width - 1)),
          static_cast<std::uint32_t>(std::min<std::uint64_t>(row, height - 1))};
}

std::uint32_t answer_peek(std::uint32_t kind, std::uint16_t x, std::uint16_t y, std::uint32_t* value,
                          std::uint64_t efb_generation, std::uint32_t pixel_engine_control) {
  if (value == nullptr) return 0;
  if (kind == kPeekScanout) return peek_scanout(x, y, value) ? 1 : 0;
  if ((kind != kPeekColor && kind != kPeekDepth) || x >= kEfbWidth || y >= kEfbHeight) return 0;
  const PeekCache& cache =
      kind == kPeekDepth ? current(g_depth, &read_depth, efb_generation) : current(g_color, &read_efb, efb_generation);
  // Reached with an empty cache when efb_generation is 0, which matches a reset cache without a
  // read.
  if (cache.width == 0 || cache.height == 0) return 0;
  const auto [column, row] = peek_texel(cache.width, cache.height, x, y);
  const std::uint32_t element = cache.pixels[std::size_t{row} * cache.width + column];
  if (kind == kPeekDepth) {
    *value = element;
    return 1;
  }
  // The element holds bytes R, G, B, A in memory order.
  const std::uint32_t r = element & 0xFF, g = (element >> 8) & 0xFF, b = (element >> 16) & 0xFF;
  // Formats that store no alpha read as opaque.
  const std::uint32_t a = (pixel_engine_control & kPixelFormatMask) == kPixelFormatRgba6Z24 ? element >> 24 : 0xFF;
  *value = a << 24 | r << 16 | g << 8 | b;
  return 1;
}

void reset_peek_caches() {
  g_color = PeekCache{};
  g_depth = PeekCache{};
}

}  // namespace morvik::gpu_bridge
