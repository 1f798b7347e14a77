// CPU peeks of single EFB pixels, answered from one whole-buffer read of colour or depth that serves every
// later peek of its kind until the EFB may have changed, and peeks of the last scanout.
#pragma once

#include <cstdint>
#include <utility>

namespace morvik::gpu_bridge {

inline constexpr std::uint32_t kPeekColor = 0;
inline constexpr std::uint32_t kPeekDepth = 1;
inline constexpr std::uint32_t kPeekScanout = 2;

// The pixel engine's EFB format (control register bits 0..2) that keeps alpha.
inline constexpr std::uint32_t kPixelFormatRgba6Z24 = 1;

// The texel of a width x height buffer under the centre of logical EFB pixel (x, y).
std::pair<std::uint32_t, std::uint32_t> peek_texel(std::uint32_t width, std::uint32_t height, std::uint32_t x,
                                                   std::uint32_t y);

// Answers a peek once the caller has brought the EFB up to date: 1 with the value stored (colour as
// 0xAARRGGBB, depth as 24-bit Z), 0 for another kind or a position outside. A cache is read again when its
// generation differs from efb_generation. Throws what a read throws; the caches are then left as they were.
std::uint32_t answer_peek(std::uint32_t kind, std::uint16_t x, std::uint16_t y, std::uint32_t* value,
                          std::uint64_t efb_generation, std::uint32_t pixel_engine_control);
// Empties both caches (session start).
void reset_peek_caches();

}  // namespace morvik::gpu_bridge
