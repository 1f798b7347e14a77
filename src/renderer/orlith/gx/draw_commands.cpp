// Draw commands: the size of one vertex of a format, index lists for every primitive, and the hand-over
// of triangle-type draws to the retail batch and of lines and points to draw recording.
#include <stdexcept>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/log_modules.hpp"

namespace orlith::gx::fifo {
namespace {

// Kept between draws for its capacity. Its contents matter only while draw_prim records one line
// or point draw.
std::vector<u16> handle_draw_unmerged_idxBuf;

// Two triangles over the corners 0 to 3. Lines and points repeat this quad once per instance
// instead of indexing their own vertices.
constexpr u16 kUnitQuad[] = {0, 1, 3, 3, 2, 0};

bool is_batched(u32 primitive) {
  return primitive == GX_QUADS || primitive == GX_TRIANGLES || primitive == GX_TRIANGLESTRIP ||
         primitive == GX_TRIANGLEFAN;
}

// Drops an incomplete last primitive: 10 vertices give 8 for quads and 9 for triangles. Strips and
// fans use every vertex.
u32 batched_run(u32 primitive, u32 count) {
  if (primitive == GX_QUADS) return count / 4 * 4;
  if (primitive == GX_TRIANGLES) return count / 3 * 3;
  return count;
}

bool is_three_index_normal(u32 format) { return g_gxState.vtxFmts[format][GX_VA_NRM].cnt == GX_NRM_NBT3; }

}  // namespace

// Adds up the enabled attributes: an index takes one or two bytes, three times that for a
// three-index normal, and direct data takes component size times count. A 16-bit position index,
// an 8-bit three-index normal and a 16-bit texture index give 2 + 3 + 2 = 7 bytes. The size is
// remembered only on success, so an invalid format throws again at the next attempt.
u32 calculate_last_vtx_size(u32 format) {
  const GXState& s = g_gxState;
  u64 size = 0;
  for (u32 attr = 0; attr < kVertexAttrCount; ++attr) {
    const u32 desc = s.vtxDescs[attr];
    if (desc == GX_NONE) continue;
    const bool triple = attr == GX_VA_NRM && is_three_index_normal(format);
    if (desc == GX_INDEX8) {
      size += triple ? 3 : 1;
    } else if (desc == GX_INDEX16) {
      size += triple ? 6 : 2;
    } else {
      const VtxAttrFmt& fmt = s.vtxFmts[format][attr];
      if (!attr_pair_valid(attr, fmt.cnt, fmt.type)) {
        throw std::runtime_error("Native retail vertex format names an unsupported component type");
      }
      size += u64{comp_type_size(attr, fmt.type)} * comp_cnt_count(attr, fmt.cnt);
    }
  }
  g_gxState.lastVtxSize = static_cast<u16>(size);
  g_gxState.lastVtxFmt = format;
  return static_cast<u32>(size);
}

// The remembered size holds for one format at a time and ends when handle_cp sees a layout change.
u32 vertex_size(u32 format) {
  if (g_gxState.lastVtxFmt == format) return g_gxState.lastVtxSize;
  return calculate_last_vtx_size(format);
}

// Appends to the list and returns how many indices were added. The base shifts them to where the
// draw's vertices start in the batch.
u32 prepare_idx_buffer(std::vector<u16>& out, u32 primitive, u16 base, u16 count) {
  if (count == 0) return 0;
  const std::size_t start = out.size();
  switch (primitive) {
    case GX_QUADS:
      for (u32 q = 0; q + 3 < count; q += 4) {
        const u16 b = static_cast<u16>(base + q);
        out.insert(out.end(), {b, static_cast<u16>(b + 1), static_cast<u16>(b + 2), static_cast<u16>(b + 2),
                               static_cast<u16>(b + 3), b});
      }
      break;
    case GX_TRIANGLES:
      for (u32 i = 0; i < count; ++i) out.push_back(static_cast<u16>(base + i));
      break;
    case GX_TRIANGLESTRIP:
    case GX_TRIANGLEFAN:
      // Fewer than three vertices form no triangle, so nothing is added.
      if (count < 3) break;
      out.insert(out.end(), {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)});
      for (u32 k = 3; k < count; ++k) {
        const u16 v = static_cast<u16>(base + k);
        if (primitive == GX_TRIANGLEFAN) {
          out.insert(out.end(), {base, static_cast<u16>(v - 1), v});
        } else if (k & 1) {
          // Odd strip triangles swap their first two vertices to keep the same winding. Five
          // vertices from base 0 give 0 1 2, 2 1 3, 2 3 4.
          out.insert(out.end(), {static_cast<u16>(v - 1), static_cast<u16>(v - 2), v});
        } else {
          out.insert(out.end(), {static_cast<u16>(v - 2), static_cast<u16>(v - 1), v});
        }
      }
      break;
    case GX_LINES:
    case GX_LINESTRIP:
    // Base and count play no part here; the instance count decides how many lines or points
    // appear.
    case GX_POINTS: out.insert(out.end(), std::begin(kUnitQuad), std::end(kUnitQuad)); break;
    default: kFifoLog.fatal("unsupported primitive type {}", primitive);
  }
  return static_cast<u32>(out.size() - start);
}

