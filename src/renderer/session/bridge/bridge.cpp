/*
 * Runs the session's GPU work around the EFB: it builds the pipelines for display encoding and
 * scan-out decoding, holds the larger raster targets used above scale 1, and records or submits
 * EFB clears. The calling thread and the render worker share g_state; an error in a guarded worker
 * job is stored there and thrown again by validate_submission on the thread that calls it.
 * Anything that changes targets first calls finish, which submits the open frame and waits for the
 * worker, and then begins a new frame. initialize must run before the rest, and release takes
 * things down between waits for the worker.
 */
#include "renderer/session/bridge/bridge.hpp"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include "display_encode_wgsl.hpp"
#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/native/native_draw.hpp"
#include "renderer/session/bridge/bridge_state.hpp"
#include "renderer/session/bridge/efb_reads.hpp"
#include "scanout_decode_wgsl.hpp"

namespace morvik::gpu_bridge {

namespace detail {

// Touched by both the calling thread and the render worker: submission_mutex covers the stored
// error, the clear pipeline slots are atomic, and the worker's schedule hold is read only after a
// synchronize.
State g_state;

// Built at the first call, not at program start; release empties it from a worker job.
ReadbackBuffer& readback_buffer() {
  static ReadbackBuffer buffer;
  return buffer;
}

// The first error is kept and later ones are dropped, since they often only follow from it.
void store_submission_error(std::exception_ptr error) {
  std::lock_guard lock{g_state.submission_mutex};
  if (!g_state.submission_error) g_state.submission_error = std::move(error);
}

// For jobs on the render worker: the exception is held for validate_submission, so it reaches a
// caller who can handle it.
void run_guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    store_submission_error(std::current_exception());
  }
}

// No pipeline layout is given, so WebGPU derives one from the shader, and bind groups must take
// their layout from the pipeline itself. The code is passed with its length and needs no
// terminating zero.
wgpu::ComputePipeline create_compute_pipeline(std::string_view code, const char* module_label,
                                              const char* pipeline_label) {
  wgpu::ShaderSourceWGSL source;
  source.code = wgpu::StringView{code.data(), code.size()};
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source, .label = module_label};
  const wgpu::ShaderModule module = orlith::webgpu::g_device.CreateShaderModule(&module_descriptor);
  const wgpu::ComputePipelineDescriptor descriptor{.label = pipeline_label,
                                                   .compute = {.module = module, .entryPoint = "main"}};
  return orlith::webgpu::g_device.CreateComputePipeline(&descriptor);
}

wgpu::Buffer create_buffer(const char* label, std::uint64_t size, wgpu::BufferUsage usage) {
  const wgpu::BufferDescriptor descriptor{.label = label, .usage = usage, .size = size};
  return orlith::webgpu::g_device.CreateBuffer(&descriptor);
}

TextureWithSampler create_target(const char* label, std::uint32_t width, std::uint32_t height,
                                 wgpu::TextureFormat format, wgpu::TextureUsage usage, const wgpu::Sampler& sampler,
                                 std::uint32_t samples) {
  TextureWithSampler target = orlith::webgpu::create_texture_target(label, width, height, format, usage, samples);
  target.sampler = sampler;
  return target;
}

// Waits about five seconds at most for done() to become true. The first WaitAny may use the whole
// time; if it returns early with done() still false, zero-timeout waits every 100 microseconds let
// callbacks run until the same deadline, counted from before the first wait. The status of WaitAny
// is not looked at: done() alone decides the result.
bool wait_future(const wgpu::Future& future, const std::function<bool()>& done) {
  constexpr std::uint64_t kWaitNs = 5'000'000'000;
  const auto start = std::chrono::steady_clock::now();
  orlith::webgpu::g_instance.WaitAny(future, kWaitNs);
  while (!done() && std::chrono::steady_clock::now() - start < std::chrono::nanoseconds{kWaitNs}) {
    orlith::webgpu::g_instance.WaitAny(future, 0);
    if (!done()) std::this_thread::sleep_for(std::chrono::microseconds{100});
  }
  return done();
}

