// The retail draw batch: consecutive triangle-type draws of one vertex format become one recorded
// triangle list, flushed when anything that could change their appearance arrives. Also the per-format
// plan of indexed vertex fields, the extent of each array the draws reference, and the staging check
// before every recorded retail draw.
#include <stdexcept>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"

namespace orlith::gx::fifo {

RetailBatch machine_batch;
RetailMirrors machine_mirrors;

namespace {

// One plan for each vertex format, built on first use. A plan depends on the descriptors and
// formats in g_gxState, so invalidate_vertex_plans must run after either changes.
std::array<VertexPlan, 8> machine_vertex_plans;
// The last nonzero stamp seen for each array; a different one means that its cached range is out
// of date.
std::array<u64, kAttrCount> s_arrayVersions{};

constexpr u64 kArrayStagingSlack = 256;
constexpr u64 kUniformReserveShifted = 0x8700;
constexpr u64 kUniformReserveTiled = 0x4B00;
constexpr u64 kUniformReservePlain = 0x1E00;

// Bytes of the array element that one index of an attribute names in a format.
u32 element_size(u32 format, u32 attr, bool three_index_normal) {
  const VtxAttrFmt& fmt = g_gxState.vtxFmts[format][attr];
  if (!attr_pair_valid(attr, fmt.cnt, fmt.type)) return 0;
  // With three indices per normal, each index names one vector and not the whole set: 3
  // components, so 12 bytes for 4-byte values.
  const u32 components = three_index_normal ? 3 : comp_cnt_count(attr, fmt.cnt);
  return comp_type_size(attr, fmt.type) * components;
}

// Walks the attributes in stream order while summing their sizes. Direct data just advances the
// offset; indexed attributes from GX_VA_POS on also become fields. An 8-bit position index, three
// 16-bit normal indices and an 8-bit color index give offsets 0, 1 and 7 and a vertex size of 8.
// The valid flag is set last, so a throw leaves a plan that will be rebuilt.
void build_plan(u32 format, VertexPlan& plan) {
  plan = VertexPlan{};
  u64 running = 0;
  for (u32 attr = 0; attr < kVertexAttrCount; ++attr) {
    const u32 desc = g_gxState.vtxDescs[attr];
    if (desc == GX_NONE) continue;
    if (desc == GX_DIRECT) {
      const VtxAttrFmt& fmt = g_gxState.vtxFmts[format][attr];
      if (!attr_pair_valid(attr, fmt.cnt, fmt.type)) {
        throw std::runtime_error("Native retail vertex format names an unsupported component type");
      }
      running += u64{comp_type_size(attr, fmt.type)} * comp_cnt_count(attr, fmt.cnt);
    } else {
      const u32 index_size = desc == GX_INDEX8 ? 1 : 2;
      const bool triple = attr == GX_VA_NRM && g_gxState.vtxFmts[format][GX_VA_NRM].cnt == GX_NRM_NBT3;
      const u32 index_count = triple ? 3 : 1;
      if (attr >= GX_VA_POS) {
        if (plan.fieldCount == plan.fields.size()) throw std::runtime_error("Too many indexed vertex fields");
        plan.fields[plan.fieldCount++] =
            PlanField{static_cast<u32>(running), attr, index_size, index_count, element_size(format, attr, triple)};
      }
      running += u64{index_size} * index_count;
    }
    if (running > 0xFFFFFFFFu) throw std::runtime_error("Vertex layout overflow");
  }
  plan.vertexSize = static_cast<u32>(running);
  plan.valid = true;
}

u64 uniform_reserve() {
  if (machine_overlay.shiftX != 0) return kUniformReserveShifted;
  return machine_overlay.tileMask != 0 ? kUniformReserveTiled : kUniformReservePlain;
}

}  // namespace

const VertexPlan& machine_vertex_plan(u32 format) {
  VertexPlan& plan = machine_vertex_plans[format & 7];
  if (!plan.valid) build_plan(format & 7, plan);
  return plan;
}

void invalidate_vertex_plans() {
  for (auto& plan : machine_vertex_plans) plan.valid = false;
}

// Scans every index in the vertex data for the largest of each field and turns it into a byte
// extent. Extents are merged by maximum, so repeated calls with the same extents cover several
// draws. Input longer than the vertices need is accepted; shorter input throws.
void machine_accumulate_array_sizes(u32 format, u16 count, std::span<const u8> vertices, ArrayExtents& extents) {
  if (count == 0) return;
  const VertexPlan& plan = machine_vertex_plan(format);
  if (u64{plan.vertexSize} * count > vertices.size()) {
    throw std::runtime_error("Native retail batch vertex input truncated");
  }
  for (u32 f = 0; f < plan.fieldCount; ++f) {
    const PlanField& field = plan.fields[f];
    u32 largest = 0;
    for (u32 k = 0; k < count; ++k) {
      const u8* index = vertices.data() + u64{k} * plan.vertexSize + field.offset;
      for (u32 i = 0; i < field.indexCount; ++i) {
        const u32 value = field.indexSize == 1 ? index[i] : sablon::load_be16(index + 2 * i);
        largest = std::max(largest, value);
      }
    }
    // The last element reaches the larger of a stride and its own size past its start.
    const u64 stride = g_gxState.arrays[field.attr].stride;
    // With a largest index of 9, stride 12 and 12-byte elements, the extent is 108 + 12 = 120.
    // With stride 0 it is the element size alone.
    const u64 extent = u64{largest} * stride + std::max<u64>(stride, field.elementSize);
    if (extent > 0xFFFFFFFFu) throw std::runtime_error("Vertex array extent overflow");
    extents[field.attr] = std::max(extents[field.attr], static_cast<u32>(extent));
  }
}

// Makes sure that one draw fits the staging space, starting a new segment if it does not. The
// first test counts just the arrays whose cached range is too short. A new segment holds none of
// them, so the second test counts them all, and a draw that still does not fit throws.
void machine_prepare_arrays(const ArrayExtents& extents, u64 vertex_bytes, u64 index_bytes) {
  FrameSink& sink = frame_sink();
  u64 total = 0;
  u64 upload = 0;
  for (u32 attr = 0; attr < kAttrCount; ++attr) {
    if (extents[attr] == 0) continue;
    VertexArray& array = g_gxState.arrays[attr];
    const u64 stamp = sink.retail_array(array.data, extents[attr]);
    // This has to precede the size test below, so that an array with a new stamp counts as an
    // upload. A stamp of 0 carries no identity and changes nothing.
    if (stamp != 0 && stamp != s_arrayVersions[attr]) {
      array.cachedRange = {};
      s_arrayVersions[attr] = stamp;
      g_gxState.stateDirty = true;
    }
    total += u64{extents[attr]} + kArrayStagingSlack;
    if (array.cachedRange.size < extents[attr]) upload += u64{extents[attr]} + kArrayStagingSlack;
  }
  const u64 uniforms = uniform_reserve();
  if (sink.staging_has_capacity(vertex_bytes, index_bytes, uniforms, upload)) return;
  if (!sink.segment_frame()) throw std::runtime_error("Native retail staging segment failed");
  for (auto& array : g_gxState.arrays) array.cachedRange = {};
  g_gxState.stateDirty = true;
  if (!sink.staging_has_capacity(vertex_bytes, index_bytes, uniforms, total)) {
    throw std::runtime_error("Native retail draw exceeds an empty staging segment");
  }
}

void discard_batch() {
  machine_batch.vertexCount = 0;
  machine_batch.arraySizes = {};
  machine_batch.vertices.clear();
  machine_batch.indices.clear();
}

// Records the collected draws as one triangle list. Preparing the arrays comes first because it
// can segment the frame and mark the state dirty. The batch is cleared after record_draw, as the
// draw refers to its vertices and indices. Vertices without indices are dropped. The vertex count
// must fit 16 bits, or the cast cuts it.
u32 machine_flush_batch() {
  RetailBatch& batch = machine_batch;
  if (batch.vertexCount == 0) return 0;
  if (batch.indices.empty()) {
    discard_batch();
    return 0;
  }
  const ArrayExtents extents = batch.arraySizes;
  machine_prepare_arrays(extents, batch.vertices.size(), batch.indices.size() * 2);
  machine_raster();
  machine_efb_state();
  FrameSink& sink = frame_sink();
  sink.retail_draw();
  GxDraw draw;
  draw.primitive = GX_TRIANGLES;
  draw.vertexFormat = batch.format;
  draw.vertexCount = static_cast<u16>(batch.vertexCount);
  draw.vertices = batch.vertices;
  draw.indices = batch.indices;
  draw.arrayExtents = extents;
  sink.record_draw(draw);
  discard_batch();
  return 0;
}

}  // namespace orlith::gx::fifo

// Returns 0 whenever it returns; a failed flush leaves as an exception and keeps the batch.
u32 morvik_orlith_retail_finish() { return orlith::gx::fifo::machine_flush_batch(); }

void morvik_orlith_retail_reset() {
  using namespace orlith::gx;
  fifo::machine_mirrors = {};
  fifo::invalidate_vertex_plans();
  fifo::machine_raster_state.projectionValid = false;
  fifo::machine_raster_state.viewportValid = false;
  fifo::machine_raster_state.dirty = true;
  // Nothing of the last session may outlive it, and a retained window skips the shutdown: a batch left
  // by a failed chunk and the guest pointers of its arrays go here too.
  fifo::discard_batch();
  // Strides and byte order survive the reset; what goes is the memory each array points to and its
  // cached range.
  for (auto& array : g_gxState.arrays) {
    array.data = nullptr;
    array.size = 0;
    array.cachedRange = {};
  }
}
