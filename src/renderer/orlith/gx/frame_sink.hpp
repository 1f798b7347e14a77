// What the command decoder hands on to the frame being recorded and to the live native GX session:
// draws with their vertex and index bytes, the render-target mapping, staging checks, EFB copies and
// the retail hooks. The GPU draw path installs its sink at start; with none installed the decoder
// behaves as with no session and no recording frame: state changes apply, draws are dropped.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "base/types.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/state.hpp"

namespace orlith::gx {

struct RenderTargetSize {
  u32 width = 0;
  u32 height = 0;
};

// One draw ready for recording: raw big-endian vertices and a u16 triangle-list (or unit quad) index run.
struct GxDraw {
  u32 primitive = 0;
  u32 vertexFormat = 0;
  u16 vertexCount = 0;
  std::span<const u8> vertices;
  std::span<const u16> indices;
  std::array<u32, kAttrCount> arrayExtents{};
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;

  // Retail hooks of the native GX session; with none live they answer as no session does.
  virtual bool retail_bp(u32 reg, u32 value) {
    (void)reg;
    (void)value;
    return false;
  }
  virtual void retail_draw() {}
  virtual u64 retail_array(const u8* data, u32 size) {
    (void)data;
    (void)size;
    return 0;
  }
  // A texture the session keeps for that guest range (a retained EFB copy), or empty.
  virtual gfx::TextureHandle retail_owned(const u8* data, u32 size, u32 width, u32 height, u32 format, u32 levels) {
    (void)data, (void)size, (void)width, (void)height, (void)format, (void)levels;
    return {};
  }
  // Brings host-retained data of the range up to date in guest memory before it is read.
  virtual void retail_observe(const u8* data, u32 size) { (void)data, (void)size; }
  // A stable identity and content generation for guest texels; false when the session gives none.
  virtual bool retail_texture(const u8* data, u32 size, u32 width, u32 height, u32 format, u32 levels, u32* id,
                              u32* generation) {
    (void)data, (void)size, (void)width, (void)height, (void)format, (void)levels, (void)id, (void)generation;
    return false;
  }

  // The recording pass.
  virtual RenderTargetSize render_target_size() { return {}; }
  virtual bool is_offscreen() { return false; }
  virtual void set_viewport(const webgpu::Viewport& viewport) { (void)viewport; }
  virtual void set_scissor(const gfx::ClipRect& scissor) { (void)scissor; }
  virtual bool staging_has_capacity(u64 vertex_bytes, u64 index_bytes, u64 uniform_bytes, u64 storage_bytes) {
    (void)vertex_bytes;
    (void)index_bytes;
    (void)uniform_bytes;
    (void)storage_bytes;
    return true;
  }
  virtual bool segment_frame() { return true; }
  virtual void record_draw(const GxDraw& draw) { (void)draw; }
  virtual void copy_texture(u8* destination, bool clear) {
    (void)destination;
    (void)clear;
  }

  // Private commands of the library's own stream.
  virtual void push_debug_group(std::string_view label) { (void)label; }
  virtual void pop_debug_group() {}
  virtual void insert_debug_marker(std::string_view label) { (void)label; }
  virtual void request_depth_snapshot() {}
  virtual void begin_offscreen(u32 width, u32 height) {
    (void)width;
    (void)height;
  }
  virtual void end_offscreen() {}
};

// The installed sink, or one that does nothing. Installing null restores the latter.
FrameSink& frame_sink();
void set_frame_sink(FrameSink* sink);

}  // namespace orlith::gx
