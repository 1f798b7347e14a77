// The command stream decoder: walks GX command streams (the console's FIFO format) and applies each
// command to the GX state, the retail draw batch and the recorded frame.
//
// Two kinds of stream reach it. The library's own buffer is trusted: an unknown opcode there is a
// library fault and ends the process, and it alone may carry the private extension commands, which
// name host pointers. Guest bytes (FIFO chunks and every display list they call) are not: each command
// is checked against the stream's end before it is applied, private opcodes are unknown there, and any
// fault is a std::runtime_error that fails the session.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "base/types.hpp"
#include "renderer/orlith/gx/state.hpp"

namespace orlith::gx::fifo {

enum class StreamSource { Library, Guest };

// Decodes a complete stream.
void process(std::span<const u8> stream, StreamSource source);

// Display-list calls being decoded right now; calls nest at most 16 deep.
extern u32 s_display_list_depth;
inline constexpr u32 kMaxDisplayListDepth = 16;

void handle_cp(u8 reg, u32 value);
// An XF write of `count` big-endian words at `values`, starting at XF address `address`.
void handle_xf(u32 address, u32 count, const u8* values);
bool copy_xf_data(u32 address, const u8* values, u32 count);
void handle_bp(u32 word);
u32 decode_pixel_fmt(u32 pe_control, u32 color_mode1);

// Draws. The vertex size of a format throws when the guest's attribute formats name a component type
// or count that no vertex can carry.
u32 calculate_last_vtx_size(u32 format);
u32 vertex_size(u32 format);
u32 prepare_idx_buffer(std::vector<u16>& out, u32 primitive, u16 base, u16 count);
void draw_prim(u32 primitive, u32 format, u16 count, std::span<const u8> vertices);

// Retail batch.
struct PlanField {
  u32 offset = 0;
  u32 attr = 0;
  u32 indexSize = 0;
  u32 indexCount = 0;
  u32 elementSize = 0;  // bytes of the array element one index names
};
struct VertexPlan {
  bool valid = false;
  std::array<PlanField, 32> fields{};
  u32 vertexSize = 0;
  u32 fieldCount = 0;
};
using ArrayExtents = std::array<u32, kAttrCount>;

struct RetailBatch {
  std::vector<u8> vertices;
  std::vector<u16> indices;
  ArrayExtents arraySizes{};
  u32 format = 0;
  u32 vertexCount = 0;
};
inline constexpr u32 kMaxBatchVertices = 4096;

extern RetailBatch machine_batch;
u32 machine_flush_batch();
const VertexPlan& machine_vertex_plan(u32 format);
void invalidate_vertex_plans();
void machine_accumulate_array_sizes(u32 format, u16 count, std::span<const u8> vertices, ArrayExtents& extents);
void machine_prepare_arrays(const ArrayExtents& extents, u64 vertex_bytes, u64 index_bytes);
// Empties the batch without recording it.
void discard_batch();

// Retail mirrors, forgotten by a retail reset.
struct RetailMirrors {
  std::array<u8, 256> cpValid{};
  std::array<u32, 256> cp{};
  std::array<u8, 256> bpValid{};
};
extern RetailMirrors machine_mirrors;

// Raster framing of retail draws.
struct RetailRaster {
  std::array<f32, 6> viewport{};  // sx, sy, sz, ox, oy, oz
  bool viewportValid = false;
  Mat4x4 projection{};
  bool projectionValid = false;
  bool dirty = true;
  webgpu::Viewport rasterViewport{0, 0, 640, 480, 0, 1};
  gfx::ClipRect rasterScissor{0, 0, 640, 480};
  f32 viewScale = 1;
  f32 viewAnchorX = 0;
  f32 viewAnchorY = 0;
};
struct RetailOverlay {
  u32 columns = 0, rows = 0, tileMask = 0, width = 0, height = 0;
  f32 divisor = 0;
  f32 shiftX = 0;
  f32 splitX = 0;
};
extern RetailRaster machine_raster_state;
extern RetailOverlay machine_overlay;
void machine_raster();
void machine_efb_state();

// Private extension subcommands, decoded from the bytes just after the 0x50 opcode; returns the bytes
// consumed.
u64 handle_orlith(std::span<const u8> payload);

}  // namespace orlith::gx::fifo

namespace orlith::gx {

u32 logical_fb_width();
u32 logical_fb_height();
webgpu::Viewport map_logical_viewport(const webgpu::Viewport& viewport);
gfx::ClipRect map_logical_scissor(const gfx::ClipRect& scissor);
void set_logical_viewport(const webgpu::Viewport& viewport);
void set_render_viewport(const webgpu::Viewport& viewport);
void set_logical_scissor(const gfx::ClipRect& scissor);
void set_render_scissor(const gfx::ClipRect& scissor);

}  // namespace orlith::gx

extern "C" {
u32 morvik_orlith_retail_process(const u8* data, u32 size);
u64 morvik_orlith_retail_required(const u8* data, u32 size);
u32 morvik_orlith_retail_finish();
void morvik_orlith_retail_reset();
void morvik_orlith_retail_view_framing(f32 scale, f32 anchor_x, f32 anchor_y);
void morvik_orlith_retail_overlay(u32 columns, u32 rows, u32 tile_mask, u32 width, u32 height, f32 divisor);
void morvik_orlith_retail_overlay_split(f32 split_x, f32 shift_x);
}
