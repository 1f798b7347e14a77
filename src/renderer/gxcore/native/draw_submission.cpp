/*
 * Turns a draw plan into staged data and a recorded draw. submit_draw_plan applies viewport and
 * scissor, settles the textures, makes sure the staging segment has room, pushes uniforms,
 * vertices and indices, and then either extends the last recorded draw or records a new one. While
 * interpolation is active, a draw also goes to the helper through a ring of jobs, or is blended on
 * the spot when it is traced. The scratch buffers and caches are shared between calls without a
 * lock here, so the plans have to be submitted one at a time and in drawing order.
 */
#include <bit>
#include <cstdio>
#include <cstring>
#include <thread>

#include "renderer/gxcore/interpolation/draw_input.hpp"
#include "renderer/gxcore/native/draw_trace.hpp"
#include "renderer/gxcore/native/interp_helper.hpp"
#include "renderer/gxcore/native/native_path.hpp"
#include "renderer/gxcore/native/native_state.hpp"
#include "renderer/gxcore/native/positions_written.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/gxcore/shaders/key_facts.hpp"
#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gx/command_processor.hpp"

namespace orlith::gfx::gxcore {

namespace gx = gxnative::gxcore;

namespace {

constexpr float kXfOrigin = 342.0f;
constexpr float kDepthRange = 16777215.0f;
// As many vertices as a 16-bit index can tell apart, 0 to 65535.
constexpr std::uint32_t kMaxBatchVertices = 65536;
constexpr std::uint8_t kFallbackSamplerBytes[8] = {1, 1, 1, 1, 1, 0, 0xFF, 0};
constexpr std::uint8_t kCompareAlways = 7;

// The last single-texture bind group made on this thread and what it was made for.
struct SingleTextureGroup {
  WGPUTextureView view = nullptr;
  std::uint64_t sampler = 0;
  std::uint32_t frame = 0;
  std::uint32_t generation = 0;
  std::uint64_t handle = 0;
};
thread_local SingleTextureGroup t_singleTexture;

// Scratch for the shifted indices of a merged draw, kept between calls so that its storage is
// reused.
std::vector<std::uint16_t> g_rebased;
frame_interp::DrawInput g_tracedInput;
std::vector<float> g_tracedVertices;

// Packs the sampler into one number so that two can be compared at once; this relies on
// PlanSampler being eight plain bytes.
std::uint64_t sampler_bytes(const gx::PlanSampler& s) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, &s, sizeof bytes);
  return bytes;
}

// The plan gives half sizes and a centre, the recorder wants a corner and full sizes. With sx 320,
// sy -240, ox 662 and oy 582 the corner is (320 - 320, 240 - 240) = (0, 0) and the size 640 by
// 480. Depth runs from oz - sz to oz, so sz = oz = 16777215 gives 0 to 1.
void apply_viewport(const gx::DrawPlan& plan) {
  const auto& v = plan.viewport;  // sx, sy, sz, ox, oy, oz
  orlith::gx::set_logical_viewport({(v[3] - kXfOrigin) - v[0], (v[4] - kXfOrigin) + v[1], 2 * v[0], -2 * v[1],
                                    (v[5] - v[2]) / kDepthRange, v[5] / kDepthRange});
}

void apply_scissor(const gx::DrawPlan& plan) {
  ClipRect rect{static_cast<std::int32_t>(plan.scissor[0]), static_cast<std::int32_t>(plan.scissor[1]),
                static_cast<std::int32_t>(plan.scissor[2]), static_cast<std::int32_t>(plan.scissor[3])};
  // Only this exact rectangle gains a row, and only while keep_scissor_479 is off; any other
  // passes through unchanged.
  if (rect == ClipRect{0, 0, 640, 479} && !settings().keep_scissor_479) rect.height = 480;
  orlith::gx::set_logical_scissor(rect);
}

