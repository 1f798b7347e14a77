// Scanout: the XFB (YUY2 from guest bytes, from spans of retained display copies, or one encoded image)
// decoded on the GPU into the RGBA8 picture the window presents, with idle dimming, a local multiplayer
// view cut from it, and waiting for a frame's GPU work.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "renderer/session/bridge/display_copy.hpp"

namespace morvik::gpu_bridge {

inline constexpr std::uint32_t kMaxScanoutWidth = 640;
inline constexpr std::uint32_t kMaxScanoutHeight = 576;

// One piece of a composed XFB: bytes of an image, or its own bytes when image is null.
struct DisplaySpan {
  EncodedImageHandle image;
  std::uint32_t source_offset = 0;       // in the image
  std::uint32_t destination_offset = 0;  // in the XFB
  std::uint32_t length = 0;
  std::vector<std::uint8_t> bytes;
};

// A player's cell of the scanout: origin and size in scanout pixels.
struct ScanoutCell {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ScanoutCell&) const = default;
};
// The cell that the scanout view cuts from a width x height scanout, or none: a single cell without margin,
// or a cell that holds no pixel (more columns or rows than pixels).
std::optional<ScanoutCell> local_view_cell(std::uint32_t column, std::uint32_t row, std::uint32_t columns,
                                           std::uint32_t rows, std::uint32_t margin, std::uint32_t width,
                                           std::uint32_t height);

// Presents width x height YUY2 pixels from guest bytes, stride bytes a line; begins the next frame.
bool present(const std::uint8_t* bytes, std::uint32_t width, std::uint32_t height, std::uint32_t stride);
// Presents an XFB tiled by spans; false when they do not tile it exactly.
bool present_display_spans(const std::vector<DisplaySpan>& spans, std::uint32_t width, std::uint32_t height);
// Checks the size and (re)creates the scanout target.
void prepare_scanout(std::uint32_t width, std::uint32_t height);
// Queues the decode of the buffer into the scanout, ends and presents the frame, begins the next one.
bool queue_scanout(const wgpu::Buffer& yuy2, std::uint32_t width, std::uint32_t height, std::vector<DisplaySpan> spans,
                   std::vector<std::uint8_t> bytes);

void select_presentation_source(std::uint32_t address);
void set_idle_dimming(bool dimmed);
// Column and row of this player's cell in a grid of columns x rows, two values kept unread, and a margin.
void set_scanout_view(std::uint32_t column, std::uint32_t row, std::uint32_t columns, std::uint32_t rows,
                      std::uint32_t reserved0, std::uint32_t reserved1, std::uint32_t margin);
void set_scanout_timing(std::uint64_t timing);
// Submits the frame as it stands; with wait, also waits until the GPU has finished it.
void complete_frame(bool wait);

}  // namespace morvik::gpu_bridge

namespace morvik::display_aspect {

// The aspect the display table chose for the next present: width in the high half, height in the low, 0 automatic.
extern std::atomic<std::uint64_t> pending;
// The aspect of the last present, in the same form.
extern std::atomic<std::uint64_t> presented;

}  // namespace morvik::display_aspect
