// Depth peeks answered from a CPU copy of a recent frame's depth: on request the render worker converts the
// last pass's depth into 24-bit GX values on the configured frame-buffer grid with a compute pass, and the
// copy is mapped after the frame's submission.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>
#include <vector>

namespace orlith::gfx::depth_peek {

void initialize();
void shutdown();
void request_snapshot();
void encode_frame_snapshot(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& depthView, wgpu::Extent3D size,
                           std::uint32_t sampleCount);
// The frame encoder, which holds every snapshot encoded since, is about to be submitted.
void before_frame_submit();
// The frame encoder was released unsubmitted: its snapshots never ran and their slots are free again.
void frame_dropped();
// Maps the snapshots whose frame encoder was submitted.
void after_submit();
bool read_latest(std::uint16_t x, std::uint16_t y, std::uint32_t& out);

namespace testing {
void reset();
bool snapshot_requested();
void set_latest(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> values);
}  // namespace testing

}  // namespace orlith::gfx::depth_peek

extern "C" {
bool orlith_peek_z(std::uint16_t x, std::uint16_t y, std::uint32_t* out);
bool orlith_peek_argb(std::uint16_t x, std::uint16_t y, std::uint32_t* out);
bool orlith_color_peek_ready();
}

namespace orlith::gfx {
void color_peek_reset();
}