// The texture bind group of the generated shader: only the maps its stages sample, a lone map at bindings 0
// and 1. False when a named slot is missing, or a sampled one is not named or does not resolve.
bool texture_group(const gx::DrawPlan& plan, std::uint64_t* handle) {
  *handle = 0;
  const gx::ShaderKey& key = plan.pipeline_key.shader;
  // Handle 0 with a true result means a draw without a texture group, which the encoder then does
  // not bind.
  if (key.textured == 0) return true;
  if (plan.texture_mask != 0) {
    // All slots named by the plan are checked, even those the shader does not sample; one missing
    // slot rejects the draw.
    for (std::uint32_t i = 0; i < 8; ++i) {
      if ((plan.texture_mask & (1u << i)) != 0 && plan.textures[i].present == 0) return false;
    }
    return bind_sampled_textures("GXCore Texture Bind Group", key, plan.texture_mask, plan.textures, plan.samplers,
                                 handle) == SampledTextures::Bound;
  }
  if (plan.texture_set == 0) return true;
  const gx::PlanSampler& sampler = plan.samplers[plan.texmap & 7];
  const BoundTexture bound = bind_slot(plan.texture, sampler);
  // Unlike on the mask route above, an unresolved texture does not reject the draw here, which
  // goes on with handle 0.
  if (bound.texture == nullptr) return true;
  SingleTextureGroup& last = t_singleTexture;
  const WGPUTextureView view = bound.texture->view.Get();
  const std::uint32_t frame = current_frame();
  const std::uint32_t generation = pipeline_cache_generation();
  // The last handle is reused only while view, sampler, frame and cache generation all match. A
  // new frame or generation asks for the group again even if the texture is the same.
  if (last.handle != 0 && last.view == view && last.sampler == sampler_bytes(sampler) && last.frame == frame &&
      last.generation == generation) {
    *handle = last.handle;
    return true;
  }
  const TextureEntry entry{0, view, bound.sampler.Get()};
  *handle = texture_bind_group("GXCore Texture Bind Group", texture_bind_group_layout(1), &entry, 1);
  last = {view, sampler_bytes(sampler), frame, generation, *handle};
  return true;
}

// Tells whether the plan's vertex block equals the one last pushed in this frame. Equal nonzero
// ids settle it without touching the bytes; otherwise the blocks are compared. Frame id 0 never
// matches, and neither does a cached block of another size.
bool constants_unchanged(const gx::DrawPlan& plan) {
  const std::uint64_t frame = current_frame_id();
  const UniformCache& cache = g_vertexUniformCache;
  const bool same_frame = frame != 0 && frame == cache.frame && cache.range.size == kVertexBlockBytes;
  if (!same_frame) return false;
  if (plan.constants_id != 0 && plan.constants_id == g_pushedConstantsId) return true;
  return cache.bytes.size() == kVertexBlockBytes &&
         std::memcmp(cache.bytes.data(), &plan.vertex, kVertexBlockBytes) == 0;
}

// The uber route's data: its pipeline, its pixel block and a bind group of all eight slots. False when a
// texture does not resolve (the draw then carries no uber data).
struct UberData {
  std::uint64_t pipeline = 0;
  Range uniform;
  std::uint64_t bindGroup = 0;
};

