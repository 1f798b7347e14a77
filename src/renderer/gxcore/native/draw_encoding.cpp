/*
 * Encodes recorded draws into a WebGPU render pass. render picks a pipeline, build_parts splits
 * the draw into pieces that can share one set of blended data, and draw_part binds and draws a
 * piece. g_pass mirrors what the pass has bound so that repeated binds are dropped; it describes a
 * single pass, so reset_pass_state has to run before the first draw of a new one. g_pass and
 * g_parts are globals without a lock, so only one thread at a time may encode.
 */
#include <stdexcept>
#include <vector>

#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/interp_staging.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"

namespace orlith::gfx::gxcore {

namespace {

// Stands for nothing bound, or for a group bound without a dynamic offset. The offsets are kept in
// 64 signed bits so that no 32-bit offset can equal it.
constexpr std::int64_t kNone = -1;

// What the encoder has bound in the current render pass.
struct PassState {
  const void* vertexBuffer = nullptr;
  std::uint64_t vertexOffset = 0;
  bool indexBound = false;
  std::uint64_t pipeline = 0;
  const void* group1 = nullptr;
  std::int64_t group1Offset = kNone;
  const void* group2 = nullptr;
  std::int64_t group2Offset = kNone;
  std::uint64_t group3 = 0;
};

struct DrawPart {
  Range vertexUniform;  // size 0: the draw's own
  Range vertices;       // size 0: the shared vertex buffer
  Range pixelUniform;   // size 0: the draw's own
  std::uint32_t firstIndex = 0;
  std::uint32_t indexCount = 0;
  // Where the piece starts within its batch, in vertices; the recorded indices already include it.
  std::uint32_t baseVertex = 0;
};

PassState g_pass;
std::vector<DrawPart> g_parts;

// A uber_mode setting of 0 or more wins over ubershader_mode(), which is asked once and then kept
// for the whole process.
bool uber_forced() {
  static const bool forced = ubershader_mode() == 2;
  const int chosen = settings().uber_mode;
  return chosen >= 0 ? chosen == 2 : forced;
}

// A new pipeline may use other layouts, so the records of groups 1 to 3 are forgotten and the next
// binds go through. Vertex and index buffers do not depend on the pipeline and stay remembered. On
// false the records are untouched.
bool set_pipeline(std::uint64_t handle, const wgpu::RenderPassEncoder& pass) {
  if (!bind_pipeline(handle, pass)) return false;
  if (handle != g_pass.pipeline) {
    g_pass.pipeline = handle;
    g_pass.group1 = nullptr;
    g_pass.group1Offset = kNone;
    g_pass.group2 = nullptr;
    g_pass.group2Offset = kNone;
    g_pass.group3 = 0;
  }
  return true;
}

// For groups 1 and 2 only, as any other number would be recorded as group 2. The offset is
// compared too, because draws share one bind group and differ in the dynamic offset.
void bind_uniform(const wgpu::RenderPassEncoder& pass, std::uint32_t group, const wgpu::BindGroup& bindGroup,
                  std::uint32_t offset) {
  const void*& bound = group == 1 ? g_pass.group1 : g_pass.group2;
  std::int64_t& boundOffset = group == 1 ? g_pass.group1Offset : g_pass.group2Offset;
  if (bound == bindGroup.Get() && boundOffset == offset) return;
  pass.SetBindGroup(group, bindGroup, 1, &offset);
  bound = bindGroup.Get();
  boundOffset = offset;
}

// Group 3 holds nothing but textures, so comparing handles is enough and a repeat skips the
// lookup. Group 2 shares its record with bind_uniform, so there the bind group itself is compared,
// together with the missing offset.
void bind_textures(const wgpu::RenderPassEncoder& pass, std::uint32_t group, std::uint64_t handle) {
  if (group == 3) {
    if (g_pass.group3 == handle) return;
    pass.SetBindGroup(3, find_bind_group(handle));
    g_pass.group3 = handle;
    return;
  }
  const wgpu::BindGroup bindGroup = find_bind_group(handle);
  if (g_pass.group2 == bindGroup.Get() && g_pass.group2Offset == kNone) return;
  pass.SetBindGroup(2, bindGroup);
  g_pass.group2 = bindGroup.Get();
  g_pass.group2Offset = kNone;
}

void bind_vertices(const wgpu::RenderPassEncoder& pass, const wgpu::Buffer& buffer, std::uint64_t offset,
                   std::uint64_t size) {
  if (g_pass.vertexBuffer == buffer.Get() && g_pass.vertexOffset == offset && size == wgpu::kWholeSize) return;
  pass.SetVertexBuffer(0, buffer, offset, size);
  // A sized binding is never reused, since the next draw's size may differ.
  g_pass.vertexBuffer = size == wgpu::kWholeSize ? buffer.Get() : nullptr;
  g_pass.vertexOffset = offset;
}

void draw_part(const DrawData& data, const DrawPart& part, const wgpu::RenderPassEncoder& pass) {
  if (part.vertexUniform.size != 0) {
    bind_uniform(pass, 1, g_interpUniformBindGroup, part.vertexUniform.offset);
  } else {
    bind_uniform(pass, 1, g_uniformBindGroup, data.vertexUniform.offset);
  }
  std::int32_t baseVertex = 0;
  // The indices of a batch member count from the start of the batch, while its blended vertices
  // begin at their own offset. Binding baseVertex strides earlier makes the two agree: with a base
  // of 100, index 100 reads the first blended vertex. Where the subtraction would go below zero,
  // the recorded vertices are drawn instead.
  const std::uint64_t shift = static_cast<std::uint64_t>(kVertexStride) * part.baseVertex;
  if (part.vertices.size != 0 && part.vertices.offset >= shift) {
    bind_vertices(pass, g_interpVertexBuffer, part.vertices.offset - shift, wgpu::kWholeSize);
  } else if (data.vertexRange.offset % kVertexStride == 0) {
    // A start on a whole stride goes into baseVertex and the buffer stays bound at 0, so
    // consecutive draws need no new binding.
    bind_vertices(pass, g_vertexBuffer, 0, wgpu::kWholeSize);
    baseVertex = static_cast<std::int32_t>(data.vertexRange.offset / kVertexStride);
  } else {
    bind_vertices(pass, g_vertexBuffer, data.vertexRange.offset, data.vertexRange.size);
  }
  pass.DrawIndexed(part.indexCount, 1, part.firstIndex, baseVertex, 0);
}

// Fills g_parts with one part for real frames, for draws without a helper job and for single
// draws. An interpolated batch becomes one part if its blended ranges line up, else one part per
// member.
void build_parts(const DrawData& data) {
  g_parts.clear();
  const bool real = !frame_interp::encoding_interpolated();
  const std::uint32_t step = real ? 0 : std::min<std::uint32_t>(interp_replay_step(), kMaxInterpSteps - 1);
  DrawPart batch;
  // Indices are 16 bits wide, so the byte offset is halved.
  batch.firstIndex = data.indexRange.offset / 2;
  batch.indexCount = data.indexCount;
  if (!real) {
    if (data.interpJob == -1) {
      // Ranges blended during recording exist for the first step only; later steps draw the
      // recorded data.
      if (step == 0) {
        batch.vertexUniform = data.interpUniform;
        batch.vertices = data.interpVertices;
      }
    } else {
      const InterpRanges ranges = interp_job_ranges(data.interpJob);
      batch.vertexUniform = ranges.vertexUniform[step];
      batch.vertices = ranges.vertices[step];
      batch.pixelUniform = ranges.pixelUniform[step];
    }
  }
  if (real || data.interpJob == -1 || data.batchDrawCount <= 1) {
    g_parts.push_back(batch);
    return;
  }
  // One call can cover the batch only if all members use the first one's uniforms and their
  // blended vertices lie where the rebased indices look for them: a member with base 100 must
  // start 100 strides after the first. Blended and unblended members cannot mix, since they read
  // different buffers.
  bool uniform = true;
  const bool firstHasVertices = batch.vertices.size != 0;
  for (std::uint32_t j = 1; j < data.batchDrawCount && uniform; ++j) {
    const InterpRanges r = interp_job_ranges(data.interpJob + static_cast<std::int32_t>(j));
    const BatchDraw member = batch_draw(static_cast<std::uint32_t>(data.firstBatchDraw) + j);
    uniform = r.vertexUniform[step] == batch.vertexUniform && r.pixelUniform[step] == batch.pixelUniform;
    const bool hasVertices = r.vertices[step].size != 0;
    if (hasVertices != firstHasVertices) uniform = false;
    if (uniform && hasVertices &&
        r.vertices[step].offset != batch.vertices.offset + std::uint64_t{kVertexStride} * member.baseVertex) {
      uniform = false;
    }
  }
  if (uniform) {
    g_parts.push_back(batch);
    return;
  }
  // The members' indices lie one after another, so the start advances by the count of the member
  // just added.
  std::uint32_t first = data.indexRange.offset / 2;
  for (std::uint32_t j = 0; j < data.batchDrawCount; ++j) {
    const BatchDraw member = batch_draw(static_cast<std::uint32_t>(data.firstBatchDraw) + j);
    const InterpRanges r = interp_job_ranges(data.interpJob + static_cast<std::int32_t>(j));
    DrawPart part;
    part.firstIndex = first;
    part.indexCount = member.indexCount;
    part.baseVertex = member.baseVertex;
    part.vertexUniform = r.vertexUniform[step];
    part.vertices = r.vertices[step];
    part.pixelUniform = r.pixelUniform[step];
    g_parts.push_back(part);
    first += member.indexCount;
  }
}

// Draws geometry that owns its vertex and index buffers, without batching, interpolation or the
// uber route. An unavailable pipeline throws here, whereas render leaves such a draw out.
void render_resident(const DrawData& data, const wgpu::RenderPassEncoder& pass) {
  const ResidentGeometry& geometry = *data.residentGeometry;
  const auto draw = [&] {
    bind_uniform(pass, 1, g_uniformBindGroup, data.vertexUniform.offset);
    pass.SetVertexBuffer(0, geometry.vertexBuffer, 0, wgpu::kWholeSize);
    // The buffers bound here bypass the records, so clearing them makes the next ordinary draw
    // bind the shared buffers again.
    g_pass.vertexBuffer = nullptr;
    pass.SetIndexBuffer(geometry.indexBuffer, wgpu::IndexFormat::Uint16, 0, wgpu::kWholeSize);
    g_pass.indexBound = false;
  };
  if (data.depthPipeline != 0) {
    if (!set_pipeline(data.depthPipeline, pass))
      throw std::runtime_error("Native resident shader pipeline is unavailable");
    draw();
    pass.DrawIndexed(data.indexCount, 1, 0, 0, 0);
  }
  if (!set_pipeline(data.pipeline, pass)) throw std::runtime_error("Native resident shader pipeline is unavailable");
  draw();
  bind_uniform(pass, 2, g_uniformBindGroup, data.pixelUniform.offset);
  if (data.textureBindGroup != 0) bind_textures(pass, 3, data.textureBindGroup);
  pass.DrawIndexed(data.indexCount, 1, 0, 0, 0);
}

}  // namespace

// A new render pass starts with nothing bound, so records from the last one would suppress binds
// that are needed.
void reset_pass_state() { g_pass = {}; }

void render(const DrawData& data, const wgpu::RenderPassEncoder& pass) {
  if (data.residentGeometry != nullptr) {
    render_resident(data, pass);
    return;
  }
  bool uber = false;
  if (uber_forced() && data.uberPipeline != 0) {
    if (!set_pipeline(data.uberPipeline, pass)) {
      note_draw_left_out(data.batchDrawCount);
      return;
    }
    uber = true;
  } else {
    // The depth pipeline is set last so that it is the bound one when the depth draws below begin.
    // If either is unavailable, the uber pipeline stands in where the draw has one.
    const bool ready =
        set_pipeline(data.pipeline, pass) && (data.depthPipeline == 0 || set_pipeline(data.depthPipeline, pass));
    if (!ready) {
      if (data.uberPipeline != 0 && set_pipeline(data.uberPipeline, pass)) {
        note_ubershader_draw();
        uber = true;
      } else {
        note_draw_left_out(data.batchDrawCount);
        return;
      }
    }
  }
  build_parts(data);
  if (!g_pass.indexBound) {
    pass.SetIndexBuffer(g_indexBuffer, wgpu::IndexFormat::Uint16, 0, wgpu::kWholeSize);
    g_pass.indexBound = true;
  }
  if (uber) {
    bind_uniform(pass, 2, g_uniformBindGroup, data.uberUniform.offset);
    bind_textures(pass, 3, data.uberBindGroup);
    for (const DrawPart& part : g_parts) draw_part(data, part, pass);
    return;
  }
  // Depth is laid down for all parts before any colour. The switch back to the main pipeline drops
  // the group records, so the uniforms are bound again for the second round.
  if (data.depthPipeline != 0) {
    for (const DrawPart& part : g_parts) draw_part(data, part, pass);
    if (!set_pipeline(data.pipeline, pass)) return;
  }
  // Without a pixel uniform the textures take group 2; with one, the uniform takes group 2 and the
  // textures move to group 3.
  if (data.hasPixelUniform == 0) {
    if (data.textureBindGroup != 0) bind_textures(pass, 2, data.textureBindGroup);
    for (const DrawPart& part : g_parts) draw_part(data, part, pass);
    return;
  }
  if (data.textureBindGroup != 0) bind_textures(pass, 3, data.textureBindGroup);
  for (const DrawPart& part : g_parts) {
    if (part.pixelUniform.size != 0) {
      bind_uniform(pass, 2, g_interpUniformBindGroup, part.pixelUniform.offset);
    } else {
      bind_uniform(pass, 2, g_uniformBindGroup, data.pixelUniform.offset);
    }
    draw_part(data, part, pass);
  }
}

}  // namespace orlith::gfx::gxcore
