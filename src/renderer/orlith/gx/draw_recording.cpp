/*
 * Turns one draw and the current GX state into recorded draw commands. push_gx_draw stages the
 * vertex arrays, derives the pipeline and shader description, resolves textures and gathers it all
 * in a DrawParts. push_one then packs the uniform block from the global state and records the
 * command, so any state change meant for a draw must come before it. With an overlay active,
 * push_overlay records the same draw once or twice per selected tile, rewriting the global
 * projection and scissor for each part and restoring both at the end.
 */
#include "renderer/orlith/gx/draw_recording.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/draw_data.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/gx/pipeline_config.hpp"
#include "renderer/orlith/gx/state.hpp"
#include "renderer/orlith/gx/texture_resolution.hpp"
#include "renderer/orlith/gx/uniform_block.hpp"

namespace orlith::gx::fifo {
namespace {

constexpr u32 kUniformAlignment = 256;
constexpr f32 kLogicalWidth = 640;
constexpr f32 kLogicalHeight = 480;

// Where each draw's uniform block is packed, kept between draws for its capacity. Recording state, like
// the GX state it packs: one thread records at a time. Not thread-local, whose destructor on Windows
// would run after the thread's storage is freed.
std::vector<u8> g_uniformScratch;

// Arrays are staged once per frame; a later draw reading no further reuses the range.
BindGroupRanges stage_arrays(const std::array<u32, kAttrCount>& extents) {
  BindGroupRanges ranges{};
  for (u32 a = GX_VA_POS; a <= GX_VA_TEX7; ++a) {
    if (extents[a] == 0) continue;
    auto& array = g_gxState.arrays[a];
    // The extent comes from the indices in the draw, so it is capped at the bytes known to be
    // available behind the pointer.
    const u32 need = std::min(extents[a], array.size);
    if (array.data == nullptr || need == 0) continue;
    // With 600 bytes staged, a draw needing 400 reuses them, while one needing 900 stages the
    // array again from its start.
    if (array.cachedRange.size == 0 || array.cachedRange.size < need) {
      array.cachedRange = gfx::push_storage(array.data, need);
    }
    ranges[a - GX_VA_POS] = array.cachedRange;
  }
  return ranges;
}

// Everything one draw needs, built once. Between overlay tiles only the uniform range in the draw
// changes.
struct DrawParts {
  ShaderConfig config;
  ShaderInfo info;
  UniformInputs inputs;
  DrawData draw;
};

// Packs the uniform block from the current state and records the draw; a block past the uniform window
// is not drawn.
void push_one(DrawParts& parts, std::vector<u8>& scratch) {
  pack_uniform(parts.config, parts.info, parts.inputs, scratch);
  if (scratch.size() > kMaxUniformSize) {
    kGxLog.warn("Uniform size exceeds maximum: {} > {}", scratch.size(), kMaxUniformSize);
    return;
  }
  parts.draw.uniformRange = gfx::push_uniform(scratch.data(), scratch.size());
  gfx::push_draw_command(parts.draw);
}

using Row = std::array<f32, 4>;
Row combine(f32 a, const Row& x, f32 b, const Row& y) {
  return {a * x[0] + b * y[0], a * x[1] + b * y[1], a * x[2] + b * y[2], a * x[3] + b * y[3]};
}

// Row 3 yields the clip-space w, so adding a multiple of it to row 0 or 1 moves the picture by
// that amount after the perspective divide, while sx and sy scale it. It works from the saved
// base, not from the current projection, which still holds the previous tile's rows.
void draw_tile_part(DrawParts& parts, std::vector<u8>& scratch, const Mat4x4& base, f32 cx, f32 sx, f32 ty, f32 sy,
                    f32 shift, gfx::ClipRect scissor) {
  Mat4x4& p = g_gxState.projection;
  p[0] = combine(cx + shift, base[3], sx, base[0]);
  p[1] = combine(ty, base[3], sy, base[1]);
  p[2] = base[2];
  p[3] = base[3];
  g_gxState.stateDirty = true;
  set_logical_scissor(scissor);
  push_one(parts, scratch);
}

void push_overlay(DrawParts& parts, std::vector<u8>& scratch) {
  const RetailOverlay& o = machine_overlay;
  const Mat4x4 saved = g_gxState.projection;
  const gfx::ClipRect saved_scissor = g_gxState.logicalScissor;
  const u32 tiles = o.columns * o.rows;
  const u32 tile_w = o.columns != 0 ? o.width / o.columns : 0;
  // Guards the divisions below. More columns than pixels of width also end here, with a tile width
  // of 0; nothing is drawn then.
  if (tiles != 0 && tile_w > 0 && o.height != 0 && o.divisor != 0) {
    const u32 tile_h = o.height / o.rows;
    const f32 w = static_cast<f32>(tile_w), h = static_cast<f32>(tile_h);
    // Scales the picture to 72 percent of a tile, with a correction for aspect. A 640 by 480
    // overlay of 4 columns and 4 rows has tiles of 160 by 120; sy is 0.18, and so is sx if the
    // divisor is 4/3.
    const f32 sx = w * 0.72f / kLogicalWidth * (static_cast<f32>(o.width) / static_cast<f32>(o.height)) / o.divisor;
    const f32 sy = 0.72f * h / static_cast<f32>(o.height);
    // The mask has 32 bits, so tiles beyond the 32nd cannot be selected and a larger shift would
    // be undefined.
    for (u32 k = 0; k < tiles && k < 32; ++k) {
      if ((o.tileMask & (1u << k)) == 0) continue;
      const u32 row = k / o.columns, column = k % o.columns;
      const f32 ty = 1 - (0.18f * h + h * static_cast<f32>(row)) * 2 / kLogicalHeight -
                     sy * (1 - static_cast<f32>(o.height) / kLogicalHeight);
      // The middle of the column, mapped from 0..640 to -1..1: with tiles 160 wide, column 0 gives
      // -0.75 and column 1 gives -0.25.
      const f32 cx = (static_cast<f32>(column) * w + w / 2) * 2 / kLogicalWidth - 1;
      const s32 x0 = static_cast<s32>(column * tile_w), y0 = static_cast<s32>(row * tile_h);
      if (o.shiftX == 0) {
        draw_tile_part(parts, scratch, saved, cx, sx, ty, sy, 0,
                       {x0, y0, static_cast<s32>(tile_w), static_cast<s32>(tile_h)});
        continue;
      }
      // With a shift, the tile is drawn as two parts, each with its own scissor. The cut is the
      // split in tile pixels, 320 being half the logical width: splitX 0.5, sx 0.18 and w 160 give
      // 28.8 + 80 + 0.5, cut to 109.
      const s32 cut =
          std::min(static_cast<s32>(std::trunc(o.splitX * 320 * sx + w / 2 + 0.5f)), static_cast<s32>(tile_w));
      if (cut > 0) draw_tile_part(parts, scratch, saved, cx, sx, ty, sy, 0, {x0, y0, cut, static_cast<s32>(tile_h)});
      // The right part starts where the split lands after the shift. Continuing the example, a
      // shift of 0.25 gives 123, so pixels 109 to 122 stay undrawn; a negative shift makes the
      // parts overlap instead.
      const s32 cut2 = std::max(static_cast<s32>(std::trunc((o.splitX + o.shiftX) * 320 * sx + w / 2 + 0.5f)), 0);
      if (cut2 < static_cast<s32>(tile_w)) {
        draw_tile_part(parts, scratch, saved, cx, sx, ty, sy, o.shiftX * sx,
                       {x0 + cut2, y0, static_cast<s32>(tile_w) - cut2, static_cast<s32>(tile_h)});
      }
    }
  }
  // Draws after this one read the same global state, so the projection and scissor must return to
  // their values from before the tiles.
  g_gxState.projection = saved;
  g_gxState.stateDirty = true;
  set_logical_scissor(saved_scissor);
}

}  // namespace

// Lines and points draw one quad per primitive: 7 vertices make 3 lines, 5 make a strip of 4. The
// zero test keeps an empty strip from wrapping around to a huge count.
u32 instance_count(u32 primitive, u32 vertex_count) {
  switch (primitive) {
    case GX_LINES: return vertex_count / 2;
    case GX_LINESTRIP: return vertex_count == 0 ? 0 : vertex_count - 1;
    case GX_POINTS: return vertex_count;
    default: return 1;
  }
}

void push_gx_draw(u32 primitive, u32 vertex_format, u16 vertex_count, gfx::Range vertices, gfx::Range indices,
                  u32 index_count, const std::array<u32, kAttrCount>& extents) {
  std::vector<u8>& scratch = g_uniformScratch;
  DrawParts parts;
  parts.inputs.ranges = stage_arrays(extents);
  parts.inputs.vtxStart = vertices.offset;
  PipelineConfig config = default_pipeline_config();
  populate_pipeline_config(config, primitive, vertex_format, std::max<u32>(webgpu::g_graphicsConfig.msaaSamples, 1));
  parts.config = config.shaderConfig;
  parts.info = build_shader_info(parts.config, kUniformAlignment);
  // Comes before the loop and build_bind_groups, so that sizes and bindings are taken from the
  // state after resolution.
  resolve_sampled_textures(parts.info);
  for (u32 j = 0; j < 8; ++j) {
    const auto& texture = g_gxState.boundTextures[j].texture;
    // Slots without a texture keep the default inputs.
    if (!texture) continue;
    parts.inputs.boundTextureWidth[j] = texture->size.width;
    parts.inputs.arbitraryMips[j] = texture->hasArbitraryMips;
  }
  DrawData& draw = parts.draw;
  draw.textureBindGroup = build_bind_groups(parts.info);
  draw.pipeline = gfx::pipeline_ref(config);
  draw.vertRange = vertices;
  draw.idxRange = indices;
  draw.vertexCount = vertex_count;
  draw.indexCount = index_count;
  draw.instanceCount = instance_count(primitive, vertex_count);
  draw.dstAlpha = config.dstAlpha;
  // The pipeline of lines and points culls nothing, but cull-all still keeps them off the EFB.
  draw.cullMode = g_gxState.cullMode;
  if (machine_overlay.tileMask == 0) {
    push_one(parts, scratch);
  } else {
    push_overlay(parts, scratch);
  }
}

}  // namespace orlith::gx::fifo
