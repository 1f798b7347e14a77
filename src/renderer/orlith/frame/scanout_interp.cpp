// The scanout present path: each ready-made frame image is copied into a ring of held textures and
// scheduled on the display's refresh grid; when frames arrive slower than the display refreshes, the
// refreshes between two images get generated images (estimate, scene-cut test, synthesis) on the GPU.
#include <array>
#include <cstdint>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/presentation_private.hpp"
#include "renderer/orlith/frame/scanout_timing.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/present_trace.hpp"
#include "scanout_interp_wgsl.hpp"

namespace orlith::gfx {

namespace {

// Each frame takes the next entry, so an entry is written again three frames later: from the
// initial index 0, frames 1 to 4 use entries 1, 2, 0 and 1.
constexpr std::size_t kRingEntries = 3;
constexpr std::size_t kRealEntry = 11;  // entries 0 to 10 hold generated images
constexpr std::uint32_t kTile = 8;
constexpr std::uint32_t kGroup = 8;

using Entry = std::array<webgpu::TextureWithSampler, kRealEntry + 1>;

// GPU objects kept between frames. A null estimate means the programs are not yet created, and the
// zero size makes the first fit_textures call create the textures.
struct Generator {
  wgpu::ComputePipeline estimate;
  wgpu::ComputePipeline scene;
  wgpu::ComputePipeline synthesize;
  wgpu::Sampler sampler;
  wgpu::Buffer phases;
  wgpu::Texture flow;
  wgpu::TextureView flowView;
  wgpu::Texture cut;
  wgpu::TextureView cutView;
  wgpu::Texture output;
  wgpu::TextureView outputView;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t layers = 0;
};

// Render worker only.
Generator g_generator;
std::array<Entry, kRingEntries> g_ring;
std::size_t g_ringIndex = 0;
scanout::Timing g_timing;

constexpr std::uint32_t divide_up(std::uint32_t value, std::uint32_t by) { return (value + by - 1) / by; }

// No layout is given, so WebGPU derives one from the entry point. Such a layout holds only the
// bindings that the entry point uses and belongs to this pipeline alone, so bind groups cannot be
// shared between the three.
wgpu::ComputePipeline make_pipeline(const wgpu::ShaderModule& module, const char* entry) {
  const wgpu::ComputePipelineDescriptor descriptor{.compute = {.module = module, .entryPoint = entry}};
  return webgpu::g_device.CreateComputePipeline(&descriptor);
}

void create_programs(Generator& g) {
  wgpu::ShaderSourceWGSL source;
  source.code = kWgsl_scanout_interp;
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source, .label = "Scanout interpolation"};
  const wgpu::ShaderModule module = webgpu::g_device.CreateShaderModule(&module_descriptor);
  g.estimate = make_pipeline(module, "estimate");
  g.scene = make_pipeline(module, "scene");
  g.synthesize = make_pipeline(module, "synthesize");
  const wgpu::SamplerDescriptor sampler{.magFilter = wgpu::FilterMode::Linear,
                                        .minFilter = wgpu::FilterMode::Linear,
                                        .lodMinClamp = 0,
                                        .lodMaxClamp = 32,
                                        .maxAnisotropy = 1};
  g.sampler = webgpu::g_device.CreateSampler(&sampler);
  const wgpu::BufferDescriptor phases{.usage = wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst, .size = 16};
  g.phases = webgpu::g_device.CreateBuffer(&phases);
}

wgpu::Texture make_texture(wgpu::TextureFormat format, std::uint32_t width, std::uint32_t height,
                           std::uint32_t layers) {
  const wgpu::TextureDescriptor descriptor{
      .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::StorageBinding,
      .dimension = wgpu::TextureDimension::e2D,
      .size = {width, height, layers},
      .format = format,
      .mipLevelCount = 1,
      .sampleCount = 1,
  };
  return webgpu::g_device.CreateTexture(&descriptor);
}

void fit_textures(Generator& g, std::uint32_t width, std::uint32_t height, std::uint32_t generated) {
  const bool resized = width != g.width || height != g.height;
  if (resized) {
    g.flow = make_texture(wgpu::TextureFormat::RGBA16Float, divide_up(width, kTile), divide_up(height, kTile), 1);
    g.flowView = g.flow.CreateView();
    g.cut = make_texture(wgpu::TextureFormat::RGBA8Unorm, 1, 1, 1);
    g.cutView = g.cut.CreateView();
  }
  // The output array grows but does not shrink while the size stays the same: with 4 layers, a
  // request for 2 keeps it and one for 5 makes it anew. A resize takes the current request, even a
  // smaller one.
  if (resized || g.layers < generated) {
    g.output = make_texture(wgpu::TextureFormat::RGBA8Unorm, width, height, generated);
    // The default view of a one-layer texture is plain 2D; naming the dimension keeps the view an
    // array when only one image is generated.
    const wgpu::TextureViewDescriptor view{.dimension = wgpu::TextureViewDimension::e2DArray};
    g.outputView = g.output.CreateView(&view);
    g.layers = generated;
  }
  g.width = width;
  g.height = height;
}

wgpu::BindGroup bind(const wgpu::ComputePipeline& pipeline, std::initializer_list<wgpu::BindGroupEntry> entries) {
  const wgpu::BindGroupDescriptor descriptor{
      .layout = pipeline.GetBindGroupLayout(0), .entryCount = entries.size(), .entries = entries.begin()};
  return webgpu::g_device.CreateBindGroup(&descriptor);
}

void dispatch(const wgpu::CommandEncoder& encoder, const char* label, const wgpu::ComputePipeline& pipeline,
              const wgpu::BindGroup& group, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
  const wgpu::ComputePassDescriptor descriptor{.label = label, .timestampWrites = webgpu::gpu_prof::pass_writes(label)};
  const wgpu::ComputePassEncoder pass = encoder.BeginComputePass(&descriptor);
  pass.SetPipeline(pipeline);
  pass.SetBindGroup(0, group);
  pass.DispatchWorkgroups(x, y, z);
  pass.End();
}

// Generates images for phases skipped to skipped + generated - 1 of phases in the entry's slots 0 upwards.
void generate(const wgpu::CommandEncoder& encoder, const webgpu::TextureWithSampler& priorImage,
              const webgpu::TextureWithSampler& nextImage, Entry& entry, std::uint32_t phases, std::uint32_t skipped,
              std::uint32_t generated) {
  Generator& g = g_generator;
  if (!g.estimate) create_programs(g);
  const std::uint32_t width = nextImage.size.width;
  const std::uint32_t height = nextImage.size.height;
  fit_textures(g, width, height, generated);
  for (std::uint32_t z = 0; z < generated; ++z) ensure_held_texture(entry[z], nextImage);
  const std::array<std::uint32_t, 4> uniform{phases, skipped, 0, 0};
  // The queue write takes effect before the encoder's commands, which are submitted later. Two
  // generate calls recorded into one submission would therefore both read the values of the
  // second.
  webgpu::g_queue.WriteBuffer(g.phases, 0, uniform.data(), sizeof(uniform));

  // The flow texture has one texel per 8x8 pixel tile, and a group covers 8x8 of those, both
  // rounded up: a 640x528 image gives 80x66 texels and 10x9 groups. The scene step takes this
  // flow, and synthesis takes the flow and the scene result, so the order is fixed.
  dispatch(encoder, "Scanout motion", g.estimate,
           bind(g.estimate, {{.binding = 0, .textureView = priorImage.view},
                             {.binding = 1, .textureView = nextImage.view},
                             {.binding = 2, .textureView = g.flowView}}),
           divide_up(divide_up(width, kTile), kGroup), divide_up(divide_up(height, kTile), kGroup), 1);
  dispatch(encoder, "Scanout scene", g.scene,
           bind(g.scene, {{.binding = 3, .textureView = g.flowView}, {.binding = 5, .textureView = g.cutView}}), 1, 1,
           1);
  dispatch(encoder, "Scanout synthesis", g.synthesize,
           bind(g.synthesize, {{.binding = 0, .textureView = priorImage.view},
                               {.binding = 1, .textureView = nextImage.view},
                               {.binding = 3, .textureView = g.flowView},
                               {.binding = 4, .textureView = g.outputView},
                               {.binding = 6, .textureView = g.cutView},
                               {.binding = 7, .sampler = g.sampler},
                               {.binding = 8, .buffer = g.phases, .offset = 0, .size = 16}}),
           divide_up(width, kGroup), divide_up(height, kGroup), generated);
  // The output array is reused by the next call while these images may still wait in the present
  // queue, so each layer is copied to a held texture of its own.
  for (std::uint32_t z = 0; z < generated; ++z) {
    const wgpu::TexelCopyTextureInfo from{.texture = g.output, .origin = {0, 0, z}};
    const wgpu::TexelCopyTextureInfo to{.texture = entry[z].texture};
    const wgpu::Extent3D extent{width, height, 1};
    encoder.CopyTextureToTexture(&from, &to, &extent);
  }
}

// Queues a pointer into the ring, not a copy, so the slot must keep its content until the present
// is done or flushed. A generated image, step 0 or more, expires one refresh after it is due: due
// at 100 ms with a 10 ms refresh, it expires at 110 ms. The real image, step -1, carries 0
// instead.
void defer_scanout_phase(std::int64_t due, std::int64_t refreshNs, const webgpu::TextureWithSampler* source,
                         const PresentCallback& callback, std::uint64_t frame, std::int32_t step,
                         std::uint32_t aspectWidth, std::uint32_t aspectHeight) {
  g_deferredPresents.push_back(DeferredPresent{.due = due,
                                               .source = source,
                                               .presentCallback = callback,
                                               .frame = frame,
                                               .step = step,
                                               .expires = step >= 0 ? due + refreshNs : 0,
                                               .aspectWidth = aspectWidth,
                                               .aspectHeight = aspectHeight,
                                               .scanout = true});
}

// Looks at the back entry alone, which suffices because present_scanout queues a frame's real
// image last. A due time of 0 stands for no scheduled image.
bool real_queued_at(std::int64_t due) {
  return due != 0 && !g_deferredPresents.empty() && g_deferredPresents.back().step == -1 &&
         g_deferredPresents.back().due == due;
}

}  // namespace

