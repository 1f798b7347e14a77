// What the frame core needs of the units that record into it and of frame interpolation. The library's
// start-up installs the entries before the frame core starts; an entry left empty means that unit is not
// part of this build, so nothing of its kind is ever recorded (no GX draws without the GX path, no native
// draws without the native path, no in-between frames without interpolation).
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>

#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gpu/viewport.hpp"
#include "renderer/orlith/gx/draw_data.hpp"
#include "renderer/orlith/native/native_draw.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gfx {

// The GX state the frame start reads: clear colour and 24-bit clear depth, and whether the projection is
// orthographic (flat draws).
struct GxFrameState {
  std::array<float, 4> clearColor{0, 0, 0, 0};
  std::uint32_t clearDepth = 0xFFFFFF;
  bool orthographic = false;
};

struct CopyConversion {
  std::uint32_t format = 0;
  wgpu::TextureView source;
  Range uniforms;
  TextureHandle target;
  bool linear = false;
};

inline constexpr std::size_t kGxPipelineConfigSize = 2772;
inline constexpr std::uint32_t kGxPipelineConfigVersion = 19;

struct Neighbours {
  // GX path.
  void (*gx_initialize)() = nullptr;
  void (*gx_shutdown)() = nullptr;
  void (*gx_render)(const gx::DrawData&, const wgpu::RenderPassEncoder&) = nullptr;
  GxFrameState (*gx_frame_state)() = nullptr;
  webgpu::Viewport (*gx_map_logical_viewport)(const webgpu::Viewport&) = nullptr;
  ClipRect (*gx_map_logical_scissor)(const ClipRect&) = nullptr;
  webgpu::Viewport (*gx_current_viewport)() = nullptr;
  ClipRect (*gx_current_scissor)() = nullptr;
  void (*gx_clear_array_ranges)() = nullptr;  // the next packet stages the vertex arrays again
  wgpu::BindGroup (*gx_empty_texture_bind_group)() = nullptr;
  void (*gx_fifo_drain)() = nullptr;
  // The frame-buffer size of the last VI configuration; 640 x 480 before any.
  std::array<std::uint32_t, 2> (*vi_configured_fb_size)() = nullptr;
  // Builds a GX-path pipeline from a stored configuration of kGxPipelineConfigSize bytes.
  wgpu::RenderPipeline (*gx_create_pipeline)(const void* config) = nullptr;
  // False for a stored configuration holding a value the GX builders would overrun or refuse.
  bool (*gx_stored_config_usable)(const void* config) = nullptr;
  // Texture conversions.
  void (*textures_initialize)() = nullptr;
  void (*textures_shutdown)() = nullptr;
  bool (*copy_needs_conversion)(std::uint32_t format) = nullptr;
  void (*copy_run)(const wgpu::CommandEncoder&, const CopyConversion&) = nullptr;
  void (*copy_blit)(const wgpu::CommandEncoder&, const CopyConversion&) = nullptr;
  void (*palette_run)(const wgpu::CommandEncoder&, const tex_palette_conv::ConvRequest&) = nullptr;
  // Native draw path.
  void (*native_render)(const gxcore::DrawData&, const wgpu::RenderPassEncoder&) = nullptr;
  void (*native_reset_pass_state)() = nullptr;
  void (*native_wait_interp_jobs)() = nullptr;
  void (*native_shutdown)() = nullptr;
  wgpu::RenderPipeline (*native_create_pipeline)(const gxcore::PipelineConfig&) = nullptr;
  // Frame interpolation.
  bool (*interp_enabled)() = nullptr;
  bool (*interp_frame_skipped)() = nullptr;
  int (*interp_frame_steps)() = nullptr;
  bool (*interp_frame_verdict)() = nullptr;
  std::uint64_t (*interp_game_frame_number)() = nullptr;
  void (*interp_note_overload)(const char* reason) = nullptr;
  void (*interp_set_encoding_interpolated)(bool) = nullptr;
  bool (*interp_encoding_interpolated)() = nullptr;
  void (*interp_totals)(OrlithFrameInterpTotals*) = nullptr;
  bool (*interp_tracing)() = nullptr;
  bool (*interp_dump_frame)(std::uint64_t frame) = nullptr;
  // The folder frame dumps are written to; null or empty: none.
  const char* (*interp_dump_directory)() = nullptr;
};

// Installed while the frame core is down.
void install_neighbours(const Neighbours& neighbours);
const Neighbours& neighbours();

}  // namespace orlith::gfx
