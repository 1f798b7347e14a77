// The parameters of one EFB copy, built from BP copy registers or by the host, read by the GPU bridge and
// the native EFB copies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gxnative::gxcore {

inline constexpr std::uint32_t kDisplayCopyFormat = 15;  // a display copy to the XFB

struct EfbCopyCommand {
  std::uint32_t destination;       // guest physical address, 32-byte aligned
  std::uint32_t destination_size;  // 0 for display copies
  std::uint32_t format;            // GX texture-format id after conversion of the copy format
  std::uint32_t source_x, source_y;
  std::uint32_t source_width, source_height;
  std::uint32_t dest_width, dest_height;  // half the source for a box-downscaled copy
  std::uint8_t clear;
  std::array<std::uint8_t, 3> reserved;
  std::array<std::uint32_t, 4> clear_color;  // r, g, b, a in 0..255
  std::uint32_t clear_depth;                 // 24 bits
  std::uint8_t write_color;
  std::uint8_t write_alpha;
  std::uint8_t write_depth;
  std::uint8_t efb_has_alpha;
};
static_assert(sizeof(EfbCopyCommand) == 64);
static_assert(offsetof(EfbCopyCommand, clear_color) == 40 && offsetof(EfbCopyCommand, write_color) == 60);

}  // namespace gxnative::gxcore