// A configured count of 0 is taken as 1, so callers can pass the result straight to WebGPU.
std::uint32_t sample_count() { return std::max<std::uint32_t>(1, orlith::webgpu::g_graphicsConfig.msaaSamples); }

// Returns 0 when the limits cannot be read; set_internal_scale then refuses every scale, and
// efb_scale throws unless its text is null or empty.
std::uint32_t max_texture_dimension() {
  wgpu::Limits limits{};
  if (orlith::webgpu::g_device.GetLimits(&limits) != wgpu::Status::Success) return 0;
  return limits.maxTextureDimension2D;
}

}  // namespace detail

using namespace detail;
using orlith::webgpu::TextureWithSampler;

namespace {

// Text swapped in the display encode shader to make it write a texture instead of a buffer.
// kBufferDestination and kPairStore must match that shader character for character, spaces
// included, so an edit there needs the same edit here.
constexpr std::string_view kBufferDestination = "var<storage, read_write> dst: array<u32>;";
constexpr std::string_view kTextureDestination = "var dst:texture_storage_2d<rgba8unorm,write>;";
// One 32-bit word holds two pixels that share u and v: y0=16, u=128, y1=235, v=128 packs to
// 0x80EB8010. A row of 640 pixels takes 320 words, so id (3,2) lands at word 643.
constexpr std::string_view kPairStore = "dst[id.y*(size.x/2u)+id.x]=y0|(u<<8u)|(y1<<16u)|(v<<24u);";
// The texture form writes the same pair as two texels: id.x 3 fills columns 6 and 7, both with the
// shared u and v.
constexpr std::string_view kPixelStores =
    "textureStore(dst,vec2i(2*i32(id.x),i32(id.y)),rgba(y0,u,v));"
    "textureStore(dst,vec2i(2*i32(id.x)+1,i32(id.y)),rgba(y1,u,v));";

// Leaves the text untouched and returns false when the pattern is missing.
bool replace_first(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return false;
  text.replace(at, from.size(), to);
  return true;
}

std::string raster_display_shader() {
  std::string text{kWgsl_display_encode};
  // Both swaps must succeed; a shader with only one of them would declare one kind of destination
  // and write to the other.
  if (!replace_first(text, kBufferDestination, kTextureDestination) || !replace_first(text, kPairStore, kPixelStores)) {
    throw std::runtime_error("Raster conversion shader differs");
  }
  return text;
}

void release_clear_pipelines() {
  for (auto& slot : g_state.clear_pipelines) {
    // The exchange takes the pointer out of its slot before the release, so the slot's reference
    // is given up once and nobody finds a released pointer there afterwards.
    if (WGPURenderPipeline old = slot.exchange(nullptr, std::memory_order_acq_rel)) wgpuRenderPipelineRelease(old);
  }
}

// The clear pipeline for a write mask, made on first use; the slot keeps its own reference.
wgpu::RenderPipeline clear_pipeline(const EfbCopyCommand& command) {
  // One bit per mask: depth 4, alpha 2, colour 1, so colour with depth picks slot 5. Slot 0 stays
  // unused, because both callers ask wants_clear first.
  const std::uint32_t index = (command.write_depth != 0 ? 4u : 0u) + (command.write_alpha != 0 ? 2u : 0u) +
                              (command.write_color != 0 ? 1u : 0u);
  auto& slot = g_state.clear_pipelines[index];
  if (WGPURenderPipeline held = slot.load(std::memory_order_seq_cst)) {
    // Acquire takes over a reference without adding one. Without this AddRef the returned object
    // would, on destruction, give up the reference that belongs to the slot.
    wgpuRenderPipelineAddRef(held);
    return wgpu::RenderPipeline::Acquire(held);
  }
  const orlith::gfx::clear::PipelineConfig config{.configVersion = 2,
                                                  .sampleCount = sample_count(),
                                                  .colorWrite = command.write_color != 0,
                                                  .alphaWrite = command.write_alpha != 0,
                                                  .depthWrite = command.write_depth != 0,
                                                  .padding = 0};
  wgpu::RenderPipeline created = orlith::gfx::clear::create_pipeline(config);
  WGPURenderPipeline raw = created.Get();
  // The slot needs a reference besides the one in created. If another thread filled the slot
  // meanwhile, the exchange hands back its pipeline and that reference is released.
  wgpuRenderPipelineAddRef(raw);
  if (WGPURenderPipeline old = slot.exchange(raw, std::memory_order_release)) wgpuRenderPipelineRelease(old);
  return created;
}

// A clear with all three write masks off would change nothing, so it counts as no clear.
bool wants_clear(const EfbCopyCommand& command) {
  return command.clear != 0 && (command.write_color != 0 || command.write_alpha != 0 || command.write_depth != 0);
}

wgpu::Color clear_colour(const EfbCopyCommand& command) {
  return wgpu::Color{command.clear_color[0] / 255.0, command.clear_color[1] / 255.0, command.clear_color[2] / 255.0,
                     command.clear_color[3] / 255.0};
}

// Turns a 24-bit depth into the renderer's reversed range: 0 becomes 1.0 and 16777215 becomes 0.0.
float clear_depth(const EfbCopyCommand& command) {
  return 1.0f - static_cast<float>(command.clear_depth) / 16777215.0f;
}

// On return the worker has run its queued jobs and the frame's commands are with the queue, though
// the GPU may still be working on them. Copies recorded so far went along with this submission,
// hence the cleared flag.
void end_and_submit() {
  orlith::gfx::finish();
  orlith::gfx::end_frame([](wgpu::CommandEncoder& encoder) {
    const wgpu::CommandBuffer commands = encoder.Finish();
    orlith::webgpu::g_queue.Submit(1, &commands);
    orlith::gfx::after_submit();
  });
  orlith::gfx::render_worker::synchronize();
  g_state.recorded_copies = false;
}

// The colour image a shader can read as an ordinary texture: with multisampling that is the
// resolved one.
const TextureWithSampler& platform_color() {
  return sample_count() < 2 ? orlith::webgpu::g_frameBuffer : orlith::webgpu::g_frameBufferResolved;
}

std::string preserve_shader(std::uint32_t scale, bool multisampled) {
  return fmt::format(R"(@group(0) @binding(0) var old_color: texture_2d<f32>;
@group(0) @binding(1) var old_depth: {};
struct Out {{ @builtin(position) position: vec4f }}
@vertex fn vs(@builtin(vertex_index) i: u32) -> Out {{
  let x = f32((i << 1u) & 2u);
  let y = f32(i & 2u);
  return Out(vec4f(2.0 * x - 1.0, 1.0 - 2.0 * y, 0.0, 1.0));
}}
struct Frag {{ @location(0) color: vec4f, @builtin(frag_depth) depth: f32 }}
@fragment fn fs(@builtin(position) p: vec4f) -> Frag {{
  let size = vec2u(textureDimensions(old_color));
  let xy = min(vec2u(p.xy * vec2f(size) / vec2f({}.0, {}.0)), size - 1u);
  return Frag(textureLoad(old_color, xy, 0), textureLoad(old_depth, xy, 0));
}}
)",
                     multisampled ? "texture_depth_multisampled_2d" : "texture_depth_2d", kEfbWidth * scale,
                     kEfbHeight * scale);
}

