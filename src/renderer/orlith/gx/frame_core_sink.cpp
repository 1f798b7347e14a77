/*
 * Forwards the decoder's output to the frame core through one static sink object. Viewports,
 * scissors, draws and texture copies are dropped while no frame is recording; the other calls go
 * through regardless. A draw's bytes are staged first, and the resulting ranges are then passed to
 * push_gx_draw.
 */
#include "renderer/orlith/gx/frame_core_sink.hpp"

#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/offscreen.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gx/draw_recording.hpp"
#include "renderer/orlith/gx/efb_copy.hpp"

namespace orlith::gx {
namespace {

constexpr u32 kStagingAlignment = 4;

FrameCoreSink g_frameCoreSink;

// Outside a recording frame nothing is recorded: the frame start re-applies the current viewport and
// scissor, and a draw has no staging to land in.
bool recording() { return gfx::g_recordingFrame != nullptr; }

}  // namespace

RenderTargetSize FrameCoreSink::render_target_size() {
  const auto [width, height] = gfx::get_render_target_size();
  return {width, height};
}

bool FrameCoreSink::is_offscreen() { return gfx::is_offscreen(); }

void FrameCoreSink::set_viewport(const webgpu::Viewport& viewport) {
  if (recording()) gfx::set_viewport(viewport);
}

void FrameCoreSink::set_scissor(const gfx::ClipRect& scissor) {
  if (recording()) gfx::set_scissor(scissor);
}

bool FrameCoreSink::staging_has_capacity(u64 vertex_bytes, u64 index_bytes, u64 uniform_bytes, u64 storage_bytes) {
  // The zero fills a size that the sink interface does not carry.
  return gfx::staging_has_capacity(vertex_bytes, index_bytes, uniform_bytes, 0, storage_bytes);
}

bool FrameCoreSink::segment_frame() { return gfx::segment_frame(); }

// The spans in the draw need to stay valid just for this call if staging copies them, so the
// ranges, not the spans, go on to push_gx_draw.
void FrameCoreSink::record_draw(const GxDraw& draw) {
  if (!recording()) return;
  const gfx::Range vertices = gfx::push_verts(draw.vertices.data(), draw.vertices.size(), kStagingAlignment);
  // Staging takes the size in bytes, while push_gx_draw below takes the number of indices: six u16
  // indices are 12 bytes here and 6 there.
  const gfx::Range indices = gfx::push_indices(draw.indices.data(), draw.indices.size_bytes(), kStagingAlignment);
  fifo::push_gx_draw(draw.primitive, draw.vertexFormat, draw.vertexCount, vertices, indices,
                     static_cast<u32>(draw.indices.size()), draw.arrayExtents);
}

void FrameCoreSink::copy_texture(u8* destination, bool clear) {
  if (recording()) copy_tex(destination, clear);
}

void FrameCoreSink::request_depth_snapshot() { gfx::depth_peek::request_snapshot(); }

void FrameCoreSink::begin_offscreen(u32 width, u32 height) { gfx::begin_offscreen(width, height); }

void FrameCoreSink::end_offscreen() { gfx::end_offscreen(); }

void install_frame_core_sink() { set_frame_sink(&g_frameCoreSink); }

void uninstall_frame_core_sink() {
  // Removes the sink only if it is still the installed one, so a sink that replaced it stays in
  // place.
  if (&frame_sink() == &g_frameCoreSink) set_frame_sink(nullptr);
}

}  // namespace orlith::gx