void present_scanout(const ScanoutFrame& frame, wgpu::CommandEncoder& encoder, const PresentCallback& callback) {
  namespace trace = morvik::present_trace;
  const webgpu::TextureWithSampler& image = *frame.image;
  const std::int64_t ready = present_now_ns();
  trace::record_render(trace::kScanoutReady, frame.frameId, static_cast<std::int64_t>(frame.timeNs));
  // Taken before the ring index moves on. Before the first frame, and after a reset, the slot has
  // no texture, so same_size is false.
  const webgpu::TextureWithSampler& previous = g_ring[g_ringIndex][kRealEntry];
  const bool same_size =
      previous.texture && previous.size.width == image.size.width && previous.size.height == image.size.height;
  const bool real_queued = real_queued_at(g_timing.lastDueNs);
  scanout::Plan plan =
      scanout::plan_frame(g_timing, ready, frame.timeNs, frame.rateHz, g_gameFramePeriodNs, same_size, real_queued);
  if (!plan.continuous) run_deferred_present();
  // Meant for the entry that real_queued_at saw at the back, so the plan may ask for this only
  // when real_queued was true.
  if (plan.replacesQueuedReal) g_deferredPresents.pop_back();

  const std::size_t prior_index = g_ringIndex;
  g_ringIndex = (g_ringIndex + 1) % kRingEntries;
  Entry& entry = g_ring[g_ringIndex];
  // Has to precede the writes below: queued presents of an older frame may still point at these
  // twelve textures.
  flush_presents_from(&entry.front(), &entry.back());
  ensure_held_texture(entry[kRealEntry], image);
  // Copied even when the frame is presented at once, because the next frame may take this copy as
  // its prior image.
  copy_texture(encoder, image, entry[kRealEntry]);

  if (plan.presentAtOnce) {
    // Tells the next call that no real image was scheduled, since real_queued_at rejects 0.
    g_timing.lastDueNs = 0;
    present_plainly(frame.image.get(), frame.aspectWidth, frame.aspectHeight, encoder, callback);
    return;
  }
  if (plan.generated > 0) {
    generate(encoder, g_ring[prior_index][kRealEntry], image, entry, plan.phases, plan.skipped, plan.generated);
  }
  // Submitted before anything is queued or dumped, because the entry's textures get their content
  // from these commands.
  submit_encoder(encoder, "Scanout frame command buffer");
  if (frame.rateHz > scanout::kGridRateHz) scanout::place_above_grid(g_timing, plan, present_now_ns());
  g_timing.lastDueNs = plan.due;
  const bool log = present_log_on();
  if (log) {
    trace::text("[scanout-timing] frame={} ready_us={} due_us={} reset={} size={}x{}\n", frame.frameId, ready / 1000,
                plan.due / 1000, plan.continuous ? 0 : 1, image.size.width, image.size.height);
  }
  if (plan.generated > 0) {
    if (log) {
      trace::text("[scanout-interpolation] frame={} target={} phases={} encode_us={}\n", frame.frameId, frame.rateHz,
                  plan.generated, (present_now_ns() - ready) / 1000);
    }
    if (dump_frame(frame.frameId)) {
      dump_texture(g_ring[prior_index][kRealEntry], "prior", frame.frameId);
      dump_texture(entry[0], "between", frame.frameId);
      dump_texture(entry[kRealEntry], "real", frame.frameId);
    }
    for (std::uint32_t z = 0; z < plan.generated; ++z) {
      // Slot z holds phase skipped + z, and its time follows the phase, not the slot. With first
      // at 100 ms, a 10 ms refresh, skipped 1 and generated 2, slots 0 and 1 are due at 110 and
      // 120 ms as steps 1 and 2.
      defer_scanout_phase(plan.first + std::int64_t{plan.skipped + z} * plan.refreshNs, plan.refreshNs, &entry[z],
                          callback, frame.frameId, static_cast<std::int32_t>(plan.skipped + z), frame.aspectWidth,
                          frame.aspectHeight);
    }
  }
  // Queued last so that it ends up at the back, where the next frame's real_queued_at check and
  // pop_back expect it.
  defer_scanout_phase(plan.due, plan.refreshNs, &entry[kRealEntry], callback, frame.frameId, -1, frame.aspectWidth,
                      frame.aspectHeight);
  deferred_present_tick();
}

// Leaves the ring and lastDueNs alone, so the next frame can still recognize a real image that is
// waiting in the queue.
void interrupt_scanout_timing() { g_timing.hasPrevious = false; }

// An empty generator makes the next generate call create programs and textures again. The present
// queue is not touched here, so no queued scanout present may still need the ring's textures when
// this runs.
void reset_scanout_state() {
  g_generator = Generator{};
  for (Entry& entry : g_ring) entry.fill(webgpu::TextureWithSampler{});
  g_ringIndex = 0;
  g_timing = scanout::Timing{};
}

}  // namespace orlith::gfx