// Draws the old colour and depth into the new targets in a command buffer of its own. Multisampled
// depth is read from sample 0 only, and the value found is written to all samples of the new
// pixel.
void preserve_efb(const TextureWithSampler& old_color, const TextureWithSampler& old_depth,
                  const TextureWithSampler& color, const TextureWithSampler& resolved, const TextureWithSampler& depth,
                  std::uint32_t scale) {
  const wgpu::Device& device = orlith::webgpu::g_device;
  const std::uint32_t samples = sample_count();
  const std::string code = preserve_shader(scale, samples > 1);
  wgpu::ShaderSourceWGSL source;
  source.code = wgpu::StringView{code.data(), code.size()};
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source,
                                                       .label = "Preserve EFB across raster scale"};
  const wgpu::ShaderModule module = device.CreateShaderModule(&module_descriptor);
  const wgpu::ColorTargetState target{.format = color.format, .writeMask = wgpu::ColorWriteMask::All};
  const wgpu::FragmentState fragment{.module = module, .entryPoint = "fs", .targetCount = 1, .targets = &target};
  // Always passing the depth test lets the copied depth replace whatever the new texture holds.
  const wgpu::DepthStencilState depth_state{.format = depth.format,
                                            .depthWriteEnabled = wgpu::OptionalBool::True,
                                            .depthCompare = wgpu::CompareFunction::Always};
  const wgpu::RenderPipelineDescriptor descriptor{
      .label = "Preserve raster color and depth",
      .vertex = {.module = module, .entryPoint = "vs"},
      .primitive = {.topology = wgpu::PrimitiveTopology::TriangleList},
      .depthStencil = &depth_state,
      .multisample = {.count = samples},
      .fragment = &fragment,
  };
  const wgpu::RenderPipeline pipeline = device.CreateRenderPipeline(&descriptor);
  const wgpu::BindGroupEntry entries[] = {{.binding = 0, .textureView = old_color.view},
                                          {.binding = 1, .textureView = old_depth.view}};
  const wgpu::BindGroupDescriptor group_descriptor{
      .layout = pipeline.GetBindGroupLayout(0), .entryCount = 2, .entries = entries};
  const wgpu::BindGroup group = device.CreateBindGroup(&group_descriptor);
  // Loading is enough here, as the triangle then overwrites every pixel.
  const wgpu::RenderPassColorAttachment attachment{
      .view = color.view,
      .resolveTarget = samples > 1 ? resolved.view : wgpu::TextureView{},
      .loadOp = wgpu::LoadOp::Load,
      .storeOp = wgpu::StoreOp::Store,
  };
  const wgpu::RenderPassDepthStencilAttachment depth_attachment{
      .view = depth.view, .depthLoadOp = wgpu::LoadOp::Load, .depthStoreOp = wgpu::StoreOp::Store};
  const wgpu::RenderPassDescriptor pass_descriptor{
      .colorAttachmentCount = 1, .colorAttachments = &attachment, .depthStencilAttachment = &depth_attachment};
  const wgpu::CommandEncoder encoder = device.CreateCommandEncoder();
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&pass_descriptor);
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, group);
  pass.Draw(3);
  pass.End();
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
}

