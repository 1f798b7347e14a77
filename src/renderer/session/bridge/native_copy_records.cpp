// The host's texture-capture and display-copy records, checked and turned into EFB copy commands.
#include <cmath>
#include <stdexcept>

#include "renderer/session/bridge/copy_geometry.hpp"
#include "renderer/session/bridge/presentation.hpp"
#include "renderer/session/bridge/retained_copies.hpp"

namespace morvik::gpu_bridge {

namespace {

// These limits are the last line of checking before values are narrowed or packed into commands
// below, so widening one means looking again at the code that uses it.
constexpr std::uint32_t kMaxCaptureFormat = 6;
constexpr std::uint32_t kDestinationAlignment = 32;
constexpr std::uint32_t kMaxTap = 63;
constexpr std::uint32_t kMaxCopyFlags = 7;
constexpr std::uint32_t kMaxClearFlags = 7;
constexpr std::uint32_t kMaxVerticalScale = 65535;
constexpr std::uint32_t kMaxXfbLines = 576;

// The sums are taken in 64 bits so that a huge width cannot wrap back into range: x = 16 with
// width 0xFFFFFFF0 would add up to 0 in 32 bits and pass. Empty rectangles are refused too.
bool inside_efb(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  return x < kEfbWidth && y < kEfbHeight && width != 0 && height != 0 && std::uint64_t{x} + width <= kEfbWidth &&
         std::uint64_t{y} + height <= kEfbHeight;
}

// The tiles of a capture: the 4x4 ones of 64 bytes for RGBA8, otherwise as the texture formats lay them out.
TileGeometry capture_tile(std::uint32_t format) { return *tile_geometry(format); }

}  // namespace

// Yields either a capture or the refusal text, and never throws for a bad record itself. The copy
// is one to one: source and destination sizes are equal.
std::variant<NativeTextureCapture, std::string> native_texture_capture_command(const GcWiiNativeTextureCopy* record,
                                                                               const RangeCheck& resolves) {
  if (record == nullptr || !inside_efb(record->x, record->y, record->width, record->height) ||
      record->format > kMaxCaptureFormat || record->destination % kDestinationAlignment != 0) {
    return std::string{"Unsupported native color texture capture"};
  }
  const TiledLayout layout = tiled_layout(capture_tile(record->format), record->width, record->height);
  // The size stays in 64 bits until `resolves` has accepted the range; only then is it narrowed
  // for the command.
  const std::uint64_t size = std::uint64_t{layout.bytes_per_row} * layout.rows;
  if (!resolves(record->destination, size))
    return std::string{"Native texture capture crosses its coherent memory bank"};
  NativeTextureCapture capture;
  EfbCopyCommand& command = capture.command;
  command.destination = record->destination;
  command.destination_size = static_cast<std::uint32_t>(size);
  command.format = record->format;
  command.source_x = record->x;
  command.source_y = record->y;
  command.source_width = record->width;
  command.source_height = record->height;
  command.dest_width = record->width;
  command.dest_height = record->height;
  command.write_color = 1;
  command.write_alpha = 1;
  command.write_depth = 1;
  command.efb_has_alpha = 1;
  capture.stride = layout.bytes_per_row;
  return capture;
}

std::variant<NativeDisplayCopy, std::string> native_display_copy_command(const GcWiiNativeDisplayCopy* record,
                                                                         const RangeCheck& resolves) {
  const std::string unsupported = "Unsupported native YUY2 display-copy descriptor";
  if (record == nullptr) return unsupported;
  const GcWiiNativeDisplayCopy& r = *record;
  const bool colours_fit = r.clear_red <= 255 && r.clear_green <= 255 && r.clear_blue <= 255 && r.clear_alpha <= 255;
  // YUY2 stores two bytes per pixel and shares chroma between two neighbours, so x and width must
  // be even. The stride must be exactly twice the width and a multiple of 32, which leaves widths
  // that are multiples of 16: 640 gives 1280 and passes, 648 gives 1296 and fails. A vertical
  // scale of at least 1 also keeps the division below from meeting zero.
  if (!inside_efb(r.x, r.y, r.width, r.height) || r.x % 2 != 0 || r.width % 2 != 0 || r.vertical_scale < 1 ||
      r.vertical_scale > kMaxVerticalScale || r.scale_mode > kGcWiiNativeScale256OverValue || r.reserved != 0 ||
      r.copy_flags > kMaxCopyFlags || std::uint64_t{r.stride} != std::uint64_t{r.width} * 2 ||
      r.destination % kDestinationAlignment != 0 || r.stride % kDestinationAlignment != 0 || !colours_fit ||
      r.clear_depth > 0xFFFFFF || r.clear_flags > kMaxClearFlags) {
    return unsupported;
  }
  // The taps are later shifted together without masks, so a value above 63 would spill into its
  // neighbour's bits.
  for (const std::uint32_t tap : r.filter_taps) {
    if (tap > kMaxTap) return std::string{"Native display filter tap exceeds six bits"};
  }
  // A pending presentation frame for another XFB makes the whole copy fail; with none pending,
  // every destination passes.
  if (!presentation_matches_copy(r.destination)) return std::string{"Presentation does not name this display copy"};
  // The mode decides which way the value divides: 128 means 2.0 as 256 over value, and 0.5 as
  // value over 256.
  const float scale = r.scale_mode == kGcWiiNativeScale256OverValue ? 256.0f / static_cast<float>(r.vertical_scale)
                                                                    : static_cast<float>(r.vertical_scale) / 256.0f;
  // Partial lines are dropped before the limit is tested. With 480 source lines and 256 over 213,
  // 576.9 becomes 576 and fits; 256 over 212 gives 579 and is refused. A result below one line is
  // refused as well.
  const double lines = std::trunc(static_cast<double>(r.height) * scale);
  if (!(lines >= 1 && lines <= kMaxXfbLines) ||
      !resolves(r.destination, static_cast<std::uint64_t>(lines) * r.stride)) {
    return std::string{"Native display-copy destination is outside its coherent memory bank"};
  }
  NativeDisplayCopy copy;
  EfbCopyCommand& command = copy.command;
  command.destination = r.destination;
  command.format = gxnative::gxcore::kDisplayCopyFormat;
  command.source_x = r.x;
  command.source_y = r.y;
  command.source_width = r.width;
  command.source_height = r.height;
  // The destination keeps the source height here; the vertical scale travels separately in the
  // returned copy.
  command.dest_width = r.width;
  command.dest_height = r.height;
  command.clear = (r.copy_flags & kGcWiiNativeCopyClear) != 0 ? 1 : 0;
  command.clear_color = {r.clear_red, r.clear_green, r.clear_blue, r.clear_alpha};
  command.clear_depth = r.clear_depth;
  command.write_color = (r.clear_flags & kGcWiiNativeClearColor) != 0 ? 1 : 0;
  command.write_alpha = (r.clear_flags & kGcWiiNativeClearAlpha) != 0 ? 1 : 0;
  command.write_depth = (r.clear_flags & kGcWiiNativeClearDepth) != 0 ? 1 : 0;
  command.efb_has_alpha = 1;
  // Six bits per tap, lowest index in the lowest bits, four taps in the first word and three in
  // the second. Taps 1, 2, 0, 0 pack to 1 + 2 * 64 = 129.
  copy.filter.taps_low = r.filter_taps[0] | r.filter_taps[1] << 6 | r.filter_taps[2] << 12 | r.filter_taps[3] << 18;
  copy.filter.taps_high = r.filter_taps[4] | r.filter_taps[5] << 6 | r.filter_taps[6] << 12;
  copy.filter.clamp_top = (r.copy_flags & kGcWiiNativeCopyClampTop) != 0;
  copy.filter.clamp_bottom = (r.copy_flags & kGcWiiNativeCopyClampBottom) != 0;
  copy.vertical_scale = scale;
  copy.stride = r.stride;
  return copy;
}

}  // namespace morvik::gpu_bridge
