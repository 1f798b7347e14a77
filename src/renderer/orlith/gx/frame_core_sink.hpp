// The frame sink that records the decoder's draws into the frame core: the draw's vertex and index bytes
// go to the recording frame's staging, the draw itself through push_gx_draw, and viewports, scissors,
// staging checks, EFB copies, offscreen targets and depth snapshots to the recording pass.
//
// The retail hooks stay inert here; the library's native GX session derives from this sink to answer
// them and installs its own instance with set_frame_sink.
#pragma once

#include "renderer/orlith/gx/frame_sink.hpp"

namespace orlith::gx {

class FrameCoreSink : public FrameSink {
 public:
  RenderTargetSize render_target_size() override;
  bool is_offscreen() override;
  void set_viewport(const webgpu::Viewport& viewport) override;
  void set_scissor(const gfx::ClipRect& scissor) override;
  bool staging_has_capacity(u64 vertex_bytes, u64 index_bytes, u64 uniform_bytes, u64 storage_bytes) override;
  bool segment_frame() override;
  void record_draw(const GxDraw& draw) override;
  void copy_texture(u8* destination, bool clear) override;
  void request_depth_snapshot() override;
  void begin_offscreen(u32 width, u32 height) override;
  void end_offscreen() override;
};

// Installs one process-wide FrameCoreSink as the decoder's sink; the library's start calls it once the
// frame core is up, and its stop calls the uninstall before the frame core goes down (the decoder then
// drops draws again).
void install_frame_core_sink();
void uninstall_frame_core_sink();

}  // namespace orlith::gx