// Takes the format and sample count of the platform's depth buffer, because the attachments of one
// render pass must agree in sample count with each other and with the pipeline.
TextureWithSampler independent_depth(std::uint32_t width, std::uint32_t height) {
  return create_target("Independent high-resolution depth", width, height, orlith::webgpu::g_depthBuffer.format,
                       wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::RenderAttachment, {}, sample_count());
}

// GX factors and functions of the uber-shader pipeline built at start.
constexpr std::uint8_t kCompareAlways = 7;
constexpr std::uint8_t kCompareLequal = 3;
constexpr std::uint8_t kBlendSrcAlpha = 4;
constexpr std::uint8_t kBlendInvSrcAlpha = 5;

// With the uber shader on, its pipeline is built before the first draw can need it.
void warm_uber_pipeline() {
  if (orlith::gfx::ubershader_mode() == 0) return;
  // Fields not set below stay zero. Both alpha compares always pass, and blending is the usual
  // source alpha over the destination.
  orlith::gfx::gxcore::PipelineConfig config{};
  config.version = orlith::gfx::gxcore::kPipelineConfigVersion;
  gxnative::gxcore::PipelineKey& key = config.pipeline_key;
  key.shader.alpha_comp0 = kCompareAlways;
  key.shader.alpha_comp1 = kCompareAlways;
  key.depth_func = kCompareLequal;
  key.blend_enable = 1;
  key.color_src = key.alpha_src = kBlendSrcAlpha;
  key.color_dst = key.alpha_dst = kBlendInvSrcAlpha;
  key.color_write = 1;
  config.sample_count = sample_count();
  config.variant = orlith::gfx::gxcore::kVariantUber;
  const std::uint64_t handle = orlith::gfx::pipeline_ref(config);
  wgpu::RenderPipeline pipeline;
  // A pipeline that fails to build stops the start-up here, not the first draw that needs it.
  if (!orlith::gfx::get_pipeline(handle, pipeline) || !pipeline) {
    throw std::runtime_error("Native GPU fallback pipeline did not compile");
  }
}

}  // namespace