bool uber_data(const gx::DrawPlan& plan, std::uint32_t samples, UberData* out) {
  const gx::ShaderKey& key = plan.pipeline_key.shader;
  const wgpu::TextureView empty = empty_texmap_view();
  gx::PlanSampler fallback_bytes;
  std::memcpy(&fallback_bytes, kFallbackSamplerBytes, sizeof fallback_bytes);
  const wgpu::Sampler fallback = sampler_ref(sampler_descriptor(fallback_bytes, 1));
  std::array<BoundTexture, 8> bound;
  std::array<TextureEntry, 8> entries{};
  // All slots start out with the white texture, because the group must fill every binding of the
  // layout however few maps the plan names.
  for (std::uint32_t i = 0; i < 8; ++i) entries[i] = {2 * i, empty.Get(), fallback.Get()};
  // The maps the shader samples: the stages' with a TEV program, else map 0 alone.
  const std::uint32_t maps = gx::shaders::used_texture_units(key);
  // Tells the shader, through extra[0] below, whether to read each map from its own unit or
  // everything from unit 0.
  const bool several = key.textured != 0 && key.tev_valid != 0 && key.num_tev_stages != 0 && std::popcount(maps) > 1;
  if (key.textured != 0) {
    if (plan.texture_mask != 0) {
      for (std::uint32_t i = 0; i < 8; ++i) {
        if ((plan.texture_mask & (1u << i)) == 0) continue;
        bound[i] = bind_slot(plan.textures[i].texture, plan.samplers[i]);
        if (bound[i].texture == nullptr) return false;
        entries[i] = {2 * i, bound[i].texture->view.Get(), bound[i].sampler.Get()};
      }
      // With one sampled map the shader reads unit 0, so that map's texture goes there too.
      const std::uint32_t lone = std::countr_zero(maps);
      // If only map 3 is sampled, its texture and sampler are copied to binding 0; the copy at
      // binding 6 stays but is not needed.
      if (!several && (plan.texture_mask & (1u << lone)) != 0)
        entries[0] = {0, entries[lone].view, entries[lone].sampler};
    } else if (plan.texture_set != 0) {
      bound[0] = bind_slot(plan.texture, plan.samplers[plan.texmap & 7]);
      if (bound[0].texture == nullptr) return false;
      // The single texture fills all slots, so it is found whichever unit is read.
      for (std::uint32_t i = 0; i < 8; ++i) entries[i] = {2 * i, bound[0].texture->view.Get(), bound[0].sampler.Get()};
    } else {
      return false;
    }
  }
  out->bindGroup = texture_bind_group("GXCore Ubershader Texture Bind Group", texture_bind_group_layout(kAllSlots),
                                      entries.data(), entries.size());
  // The uber pipeline keeps only the fixed-function state; the shader reads the key from the pixel block.
  PipelineConfig uber{};
  uber.pipeline_key = plan.pipeline_key;
  // Clearing the shader part lets draws that differ only in their shader share one uber pipeline.
  // Only dual_source is copied back from the draw's key, so it still separates pipelines.
  uber.pipeline_key.shader = {};
  uber.sample_count = samples;
  uber.pipeline_key.shader.alpha_comp0 = kCompareAlways;
  uber.pipeline_key.shader.alpha_comp1 = kCompareAlways;
  uber.pipeline_key.shader.dual_source = key.dual_source;
  uber.variant = kVariantUber;
  out->pipeline = pipeline_ref(uber);

  struct UberPixelBlock {
    gx::PixelShaderConstants pixel;
    gx::ShaderKey key;
    std::uint32_t zero;
    std::array<std::uint32_t, 4> extra;
  };
  static_assert(sizeof(UberPixelBlock) == kUberPixelBlockBytes);
  static UberPixelBlock block;
  block.pixel = plan.pixel;
  block.key = key;
  block.zero = 0;
  block.extra = {several ? 1u : 0u, 0, 0, 0};
  out->uniform = push_uniform_dedup(g_uberPixelUniformCache, &block, sizeof block, DedupHint::CompareBytes);
  return true;
}

// Fills the next job of the ring and returns its number within the frame, counted from 0. Waits by
// yielding while the ring is full. Constants equal to those already sent in the frame are left
// out, so the jobs have to be processed in order.
std::int32_t enqueue_helper_job(const gx::DrawPlan& plan, bool blend, bool unchanged, bool pixel_reused) {
  InterpHelper& h = ensure_interp_helper();
  const std::uint64_t frame = current_frame_id();
  // Restarting the numbers and clearing pixelSent makes the first job of a frame carry its
  // constants in full, so that no job leans on an earlier frame.
  if (frame != h.frame) {
    h.frame = frame;
    h.frameJobs = 0;
    h.pixelSent = false;
  }
  const std::uint64_t head = h.head.load(std::memory_order_relaxed);
  while (head - h.tail.load(std::memory_order_acquire) >= kInterpRing) std::this_thread::yield();
  // Jobs n and n + kInterpRing share an entry, so the wait above lasts until tail has moved past
  // the older one.
  InterpJob& job = h.jobs[head % kInterpRing];
  frame_interp::capture_draw(plan, job.input, blend);
  // The vertices are copied only when positions were captured for blending. Otherwise the list is
  // emptied, since the entry still holds what an earlier job left in it.
  if (!job.input.positions.empty()) {
    job.vertices.assign(plan.vertex_items.begin(), plan.vertex_items.end());
  } else {
    job.vertices.clear();
  }
  job.frame = frame;
  job.slot = recording_frame_slot();
  job.unchanged = unchanged;
  job.hasConstants = !(unchanged && h.frameJobs != 0);
  if (job.hasConstants) job.constants = plan.vertex;
  const bool tev = plan.pipeline_key.shader.tev_valid != 0;
  job.hasPixelUniform = tev;
  // Pixel constants need a flag of their own: earlier jobs of the frame may have had no TEV
  // program and so sent none, even if the job count is above 0.
  job.hasPixel = tev && !(pixel_reused && h.pixelSent);
  if (job.hasPixel) {
    job.pixel = plan.pixel;
    h.pixelSent = true;
  }
  // Publishes the job. The release order makes the fields written above visible to whoever reads
  // the new head with acquire, so nothing in the job may be changed after this line.
  h.head.store(head + 1, std::memory_order_release);
  // The helper is woken only when more than kWakeBurst jobs wait, so that a short run of draws
  // does not pay for a wake-up each time.
  if (head + 1 - h.tail.load(std::memory_order_acquire) > kWakeBurst && h.sleeping.load(std::memory_order_acquire)) {
    std::lock_guard lock{h.mutex};
    h.work.notify_one();
  }
  return static_cast<std::int32_t>(h.frameJobs++);
}

}  // namespace

