/*
 * Decodes a copy-execute word, together with the BP register values it depends on, into one
 * RetailCopy. The display bit splits the path: a display copy keeps the source size and gains a
 * vertical scale and filter, while a texture copy picks a format, may be halved, and gets its byte
 * size from the tile layout. Nothing is kept between calls.
 */
#include "renderer/session/bridge/copy_execute.hpp"

#include <stdexcept>

#include "renderer/session/bridge/copy_geometry.hpp"

namespace morvik::gpu_bridge {

namespace {

// BP registers read by a copy.
constexpr std::uint32_t kZMode = 0x40;
constexpr std::uint32_t kColorMode = 0x41;
constexpr std::uint32_t kPixelControl = 0x43;
constexpr std::uint32_t kSourceOrigin = 0x49;
constexpr std::uint32_t kSourceSize = 0x4A;
constexpr std::uint32_t kDestination = 0x4B;
constexpr std::uint32_t kDestinationStride = 0x4D;
constexpr std::uint32_t kDisplayScale = 0x4E;
constexpr std::uint32_t kClearAlphaRed = 0x4F;
constexpr std::uint32_t kClearGreenBlue = 0x50;
constexpr std::uint32_t kClearDepth = 0x51;
constexpr std::uint32_t kFilterLow = 0x53;
constexpr std::uint32_t kFilterHigh = 0x54;

// Bits of the copy-execute word.
constexpr std::uint32_t kClampTop = 1u << 0;
constexpr std::uint32_t kClampBottom = 1u << 1;
constexpr std::uint32_t kFormatHigh = 1u << 3;
constexpr std::uint32_t kHalfSize = 1u << 9;
constexpr std::uint32_t kScaleInverted = 1u << 10;
constexpr std::uint32_t kClear = 1u << 11;
constexpr std::uint32_t kToXfb = 1u << 14;
constexpr std::uint32_t kIntensityLow = 1u << 15;
constexpr std::uint32_t kIntensityHigh = 1u << 16;

constexpr std::uint32_t kPixelFormatMask = 0x7;
constexpr std::uint32_t kPixelFormatRgba6Z24 = 1;
constexpr std::uint32_t kPixelFormatZ24 = 3;

constexpr std::array<std::uint32_t, 13> kDepthFormats{48, 17, 22, 19, 22, 22, 22, 22, 17, 57, 58, 19, 60};
constexpr std::array<std::uint32_t, 13> kColorFormats{32, 40, 34, 35, 4, 5, 6, 39, 40, 41, 42, 43, 44};

// The count must stay below 32, or the mask's shift is undefined.
std::uint32_t bits(std::uint32_t word, unsigned first, unsigned count) { return (word >> first) & ((1u << count) - 1); }

// The depth or colour table maps copy formats 0 to 12; the four-bit values 13 to 15 lie past its
// end and fall back to 22 or 6. With both intensity bits set, colour formats 0 to 3 pass through
// unmapped, so 0 stays 0 instead of becoming 32.
std::uint32_t texture_format(std::uint32_t copy_format, std::uint32_t value, bool depth_efb) {
  if (depth_efb) return copy_format > 12 ? 22 : kDepthFormats[copy_format];
  if ((value & kIntensityLow) != 0 && (value & kIntensityHigh) != 0 && copy_format <= 3) return copy_format;
  return copy_format > 12 ? 6 : kColorFormats[copy_format];
}

}  // namespace

RetailCopy decode_copy_execute(const BpRegisters& bp, std::uint32_t value) {
  const auto reg = [&](std::uint32_t index) { return bp.values[index]; };
  // A register that was never written reads as 1, so colour, alpha and depth writes stay enabled
  // until the register is set.
  const auto flag = [&](std::uint32_t index, unsigned bit) {
    return bp.written[index] == 0 ? std::uint8_t{1} : static_cast<std::uint8_t>(bits(reg(index), bit, 1));
  };
  RetailCopy copy;
  EfbCopyCommand& c = copy.command;
  c.source_x = bits(reg(kSourceOrigin), 0, 10);
  c.source_y = bits(reg(kSourceOrigin), 10, 10);
  // The size fields hold the size minus one: 639 means 640, and a zero field still gives one
  // pixel.
  c.source_width = bits(reg(kSourceSize), 0, 10) + 1;
  c.source_height = bits(reg(kSourceSize), 10, 10) + 1;
  const std::uint32_t pixel_format = bits(reg(kPixelControl), 0, 3) & kPixelFormatMask;
  if ((value & kToXfb) != 0) {
    copy.display = true;
    c.format = gxnative::gxcore::kDisplayCopyFormat;
    c.destination_size = 0;
    c.dest_width = c.source_width;
    c.dest_height = c.source_height;
  } else {
    // Bit 3 of the word is the format's top bit, above bits 4 to 6: 0x18 gives 1 + 8 = 9, which is
    // colour format 41.
    const std::uint32_t copy_format = bits(value, 4, 3) + ((value & kFormatHigh) != 0 ? 8 : 0);
    c.dest_width = c.source_width;
    c.dest_height = c.source_height;
    if ((value & kHalfSize) != 0) {
      // Halving rounds up, so 5 becomes 3 and 1 stays 1.
      c.dest_width = (c.source_width - 1) / 2 + 1;
      c.dest_height = (c.source_height - 1) / 2 + 1;
    }
    c.format = texture_format(copy_format, value, pixel_format == kPixelFormatZ24);
    const auto tile = tile_geometry(c.format);
    if (!tile) throw std::runtime_error("Native retail copy format is unsupported");
    const TiledLayout layout = tiled_layout(*tile, c.dest_width, c.dest_height);
    c.destination_size = layout.bytes_per_row * layout.rows;
  }
  // The register counts 32-byte units; the mask keeps a 29-bit byte address.
  c.destination = (reg(kDestination) * 32) & 0x1FFFFFFF;
  copy.stride = (reg(kDestinationStride) * 32) & 0x7FE0;
  c.clear = (value & kClear) != 0 ? 1 : 0;
  // Red is the low byte of its register and alpha the next one; green sits above blue.
  c.clear_color = {bits(reg(kClearAlphaRed), 0, 8), bits(reg(kClearGreenBlue), 8, 8), bits(reg(kClearGreenBlue), 0, 8),
                   bits(reg(kClearAlphaRed), 8, 8)};
  c.clear_depth = bits(reg(kClearDepth), 0, 24);
  c.write_color = flag(kColorMode, 3);
  c.write_alpha = flag(kColorMode, 4);
  c.write_depth = flag(kZMode, 4);
  c.efb_has_alpha = bp.written[kPixelControl] == 0 || pixel_format == kPixelFormatRgba6Z24 ? 1 : 0;
  if (copy.display) {
    const std::uint32_t scale = bits(reg(kDisplayScale), 0, 16);
    // 256 stands for 1.0. A value of 128 gives 0.5, or 2.0 when inverted; an inverted zero becomes
    // 1.0 to avoid dividing by zero.
    copy.vertical_scale = (value & kScaleInverted) != 0 ? (scale == 0 ? 1.0f : 256.0f / static_cast<float>(scale))
                                                        : static_cast<float>(scale) / 256.0f;
    copy.filter = {reg(kFilterLow), reg(kFilterHigh), (value & kClampTop) != 0, (value & kClampBottom) != 0};
  }
  return copy;
}

}  // namespace morvik::gpu_bridge