// Clears what an earlier session left in the state, the stored error above all, since
// validate_submission would otherwise throw it again in the new one. It needs the device, the
// queue and the render worker to be running.
void initialize() {
  g_state.idle_dimming = false;
  g_state.recorded_copies = false;
  g_state.counters = Counters{};
  {
    std::lock_guard lock{g_state.submission_mutex};
    g_state.submission_error = nullptr;
  }
  // Dropping the old pipeline first leaves the member empty if building the new one throws.
  g_state.display_encoder = nullptr;
  g_state.display_encoder =
      create_compute_pipeline(kWgsl_display_encode, "GameCube exact YUY2 encode", "GameCube exact YUY2 encode");
  g_state.raster_display_encoder = nullptr;
  g_state.raster_display_encoder = create_compute_pipeline(raster_display_shader(), "High-resolution copy and VI color",
                                                           "High-resolution display conversion");
  g_state.scanout_decoder = nullptr;
  g_state.scanout_decoder =
      create_compute_pipeline(kWgsl_scanout_decode, "GameCube exact VI decode", "GameCube exact VI decode");
  // Each level gets a buffer of its own, written once, so brightness can be switched by binding
  // the other buffer without rewriting one that a queued frame may still read. The level sits in
  // the first of four floats, which fill the 16 bytes.
  constexpr float kLevels[2] = {1.0f, 0.25f};
  for (std::size_t i = 0; i < 2; ++i) {
    g_state.scanout_levels[i] = create_buffer("Immutable VI presentation brightness", 16,
                                              wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
    const float level[4] = {kLevels[i], 0, 0, 0};
    orlith::webgpu::g_queue.WriteBuffer(g_state.scanout_levels[i], 0, level, sizeof(level));
  }
  // Both threads that draw ask to be scheduled as a game's; where the system offers no such class they
  // keep their normal scheduling.
  std::error_code ignored;
  // The call raises the thread it runs on, so the render worker has to make its own from a job.
  // The holds are kept for release to end.
  g_state.main_schedule = sablon::platform::raise_thread_class(sablon::platform::ThreadClass::Games, ignored);
  orlith::gfx::render_worker::enqueue_work([] {
    std::error_code refused;
    g_state.render_schedule = sablon::platform::raise_thread_class(sablon::platform::ThreadClass::Games, refused);
  });
  // The worker writes render_schedule, so it must be done before the log line below reads it.
  orlith::gfx::render_worker::synchronize();
  const auto schedule = [](const sablon::platform::ThreadClassHold& hold) { return hold ? "MMCSS Games" : "normal"; };
  std::fprintf(stderr, "[native-gx-scheduler] main=%s render=%s\n", schedule(g_state.main_schedule),
               schedule(g_state.render_schedule));
  warm_uber_pipeline();
}

// Undoes initialize. The order matters: presentation and worker jobs are stopped from using a
// resource before it is dropped, with a synchronize wherever a queued job could still touch it.
void release() {
  display_aspect::pending.store(0);
  // These presentation values are reset in a job so that the change falls in line behind the work
  // already queued on the worker.
  orlith::gfx::render_worker::enqueue_work([] {
    orlith::webgpu::set_present_source_override(nullptr);
    display_aspect::presented.store(0);
    display_aspect::active = {0, 0};
  });
  const Counters& c = g_state.counters;
  std::fprintf(stderr, "[native-vi-submission] queued=%u frames=%llu worker_joins=%llu\n", 1u,
               static_cast<unsigned long long>(c.scanout_frames), static_cast<unsigned long long>(c.scanout_joins));
  std::fprintf(stderr,
               "[native-gx-submission] batched=%u encodes=%llu observation_submissions=%llu publication_joins=%llu\n",
               1u, static_cast<unsigned long long>(c.recorded_encodes),
               static_cast<unsigned long long>(c.observation_submissions), 0ull);
  orlith::gfx::render_worker::synchronize();
  release_depth();
  // The frame layer is given empty targets and scale 1, as for a return to scale 1, before the
  // larger textures are let go.
  orlith::gfx::machine_raster_targets({}, {}, {}, 1);
  g_state.raster_color = g_state.raster_resolved = g_state.raster_depth = TextureWithSampler{};
  g_state.raster_scale = 1;
  reset_presentation_state();
  orlith::gfx::render_worker::synchronize();
  g_state.scanout = TextureWithSampler{};
  release_clear_pipelines();
  orlith::gfx::render_worker::enqueue_work([] { readback_buffer() = ReadbackBuffer{}; });
  orlith::gfx::render_worker::synchronize();
  reset_scanout_state();
  g_state.display_encoder = nullptr;
  g_state.raster_display_encoder = nullptr;
  g_state.scanout_levels = {};
  g_state.scanout_decoder = nullptr;
  g_state.idle_dimming = false;
  reset_display_copy_state();
  // The scheduling class is ended on the thread that raised it: here by a job on the worker, below
  // by the caller.
  orlith::gfx::render_worker::enqueue_work([] {
    std::error_code ignored;
    sablon::platform::end_thread_class(g_state.render_schedule, ignored);
  });
  orlith::gfx::render_worker::synchronize();
  std::error_code ignored;
  sablon::platform::end_thread_class(g_state.main_schedule, ignored);
}

// The check comes after the submission has waited for the worker, so errors from all jobs queued
// before it are seen.
void finish() {
  end_and_submit();
  validate_submission();
}

// Submits everything drawn so far and opens a new frame at once, so the caller can go on
// recording. The result is that of begin_frame.
bool settle_framebuffer() {
  finish();
  return orlith::gfx::begin_frame(false);
}

// The error is copied, not taken: once one is stored, each call throws it again until initialize
// clears it. The lock is released before the throw.
void validate_submission() {
  std::exception_ptr error;
  {
    std::lock_guard lock{g_state.submission_mutex};
    error = g_state.submission_error;
  }
  if (error) std::rethrow_exception(error);
}

// Waits for the worker first, so that jobs already queued have had their chance to report an
// error; it submits nothing itself.
void acknowledge_submission() {
  orlith::gfx::render_worker::synchronize();
  validate_submission();
}

// Sends the frame's recorded copies to the GPU early and lets the frame go on. The error check
// comes first, so a stored failure is thrown even when there is nothing to submit. The counter and
// the flag change only after segment_frame has succeeded.
void submit_copies() {
  validate_submission();
  if (!g_state.recorded_copies) return;
  if (!orlith::gfx::segment_frame()) throw std::runtime_error("Observed GPU packet submission failed");
  ++g_state.counters.observation_submissions;
  g_state.recorded_copies = false;
}

// Whoever records a copy calls this; without it submit_copies sees nothing to send and returns.
void note_recorded_copy() { g_state.recorded_copies = true; }

// Returns false with nothing changed when the scale is out of range or too large for the GPU. Only
// the width is compared with the limit, since the EFB is wider than it is high: scale 4 needs 2560
// by 2112. Otherwise the frame is finished, the targets are replaced and a new frame is begun, so
// it must not be called with a pass still needed.
bool set_internal_scale(std::uint32_t scale) {
  if (scale < 1 || scale > kMaxRasterScale) return false;
  if (max_texture_dimension() < kEfbWidth * scale) return false;
  finish();
  // Held by value, so these textures stay alive for the copy job below.
  const TextureWithSampler old_color = platform_color();
  const TextureWithSampler old_depth = orlith::webgpu::g_depthBuffer;
  g_state.raster_scale = scale;
  if (scale == 1) {
    g_state.raster_color = g_state.raster_resolved = g_state.raster_depth = TextureWithSampler{};
    orlith::gfx::machine_raster_targets({}, {}, {}, 1);
    return orlith::gfx::begin_frame(true);
  }
  const std::uint32_t width = kEfbWidth * scale;
  const std::uint32_t height = kEfbHeight * scale;
  g_state.raster_color = orlith::webgpu::create_render_texture(width, height, true);
  // Without multisampling there is nothing to resolve, and both members name the same texture.
  g_state.raster_resolved =
      sample_count() < 2 ? g_state.raster_color : orlith::webgpu::create_render_texture(width, height, false);
  g_state.raster_depth = independent_depth(width, height);
  // The job captures its textures by value and so holds them for as long as it runs. An error in
  // the copy is stored and comes out at the next validate_submission, not from this call.
  orlith::gfx::render_worker::enqueue_work(
      [=, color = g_state.raster_color, resolved = g_state.raster_resolved, depth = g_state.raster_depth] {
        run_guarded([&] { preserve_efb(old_color, old_depth, color, resolved, depth, scale); });
      });
  // The copy must be on the queue before the frame layer switches to the new targets, or drawing
  // could be submitted ahead of it and then be overwritten.
  orlith::gfx::render_worker::synchronize();
  orlith::gfx::machine_raster_targets(g_state.raster_color, g_state.raster_resolved, g_state.raster_depth, scale);
  return orlith::gfx::begin_frame(true);
}

std::uint32_t internal_scale() { return g_state.raster_scale; }

// Writes both sizes even when it returns false for an empty target; null pointers are refused
// before any write.
bool raster_size(std::uint32_t* width, std::uint32_t* height) {
  if (width == nullptr || height == nullptr) return false;
  const TextureWithSampler& target = g_state.raster_scale < 2 ? orlith::webgpu::g_frameBuffer : g_state.raster_color;
  *width = target.size.width;
  *height = target.size.height;
  return *width != 0 && *height != 0;
}

// Parses a scale setting: null or empty text means 1, and the whole text must be a plain decimal
// number, so "0", "+2" and "2x" throw. With a texture limit of 16384 and a width of 640, 25 is
// accepted and 26 throws. Dividing the limit avoids the overflow that multiplying a huge value
// could bring. The cap kMaxRasterScale is applied by set_internal_scale, not here.
std::uint32_t efb_scale(const char* text) {
  if (text == nullptr || *text == '\0') return 1;
  const std::uint32_t limit = max_texture_dimension();
  if (limit == 0) throw std::runtime_error("Unable to query GPU limits for the requested EFB size");
  const std::string_view digits{text};
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.front() == '+' || value < 1 ||
      value > limit / kEfbWidth) {
    throw std::runtime_error("EFB scale must be a positive integer within the GPU texture size limit");
  }
  return value;
}