// Returns false when the draw is not recorded: an invalid or empty plan, an unusable texture group
// or no staging room. Viewport and scissor are applied before the last two checks, so they hold
// even if the draw is then rejected.
bool submit_draw_plan(const gx::DrawPlan& plan) {
  if (plan.valid == 0 || plan.vertex_count == 0 || plan.indices.empty()) return false;
  const gx::ShaderKey& key = plan.pipeline_key.shader;
  const NativeSettings& s = settings();
  if (s.dump_frame != 0 && s.dump_frame == frame_interp::game_frame_number()) dump_draw(plan);
  if (plan.viewport_set != 0) apply_viewport(plan);
  if (plan.scissor_set != 0) apply_scissor(plan);

  std::uint64_t textureBindGroup = 0;
  if (!texture_group(plan, &textureBindGroup)) return false;
  // Has to be asked before the push below, after which the remembered id is that of this very
  // draw.
  const bool unchanged = constants_unchanged(plan);

  const bool active = frame_interp::enabled() && !frame_interp::frame_skipped();
  const bool traced = active && frame_interp::tracing();
  bool blend = false;
  if (active) {
    blend = frame_interp::may_blend_vertices(plan);
    // may_blend_vertices can rule blending out. After that, with interp_all_vertices off, a plan
    // that reads its positions from an array must also pass positions_written; direct vertices
    // need no such test.
    if (blend) {
      if (s.interp_all_vertices) {
        blend = true;
      } else if (plan.raw.direct != 0) {
        blend = plan.raw.direct != 0;
      } else if (plan.raw.position_array_needed != 0 && plan.raw.position_array != nullptr) {
        blend = positions_written(plan);
      }
    }
  }
  const gx::VertexShaderConstants* tracedConstants = nullptr;
  Range tracedVertices;
  TracedBlend tracedBlend;
  if (traced && blend_service_ready()) {
    // Blending keeps the results of one draw in shared slots, so the helper has to finish its jobs
    // before a draw is blended here.
    wait_interp_jobs();
    const BlendService& b = blend_service();
    frame_interp::capture_draw(plan, g_tracedInput, blend);
    tracedConstants = b.blend_draw(g_tracedInput, plan.vertex, unchanged, nullptr);
    // The blended positions and texture coordinates last only until the next draw is blended, so
    // they are copied into staging right below.
    tracedBlend = {tracedConstants, b.blended_positions(0), b.blended_texcoords(0), b.blended_texcoord_mask()};
    if (tracedBlend.positions != nullptr || tracedBlend.texcoords != nullptr) {
      tracedVertices = push_blended_vertices(recording_frame_slot(), plan.vertex_items, tracedBlend.positions,
                                             tracedBlend.texcoords, tracedBlend.texcoord_mask, g_tracedVertices);
    }
  }
  if (frame_interp::tracing()) trace_draw(plan, tracedBlend);

  const std::uint64_t itemBytes = static_cast<std::uint64_t>(plan.vertex_items.size()) * sizeof(float);
  const std::uint64_t indexBytes = static_cast<std::uint64_t>(plan.indices.size()) * sizeof(std::uint16_t);
  const std::uint64_t second = key.tev_valid != 0 ? kTevPixelBlockBytes : kUberPixelBlockBytes;
  const auto fits = [&] {
    // The extra stride leaves room for moving the start of the vertices up to a whole multiple of
    // the stride.
    return staging_has_capacity(itemBytes + kVertexStride, indexBytes, kVertexBlockBytes, second, 0);
  };
  // If the draw does not fit, the segment is closed and the test repeated; a draw too large for
  // the new segment is refused. This happens ahead of the ordinary pushes, so that their ranges
  // all end up in the same segment.
  if (!fits() && (!segment_frame() || !fits())) {
    if (minimum_log_level() < kOrlithLogFatal) Log.error("GXCore draw exceeds an empty Orlith staging segment");
    return false;
  }

  const Range vertexUniform = push_uniform_dedup(g_vertexUniformCache, &plan.vertex, kVertexBlockBytes,
                                                 unchanged ? DedupHint::Unchanged : DedupHint::NoClaim);
  g_pushedConstantsId = plan.constants_id;
  Range pixelUniform;
  bool pixelReused = false;
  if (key.tev_valid != 0) {
    // A growing counter is how a reused block shows; the helper job can then leave out the pixel
    // constants.
    const std::uint64_t before = g_pixelUniformCache.reused;
    pixelUniform = push_uniform_dedup(g_pixelUniformCache, &plan.pixel, kPixelBlockBytes, DedupHint::CompareBytes);
    pixelReused = g_pixelUniformCache.reused != before;
  }

  const std::uint32_t samples = get_sample_count();
  const auto [pipeline, depthPipeline] =
      generated_pipelines(plan.pipeline_key, samples, [](const PipelineConfig& c) { return pipeline_ref(c); });

  const auto& trace = plan.raw.trace;
  // A draw with vertices of its own per step stays out of batches: it neither joins the last draw
  // nor lets the next one join it.
  const bool stepVertices = trace[0] != 0 || trace[3] != 0 || (active && frame_interp::blends_vertices(plan, blend));

  UberData uber;
  const int mode = s.uber_mode >= 0 ? s.uber_mode : ubershader_mode();
  const bool ready = pipeline_ready(pipeline) && (depthPipeline == 0 || pipeline_ready(depthPipeline));
  // Mode 2 prepares the uber route for every draw, other nonzero modes only while a generated
  // pipeline is not ready. A failure resets the struct, so no half-filled data is recorded.
  if (mode != 0 && (mode == 2 || !ready)) {
    if (!uber_data(plan, samples, &uber)) uber = {};
  }

  // Read before the push, because the merge test and the index base need the place where the new
  // vertices will start.
  const std::uint32_t next = next_vertex_offset(kVertexStride);
  DrawData* previous = last_recorded_draw();
  InterpHelper* helper = interp_helper();
  // The encoder finds the job of batch member j at interpJob + j, so the jobs of a batch must have
  // consecutive numbers. A batch of three that began with job 5 can grow only if the next number
  // is 8.
  const auto jobs_line_up = [&] {
    if (!active) return previous->interpJob == -1;
    return previous->interpJob != -1 && helper != nullptr && helper->frame == current_frame_id() &&
           static_cast<std::uint32_t>(previous->interpJob) + previous->batchDrawCount == helper->frameJobs;
  };
  // Two draws merge only if they use the same pipelines, uniforms and textures and the new data
  // directly follows the old in both buffers, so that one indexed call covers them. Uniforms are
  // compared by offset, which works because equal blocks in a row share one range. The last term
  // keeps the shifted indices within 16 bits.
  const bool merge = s.batching && !stepVertices && !traced && previous != nullptr &&
                     previous->residentGeometry == nullptr && previous->uberPipeline == 0 && uber.pipeline == 0 &&
                     previous->pipeline == pipeline && previous->depthPipeline == depthPipeline &&
                     previous->vertexUniform.offset == vertexUniform.offset &&
                     previous->hasPixelUniform == (key.tev_valid != 0 ? 1 : 0) &&
                     (key.tev_valid == 0 || previous->pixelUniform.offset == pixelUniform.offset) &&
                     previous->textureBindGroup == textureBindGroup && previous->stepVertices == 0 &&
                     previous->interpUniform.size == 0 && previous->interpVertices.size == 0 && jobs_line_up() &&
                     previous->vertexRange.offset % kVertexStride == 0 &&
                     previous->vertexRange.offset + previous->vertexRange.size == next &&
                     previous->indexRange.offset + previous->indexRange.size == next_index_offset() &&
                     (next - previous->vertexRange.offset) / kVertexStride + plan.vertex_count <= kMaxBatchVertices;

  Range vertexRange;
  Range indexRange;
  std::uint32_t base = 0;
  vertexRange = push_verts_strided(plan.vertex_items.data(), itemBytes, kVertexStride);
  if (merge) {
    // If the batch holds 100 vertices so far, base is 100 and index 0 of this draw becomes 100.
    base = (next - previous->vertexRange.offset) / kVertexStride;
    g_rebased.resize(plan.indices.size());
    for (std::size_t i = 0; i < plan.indices.size(); ++i) {
      g_rebased[i] = static_cast<std::uint16_t>(plan.indices[i] + base);
    }
    indexRange = push_indices(g_rebased.data(), indexBytes, 2);
  } else {
    indexRange = push_indices(plan.indices.data(), indexBytes, 2);
  }

  Range interpUniform;
  std::int32_t interpJob = -1;
  if (traced && tracedConstants != nullptr) {
    UniformCache& cache = g_interpUniformCache;
    const std::uint64_t frame = current_frame_id();
    const bool repeated = blend_service().last_blend_repeated();
    // Traced draws in a row with equal blended constants share one range. A blend reported as
    // repeated spares the byte comparison.
    if (frame != 0 && frame == cache.frame && cache.range.size == kVertexBlockBytes &&
        (repeated || std::memcmp(cache.bytes.data(), tracedConstants, kVertexBlockBytes) == 0)) {
      ++cache.reused;
    } else {
      ++cache.pushed;
      cache.range = push_interp_uniform(recording_frame_slot(), tracedConstants, kVertexBlockBytes);
      cache.frame = frame;
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(tracedConstants);
      cache.bytes.assign(bytes, bytes + kVertexBlockBytes);
    }
    interpUniform = cache.range;
  } else if (active && !traced) {
    // Queued only after the last point where the draw can be refused, so a job number always
    // belongs to a recorded draw and batches keep their numbers in step.
    interpJob = enqueue_helper_job(plan, blend, unchanged, pixelReused);
  }

  const auto index_count = static_cast<std::uint32_t>(plan.indices.size());
  if (merge) {
    // A single draw has no member record, so the first merge adds one for it, with base 0, ahead
    // of the new member's. The records of a batch thus stand in a row from firstBatchDraw.
    if (previous->batchDrawCount == 1) {
      previous->firstBatchDraw = static_cast<std::int32_t>(push_batch_draw({previous->indexCount, 0}));
    }
    push_batch_draw({index_count, base});
    previous->indexCount += index_count;
    previous->indexRange.size += indexRange.size;
    previous->batchDrawCount += 1;
    previous->vertexRange.size = vertexRange.offset + vertexRange.size - previous->vertexRange.offset;
    ++g_mergedDrawCallCount;
    return true;
  }
  // The last element of the projection matrix is 1 for an orthographic projection and 0 for a
  // perspective one.
  set_next_draw_flat(plan.vertex.projection[3][3] == 1.0f);
  DrawData data;
  data.pipeline = pipeline;
  data.depthPipeline = depthPipeline;
  data.vertexRange = vertexRange;
  data.indexRange = indexRange;
  data.vertexUniform = vertexUniform;
  data.interpUniform = interpUniform;
  // A draw carries either ranges blended here, when traced, or a job number for the encoder to
  // look up, but not both.
  data.interpVertices = traced ? tracedVertices : Range{};
  data.interpJob = interpJob;
  data.pixelUniform = pixelUniform;
  data.indexCount = index_count;
  data.textureBindGroup = textureBindGroup;
  data.hasPixelUniform = key.tev_valid != 0 ? 1 : 0;
  data.stepVertices = stepVertices;
  data.uberPipeline = uber.pipeline;
  data.uberUniform = uber.uniform;
  data.uberBindGroup = uber.bindGroup;
  push_draw_command(data);
  return true;
}

}  // namespace orlith::gfx::gxcore
