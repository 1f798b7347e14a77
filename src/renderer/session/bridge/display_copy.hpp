// Display copies: an EFB rectangle, vertically filtered and converted to YUY2 on the GPU, kept as an
// immutable GPU buffer until the guest or the presentation needs it, and read back on demand. At an
// internal scale above 1 each copy also makes a full-resolution RGB image of the same XFB.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/session/bridge/bridge.hpp"

namespace morvik::gpu_bridge {

struct PresentationFrame;

// The copy's vertical filter as the GX copy registers hold it.
struct DisplayCopyFilter {
  std::uint32_t taps_low = 0;   // coefficients 0..3, six bits each from bit 0
  std::uint32_t taps_high = 0;  // coefficients 4..6
  bool clamp_top = false;
  bool clamp_bottom = false;
};

// One display copy's YUY2 bytes on the GPU: width * height * 2 bytes, pixel pairs as Y0, U, Y1, V.
struct EncodedImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  wgpu::Buffer buffer;
  std::shared_ptr<PresentationFrame> presentation;
};
using EncodedImageHandle = std::shared_ptr<const EncodedImage>;

// Bytes of an encoded image read back to the host.
struct DisplayImageBytes {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> bytes;
};

// Records one display copy into the current frame; throws for a rectangle outside the EFB.
void record_display_copy(const EfbCopyCommand& command, const DisplayCopyFilter& filter);
// The images of the copies recorded since the last call, in recording order.
std::vector<EncodedImageHandle> retain_display_copies();
// retain_display_copies, each read back whole.
std::vector<DisplayImageBytes> take_display_copies();
// Bytes [offset, offset + length) of an image; length 0 means the whole image.
DisplayImageBytes materialize_display_copy(const EncodedImageHandle& image, std::uint32_t offset, std::uint32_t length);
// Presents an encoded image through the scanout; false when it is null or not width x height.
bool present_display_copy(const EncodedImageHandle& image, std::uint32_t width, std::uint32_t height);

}  // namespace morvik::gpu_bridge