// Records the clear into the open frame, in order with its draws, where clear_efb submits one of
// its own.
void record_copy_clear(const EfbCopyCommand& command) {
  if (!wants_clear(command)) return;
  const wgpu::RenderPipeline pipeline = clear_pipeline(command);
  const std::uint32_t w = orlith::webgpu::g_frameBuffer.size.width;
  const std::uint32_t h = orlith::webgpu::g_frameBuffer.size.height;
  // Scales the source rectangle from EFB units to the frame buffer's size: on a target 1280 wide,
  // a source_x of 100 becomes 200. Multiplying before dividing keeps the precision that integer
  // division would lose.
  const orlith::gfx::ClipRect rect{
      static_cast<std::int32_t>(w * command.source_x / kEfbWidth),
      static_cast<std::int32_t>(h * command.source_y / kEfbHeight),
      static_cast<std::int32_t>(w * command.source_width / kEfbWidth),
      static_cast<std::int32_t>(h * command.source_height / kEfbHeight),
  };
  orlith::gfx::machine_copy_clear(pipeline, rect, clear_colour(command), clear_depth(command));
}

// resolve_pass runs over the full frame buffer whatever the command asks for; only the clear after
// it depends on the command's flags.
void record_efb_clear(const EfbCopyCommand& command) {
  const auto& target = orlith::webgpu::g_frameBuffer;
  orlith::gfx::resolve_pass(
      nullptr, {0, 0, static_cast<std::int32_t>(target.size.width), static_cast<std::int32_t>(target.size.height)},
      false, false, false, {0, 0, 0, 0}, 0, 6);
  record_copy_clear(command);
}