void draw_prim(u32 primitive, u32 format, u16 count, std::span<const u8> vertices) {
  RetailBatch& batch = machine_batch;
  if (is_batched(primitive)) {
    if (count == 0) return;
    const u32 size = vertex_size(format);
    if (size == 0 || vertices.size() < u64{size} * count) {
      throw std::runtime_error("Native retail batch vertex input truncated");
    }
    // One batch has one format and a vertex limit: with 4000 vertices waiting, a draw of 100
    // flushes first. A single draw above the limit still goes whole into the empty batch, where
    // 16-bit indices can reach all of a u16 count.
    if (batch.vertexCount != 0 && (batch.format != format || batch.vertexCount + count > kMaxBatchVertices)) {
      machine_flush_batch();
    }
    batch.format = format;
    machine_accumulate_array_sizes(format, count, vertices, batch.arraySizes);
    const u32 run = batched_run(primitive, count);
    if (run > 2) {
      // Must run before vertexCount grows, because the old count is the index of this draw's first
      // vertex.
      prepare_idx_buffer(batch.indices, primitive, static_cast<u16>(batch.vertexCount), static_cast<u16>(run));
    }
    // Vertices of an incomplete last primitive are copied too, though no index names them. Bytes
    // and vertexCount thus stay in step, and the base of the next draw is right.
    batch.vertices.insert(batch.vertices.end(), vertices.begin(), vertices.begin() + u64{size} * count);
    batch.vertexCount += count;
    return;
  }

  // Triangles batched earlier must be recorded before this draw to keep the stream's order.
  machine_flush_batch();
  const u32 size = vertex_size(format);
  const u64 bytes = u64{size} * count;
  if (vertices.size() < bytes) throw std::runtime_error("Native retail batch vertex input truncated");
  machine_raster();
  machine_efb_state();
  FrameSink& sink = frame_sink();
  sink.retail_draw();
  ArrayExtents extents{};
  machine_accumulate_array_sizes(format, count, vertices, extents);
  machine_prepare_arrays(extents, bytes, u64{count} * 12);
  handle_draw_unmerged_idxBuf.clear();
  prepare_idx_buffer(handle_draw_unmerged_idxBuf, primitive, 0, count);
  GxDraw draw;
  draw.primitive = primitive;
  draw.vertexFormat = format;
  draw.vertexCount = count;
  draw.vertices = vertices.first(static_cast<std::size_t>(bytes));
  // Refers to the shared scratch list, which is cleared right after record_draw, so the indices
  // are there only for the length of that call.
  draw.indices = handle_draw_unmerged_idxBuf;
  draw.arrayExtents = extents;
  sink.record_draw(draw);
  handle_draw_unmerged_idxBuf.clear();
}

}  // namespace orlith::gx::fifo