// Submits a clear from the render worker in its own command buffer. The command is copied into the
// job, as the caller's may be gone by the time it runs, and errors wait for validate_submission.
void clear_efb(const EfbCopyCommand& command) {
  if (!wants_clear(command)) return;
  orlith::gfx::render_worker::enqueue_work([command] {
    run_guarded([&] {
      const wgpu::RenderPipeline pipeline = clear_pipeline(command);
      const auto& color = orlith::webgpu::g_frameBuffer;
      const auto& depth = orlith::webgpu::g_depthBuffer;
      const std::uint64_t w = color.size.width;
      const std::uint64_t h = color.size.height;
      // The old contents are loaded because the clear is a draw limited by the scissor, and pixels
      // outside it must survive. With multisampling the resolved image is brought up to date by
      // the same pass.
      const wgpu::RenderPassColorAttachment attachment{
          .view = color.view,
          .resolveTarget = sample_count() > 1 ? orlith::webgpu::g_frameBufferResolved.view : wgpu::TextureView{},
          .loadOp = wgpu::LoadOp::Load,
          .storeOp = wgpu::StoreOp::Store,
      };
      const wgpu::RenderPassDepthStencilAttachment depth_attachment{
          .view = depth.view, .depthLoadOp = wgpu::LoadOp::Load, .depthStoreOp = wgpu::StoreOp::Store};
      const wgpu::RenderPassDescriptor descriptor{.label = "GameCube EFB copy clear",
                                                  .colorAttachmentCount = 1,
                                                  .colorAttachments = &attachment,
                                                  .depthStencilAttachment = &depth_attachment};
      const wgpu::CommandEncoder encoder = orlith::webgpu::g_device.CreateCommandEncoder();
      const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&descriptor);
      pass.SetPipeline(pipeline);
      const wgpu::Color blend = clear_colour(command);
      // Colour travels as the blend constant and depth as a viewport whose near and far are both
      // z, so the cached pipeline depends only on the write mask and serves any clear value.
      pass.SetBlendConstant(&blend);
      const float z = clear_depth(command);
      pass.SetViewport(0, 0, static_cast<float>(w), static_cast<float>(h), z, z);
      // The immediate clear measures rows against 480 lines.
      const std::uint64_t x0 = std::min(w, w * command.source_x / kEfbWidth);
      const std::uint64_t x1 = std::min(w, w * (std::uint64_t{command.source_x} + command.source_width) / kEfbWidth);
      const std::uint64_t y0 = std::min(h, h * command.source_y / 480);
      const std::uint64_t y1 = std::min(h, h * (std::uint64_t{command.source_y} + command.source_height) / 480);
      // An empty rectangle, or one wholly outside the target, draws nothing, but the pass is still
      // ended and submitted.
      if (x1 > x0 && y1 > y0) {
        pass.SetScissorRect(static_cast<std::uint32_t>(x0), static_cast<std::uint32_t>(y0),
                            static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0));
        pass.Draw(3);
      }
      pass.End();
      const wgpu::CommandBuffer commands = encoder.Finish();
      orlith::webgpu::g_queue.Submit(1, &commands);
    });
  });
}

// Returns a copy, so the caller's figures do not move as work goes on.
Counters counters() { return g_state.counters; }

}  // namespace morvik::gpu_bridge
