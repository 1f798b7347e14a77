/*
 * Configures the window surface, creates the frame, resolved and depth targets behind it, and
 * builds the pipelines that draw a finished frame. refresh_surface and resize_swapchain pause the
 * render worker and share one internal resize, which rebuilds the targets and the copy bind group;
 * follow_surface_size reconfigures the surface alone, from a size held in one atomic word.
 * present_source picks the texture to show, calculate_present_viewport places it, and
 * resample_present_source scales it beforehand. create_copy_pipeline has to run before a resize,
 * because the copy bind group needs its layout.
 */
#include "renderer/orlith/gpu/surface.hpp"

#include <SDL3/SDL.h>

#include <cmath>
#include <string>

#include "fullscreen_triangle_wgsl.hpp"
#include "present_copy_wgsl.hpp"
#include "present_resample_wgsl.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/device_private.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/target_reset.hpp"
#include "renderer/orlith/window/window.hpp"

namespace morvik::display_aspect {
// Aspect that replaces the source's own in calculate_present_viewport; a zero first element means
// none. Being thread_local, a value set on one thread has no effect on viewports calculated on
// another.
thread_local std::array<std::uint32_t, 2> active{0, 0};
}

namespace orlith::webgpu {

// Created with the configured MSAA sample count, so it can be sampled for presenting directly only
// when that count is 1.
TextureWithSampler g_frameBuffer;
TextureWithSampler g_frameBufferResolved;
TextureWithSampler g_depthBuffer;
wgpu::RenderPipeline g_CopyPipeline;
wgpu::RenderPipeline g_CopyPremultipliedAlphaPipeline;
// Holds the view and sampler of whatever present_source returned at the last resize, so it must be
// rebuilt whenever the targets are replaced.
wgpu::BindGroup g_CopyBindGroup;

namespace {

constexpr Module Log{"orlith::gpu"};

// Kept between calls of resample_present_source and recreated there when the wanted size changes.
TextureWithSampler g_resampledFrameBuffer;
wgpu::BindGroupLayout g_CopyBindGroupLayout;
wgpu::BindGroupLayout g_ResampleBindGroupLayout;
wgpu::RenderPipeline g_ResamplePipeline;
wgpu::Buffer g_ResampleUniformBuffer;

// Single-word settings written between presents and read on the render worker.
std::atomic<const TextureWithSampler*> g_presentSourceOverride{nullptr};
// Width in the upper 16 bits, height in the lower 16; 0 means no fixed aspect.
std::atomic<std::uint32_t> g_fixed_present_aspect{0};
// Latest wanted surface size, packed by follow_value; a zero half makes follow_surface_size do
// nothing.
std::atomic<std::uint64_t> g_followSize{0};
std::atomic<std::uint32_t> g_Resampler{0};

// Packs both sides into one word so that a single atomic load never pairs the width of one resize
// with the height of another. For 1920x1080 the result is 0x0000078000000438, with 0x780 above and
// 0x438 below.
constexpr std::uint64_t follow_value(std::uint32_t width, std::uint32_t height) {
  return (static_cast<std::uint64_t>(width) << 32) | height;
}

// The descriptor keeps the label pointer rather than a copy of the text, so the string must
// outlive the CreateSampler call. Clamping keeps linear filtering at one edge from blending in
// texels of the opposite edge.
wgpu::SamplerDescriptor target_sampler(const char* label) {
  return wgpu::SamplerDescriptor{
      .label = label,
      .addressModeU = wgpu::AddressMode::ClampToEdge,
      .addressModeV = wgpu::AddressMode::ClampToEdge,
      .addressModeW = wgpu::AddressMode::ClampToEdge,
      .magFilter = wgpu::FilterMode::Linear,
      .minFilter = wgpu::FilterMode::Linear,
      .mipmapFilter = wgpu::MipmapFilterMode::Linear,
      .lodMinClamp = 0,
      .lodMaxClamp = 1000,
      .compare = wgpu::CompareFunction::Undefined,
      .maxAnisotropy = 1,
  };
}

// Applies the shared configuration through a local copy, so the device handle is set on the copy
// and not stored in g_graphicsConfig. Changes to size or present mode have no effect on the
// surface until this runs.
void configure_surface() {
  wgpu::SurfaceConfiguration config = g_graphicsConfig.surfaceConfiguration;
  config.device = g_device;
  g_surface.Configure(&config);
  g_surfaceConfigures.fetch_add(1);
}

void unconfigure_and_release_surface() {
  if (!g_surface) return;
  g_surface.Unconfigure();
  g_surface = nullptr;
}

// Callers hold the render worker pause, since this replaces targets, caches and the surface
// configuration together. A zero side, or a missing surface or device, returns before anything is
// changed.
void resize_swapchain_internal(std::uint32_t fbWidth, std::uint32_t fbHeight, std::uint32_t surfaceWidth,
                               std::uint32_t surfaceHeight, bool force) {
  if (!g_surface || !g_device || fbWidth == 0 || fbHeight == 0 || surfaceWidth == 0 || surfaceHeight == 0) return;
  // Recorded before the unchanged check, so that a later follow_surface_size does not take the
  // surface back to an older size.
  g_followSize.store(follow_value(surfaceWidth, surfaceHeight));
  wgpu::SurfaceConfiguration& config = g_graphicsConfig.surfaceConfiguration;
  const bool surface_changed = surfaceWidth != config.width || surfaceHeight != config.height;
  // The two sizes are independent: a framebuffer of 1280x960 may be shown on a surface of
  // 1920x1080. A change in either one counts.
  const bool changed = surface_changed || fbWidth != g_frameBuffer.size.width || fbHeight != g_frameBuffer.size.height;
  if (!changed && !force) return;
  if (changed) {
    // Runs while the old targets still exist, so that hooks and caches can let go of what was tied
    // to them before the replacements are made.
    run_render_target_reset_hooks();
    orlith::gfx::clear_caches();
  }
  // A change of framebuffer size alone leaves the surface as configured. With force it is
  // configured again even at the same size, which is how a new present mode or a newly created
  // surface gets its settings.
  if (surface_changed || force) {
    config.width = surfaceWidth;
    config.height = surfaceHeight;
    configure_surface();
  }
  g_frameBuffer = create_render_texture(fbWidth, fbHeight, true);
  g_frameBufferResolved = create_render_texture(fbWidth, fbHeight, false);
  const wgpu::TextureDescriptor depth_descriptor{
      .label = "Depth texture",
      .usage = wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::RenderAttachment,
      .dimension = wgpu::TextureDimension::e2D,
      .size = {fbWidth, fbHeight, 1},
      .format = g_graphicsConfig.depthFormat,
      .mipLevelCount = 1,
      .sampleCount = g_graphicsConfig.msaaSamples,
  };
  TextureWithSampler depth;
  depth.texture = g_device.CreateTexture(&depth_descriptor);
  const wgpu::TextureViewDescriptor view_descriptor{.label = "Depth texture view"};
  depth.view = depth.texture.CreateView(&view_descriptor);
  const wgpu::SamplerDescriptor sampler = target_sampler("Depth sampler");
  depth.sampler = g_device.CreateSampler(&sampler);
  depth.size = {fbWidth, fbHeight, 1};
  depth.format = g_graphicsConfig.depthFormat;
  g_depthBuffer = std::move(depth);
  // Comes last because the bind group refers to a specific texture view: built any earlier, it
  // would keep the replaced frame texture alive and go on showing it.
  g_CopyBindGroup = create_copy_bind_group(*present_source());
}

}  // namespace

// With vsync, prefers FifoRelaxed, which lets a late frame appear at once, and otherwise takes
// Fifo. Without it, the order is Mailbox (skipped on Metal), Immediate, then Fifo. Fifo needs no
// lookup, as WebGPU surfaces are required to support it. The answer depends on
// g_surfaceCapabilities being filled in beforehand.
wgpu::PresentMode best_present_mode(bool vsync) {
  const auto offered = [](wgpu::PresentMode mode) {
    for (std::size_t i = 0; i < g_surfaceCapabilities.presentModeCount; ++i) {
      if (g_surfaceCapabilities.presentModes[i] == mode) return true;
    }
    return false;
  };
  if (vsync) return offered(wgpu::PresentMode::FifoRelaxed) ? wgpu::PresentMode::FifoRelaxed : wgpu::PresentMode::Fifo;
  if (g_backendType != static_cast<std::uint32_t>(wgpu::BackendType::Metal) && offered(wgpu::PresentMode::Mailbox)) {
    return wgpu::PresentMode::Mailbox;
  }
  return offered(wgpu::PresentMode::Immediate) ? wgpu::PresentMode::Immediate : wgpu::PresentMode::Fifo;
}

bool create_surface() {
  SDL_Window* window = orlith::window::get_sdl_window();
  if (window == nullptr) {
    Log.error("Failed to create surface: no window");
    return false;
  }
  // owner is not read again but must stay in scope: it keeps alive the struct that source points
  // to until CreateSurface has used it.
  const auto [source, owner] = utils::SetupWindowAndGetSurfaceDescriptor(window);
  if (source == nullptr) {
    Log.error("Failed to create surface descriptor for current window");
    return false;
  }
  const wgpu::SurfaceDescriptor descriptor{.nextInChain = source, .label = "Surface"};
  // The old surface goes only after the window and descriptor checks, so those failures leave it
  // in place. If CreateSurface itself fails, g_surface stays null.
  unconfigure_and_release_surface();
  g_surface = g_instance.CreateSurface(&descriptor);
  if (!g_surface) {
    Log.error("Failed to create surface");
    return false;
  }
  return true;
}

// Returns false when there is no instance or device, when the window is not presentable, or when
// creating the surface fails. A window that is not presentable also loses its surface; the next
// call with a presentable window makes a new one, even with recreate false.
bool refresh_surface(bool recreate) {
  // Stays in scope until return, so the release, creation and resize below all fall within one
  // pause.
  orlith::gfx::render_worker::Pause pause{orlith::gfx::flush_deferred_presents};
  if (!g_instance || !g_device) return false;
  if (!orlith::window::is_presentable()) {
    unconfigure_and_release_surface();
    return false;
  }
  if ((!g_surface || recreate) && !create_surface()) return false;
  // Without a window, the last configured surface size serves for both the framebuffer and the
  // surface.
  std::uint32_t fb_width = g_graphicsConfig.surfaceConfiguration.width;
  std::uint32_t fb_height = g_graphicsConfig.surfaceConfiguration.height;
  std::uint32_t width = fb_width;
  std::uint32_t height = fb_height;
  if (orlith::window::get_sdl_window() != nullptr) {
    const OrlithWindowSize size = orlith::window::get_window_size();
    fb_width = size.frameBufferWidth;
    fb_height = size.frameBufferHeight;
    width = size.pixelWidth;
    height = size.pixelHeight;
  }
  // Forced because a new surface has no configuration yet, even when its size equals the stored
  // one. A zero framebuffer size skips this step and the function still returns true.
  if (fb_width != 0 && fb_height != 0) resize_swapchain_internal(fb_width, fb_height, width, height, true);
  return true;
}

void release_surface() {
  orlith::gfx::render_worker::Pause pause{orlith::gfx::flush_deferred_presents};
  unconfigure_and_release_surface();
}

void resize_swapchain(std::uint32_t fbWidth, std::uint32_t fbHeight, std::uint32_t surfaceWidth,
                      std::uint32_t surfaceHeight, bool force) {
  // When the framebuffer keeps its size, the targets can stay, so only the wanted surface size is
  // stored, without pausing the worker. For example, with a fixed 1280x960 framebuffer, growing
  // the window to 1920x1080 ends here, and follow_surface_size picks up the new size later.
  if (!force && fbWidth == g_frameBuffer.size.width && fbHeight == g_frameBuffer.size.height) {
    g_followSize.store(follow_value(surfaceWidth, surfaceHeight));
    return;
  }
  orlith::gfx::render_worker::Pause pause{orlith::gfx::flush_deferred_presents};
  resize_swapchain_internal(fbWidth, fbHeight, surfaceWidth, surfaceHeight, force);
}

void set_follow_size(std::uint32_t width, std::uint32_t height) { g_followSize.store(follow_value(width, height)); }

// Brings the surface to the stored size without touching targets or caches. Returns true only if
// it reconfigured the surface; a second call with the same size returns false.
bool follow_surface_size() {
  const std::uint64_t follow = g_followSize.load();
  // Undoes follow_value: the shift yields the width, and the narrowing cast drops the upper half
  // to leave the height.
  const auto width = static_cast<std::uint32_t>(follow >> 32);
  const auto height = static_cast<std::uint32_t>(follow);
  if (!g_surface || !g_device || width == 0 || height == 0) return false;
  wgpu::SurfaceConfiguration& config = g_graphicsConfig.surfaceConfiguration;
  if (width == config.width && height == config.height) return false;
  config.width = width;
  config.height = height;
  configure_surface();
  return true;
}

// Leaves the sampler unset, so a caller that wants to pass the result to create_copy_bind_group
// has to add one.
TextureWithSampler create_texture_target(const char* label, std::uint32_t width, std::uint32_t height,
                                         wgpu::TextureFormat format, wgpu::TextureUsage usage, std::uint32_t samples) {
  const wgpu::TextureDescriptor descriptor{
      .label = label,
      .usage = usage,
      .dimension = wgpu::TextureDimension::e2D,
      .size = {width, height, 1},
      .format = format,
      .mipLevelCount = 1,
      .sampleCount = samples,
  };
  TextureWithSampler target;
  target.texture = g_device.CreateTexture(&descriptor);
  target.view = target.texture.CreateView();
  target.size = descriptor.size;
  target.format = format;
  return target;
}

// Uses the surface format, so pipelines built for that format can draw into the result. With
// multisampled set, the configured sample count applies, which may itself be 1.
TextureWithSampler create_render_texture(std::uint32_t width, std::uint32_t height, bool multisampled) {
  const wgpu::TextureFormat format = g_graphicsConfig.surfaceConfiguration.format;
  if (width == 0 || height == 0) {
    Log.fatal("Invalid render texture size! {}x{}, multisampled {}, format {}", width, height, multisampled,
              static_cast<std::uint32_t>(format));
  }
  const wgpu::TextureDescriptor descriptor{
      .label = "Render texture",
      .usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst | wgpu::TextureUsage::TextureBinding |
               wgpu::TextureUsage::RenderAttachment,
      .dimension = wgpu::TextureDimension::e2D,
      .size = {width, height, 1},
      .format = format,
      .mipLevelCount = 1,
      .sampleCount = multisampled ? g_graphicsConfig.msaaSamples : 1,
  };
  TextureWithSampler target;
  target.texture = g_device.CreateTexture(&descriptor);
  const wgpu::TextureViewDescriptor view{.label = "Render texture view"};
  target.view = target.texture.CreateView(&view);
  const wgpu::SamplerDescriptor sampler = target_sampler("Render sampler");
  target.sampler = g_device.CreateSampler(&sampler);
  target.size = {width, height, 1};
  target.format = format;
  return target;
}

// The override wins when set. Otherwise a multisampled frame is shown through its resolved
// texture, because the bind group layouts here accept single-sampled textures only; with one
// sample the frame buffer is used directly.
const TextureWithSampler* present_source() {
  if (const TextureWithSampler* source = g_presentSourceOverride.load()) return source;
  return g_graphicsConfig.msaaSamples > 1 ? &g_frameBufferResolved : &g_frameBuffer;
}

// Stores the bare pointer, so the texture it refers to must stay alive while the override is set;
// null restores the normal choice.
void set_present_source_override(const TextureWithSampler* source) { g_presentSourceOverride.store(source); }

// Area maps to 1 and every other sampler to 0, the value later handed to the resample shader as
// its mode.
void set_resampler(OrlithSampler sampler) { g_Resampler.store(sampler == kOrlithSamplerArea ? 1 : 0); }
std::uint32_t get_resampler() { return g_Resampler.load(); }

// Zero on either side clears the setting. 4:3 is stored as (4 << 16) | 3, or 0x40003; both sides
// have to fit in 16 bits, because the reader splits the word there.
void set_fixed_present_aspect(std::uint32_t width, std::uint32_t height) {
  g_fixed_present_aspect.store(width != 0 && height != 0 ? (width << 16) | height : 0);
}

// Fits the source into the target at its aspect ratio, centred, with bars on the two sides left
// over. The fixed aspect takes precedence over the thread's active one, which takes precedence
// over the source size. The fill hint applies only when no fixed aspect is set. A zero size gives
// a default Viewport, which also avoids dividing by zero.
Viewport calculate_present_viewport(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t sourceWidth,
                                    std::uint32_t sourceHeight) {
  if (targetWidth == 0 || targetHeight == 0 || sourceWidth == 0 || sourceHeight == 0) return Viewport{};
  if (morvik::display_aspect::active[0] != 0) {
    sourceWidth = morvik::display_aspect::active[0];
    sourceHeight = morvik::display_aspect::active[1];
  }
  if (const std::uint32_t fixed = g_fixed_present_aspect.load(); fixed != 0) {
    sourceWidth = fixed >> 16;
    sourceHeight = fixed & 0xFFFF;
  } else if (SDL_GetHintBoolean("MORVIK_GX_FILL_WINDOW", false)) {
    return Viewport{0, 0, static_cast<float>(targetWidth), static_cast<float>(targetHeight), 0, 1};
  }
  // Rounds to the nearest pixel but never to 0, so an extreme aspect still gets a strip one pixel
  // wide or high.
  const auto rounded = [](double value) {
    const long result = std::lround(value);
    return static_cast<std::uint32_t>(result == 0 ? 1 : result);
  };
  // Tries the full width first. A 16:9 source in a 1000x1000 target gives 562.5, rounded to 563,
  // so bars go above and below and y is 437 / 2 = 218 in integer division.
  const std::uint32_t h = rounded(static_cast<double>(targetWidth) * sourceHeight / sourceWidth);
  if (h < targetHeight) {
    return Viewport{
        0, static_cast<float>((targetHeight - h) / 2), static_cast<float>(targetWidth), static_cast<float>(h), 0, 1};
  }
  // Full height with bars left and right: 4:3 in 1920x1080 gives a width of 1440 and x = 240. The
  // cap matters when rounding lifted h to the target height: 104:1 in 1000x10 gives h = 9.6,
  // rounded to 10, and then w = 1040, which must be cut to 1000.
  const std::uint32_t w =
      std::min(rounded(static_cast<double>(targetHeight) * sourceWidth / sourceHeight), targetWidth);
  return Viewport{static_cast<float>((targetWidth - w) / 2), 0, static_cast<float>(w),
                  static_cast<float>(targetHeight),          0, 1};
}

// Binding numbers must match the layout made in create_copy_pipeline, which has to exist already.
// The source needs both a view and a sampler.
wgpu::BindGroup create_copy_bind_group(const TextureWithSampler& source) {
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .sampler = source.sampler},
      {.binding = 1, .textureView = source.view},
  };
  const wgpu::BindGroupDescriptor descriptor{.layout = g_CopyBindGroupLayout, .entryCount = 2, .entries = entries};
  return g_device.CreateBindGroup(&descriptor);
}

// Builds both copy pipelines from one module and one layout, so the same bind group works with
// either. They are tied to the surface format at this moment; a different format would need them
// built again.
void create_copy_pipeline() {
  // A named string, because source.code points into it until CreateShaderModule returns.
  const std::string code = std::string(kWgsl_fullscreen_triangle) + kWgsl_present_copy;
  wgpu::ShaderSourceWGSL source;
  source.code = code.c_str();
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source, .label = "XFB Copy Module"};
  const wgpu::ShaderModule module = g_device.CreateShaderModule(&module_descriptor);
  const wgpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0,
       .visibility = wgpu::ShaderStage::Fragment,
       .sampler = {.type = wgpu::SamplerBindingType::Filtering}},
      {.binding = 1,
       .visibility = wgpu::ShaderStage::Fragment,
       .texture = {.sampleType = wgpu::TextureSampleType::Float, .viewDimension = wgpu::TextureViewDimension::e2D}},
  };
  const wgpu::BindGroupLayoutDescriptor layout_descriptor{.entryCount = 2, .entries = entries};
  g_CopyBindGroupLayout = g_device.CreateBindGroupLayout(&layout_descriptor);
  const wgpu::PipelineLayoutDescriptor pipeline_layout{.bindGroupLayoutCount = 1,
                                                       .bindGroupLayouts = &g_CopyBindGroupLayout};
  const wgpu::PipelineLayout layout = g_device.CreatePipelineLayout(&pipeline_layout);

  const auto build = [&](const char* label, const char* entry, const wgpu::BlendState* blend) {
    const wgpu::ColorTargetState target{.format = g_graphicsConfig.surfaceConfiguration.format, .blend = blend};
    const wgpu::FragmentState fragment{.module = module, .entryPoint = entry, .targetCount = 1, .targets = &target};
    const wgpu::RenderPipelineDescriptor descriptor{
        .label = label,
        .layout = layout,
        .vertex = {.module = module, .entryPoint = "vs_main"},
        .primitive = {.topology = wgpu::PrimitiveTopology::TriangleList, .cullMode = wgpu::CullMode::None},
        .multisample = {.count = 1, .mask = 0xFFFFFFFF},
        .fragment = &fragment,
    };
    return g_device.CreateRenderPipeline(&descriptor);
  };
  // The source colour is already multiplied by its alpha, so it is added unscaled: 0.25 at alpha
  // 0.5 over 0.6 gives 0.25 + 0.6 * 0.5 = 0.55. The opaque pipeline passes no blend state and
  // overwrites the target.
  const wgpu::BlendComponent premultiplied{.operation = wgpu::BlendOperation::Add,
                                           .srcFactor = wgpu::BlendFactor::One,
                                           .dstFactor = wgpu::BlendFactor::OneMinusSrcAlpha};
  const wgpu::BlendState blend{.color = premultiplied, .alpha = premultiplied};
  g_CopyPipeline = build("XFB Copy Pipeline", "fs_opaque", nullptr);
  g_CopyPremultipliedAlphaPipeline = build("XFB Premultiplied Alpha Copy Pipeline", "fs_premultiplied_alpha", &blend);
}

// Needs its own layout because a uniform buffer takes binding 0, moving the sampler and texture to
// 1 and 2. resample_present_source must fill its bind group in the same order.
void create_resample_pipeline() {
  const std::string code = std::string(kWgsl_fullscreen_triangle) + kWgsl_present_resample;
  wgpu::ShaderSourceWGSL source;
  source.code = code.c_str();
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source, .label = "Present Resample Module"};
  const wgpu::ShaderModule module = g_device.CreateShaderModule(&module_descriptor);
  const wgpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0, .visibility = wgpu::ShaderStage::Fragment, .buffer = {.type = wgpu::BufferBindingType::Uniform}},
      {.binding = 1,
       .visibility = wgpu::ShaderStage::Fragment,
       .sampler = {.type = wgpu::SamplerBindingType::Filtering}},
      {.binding = 2,
       .visibility = wgpu::ShaderStage::Fragment,
       .texture = {.sampleType = wgpu::TextureSampleType::Float, .viewDimension = wgpu::TextureViewDimension::e2D}},
  };
  const wgpu::BindGroupLayoutDescriptor layout_descriptor{.entryCount = 3, .entries = entries};
  g_ResampleBindGroupLayout = g_device.CreateBindGroupLayout(&layout_descriptor);
  const wgpu::PipelineLayoutDescriptor pipeline_layout{.bindGroupLayoutCount = 1,
                                                       .bindGroupLayouts = &g_ResampleBindGroupLayout};
  const wgpu::ColorTargetState target{.format = g_graphicsConfig.surfaceConfiguration.format};
  const wgpu::FragmentState fragment{.module = module, .entryPoint = "fs_main", .targetCount = 1, .targets = &target};
  const wgpu::RenderPipelineDescriptor descriptor{
      .label = "Present Resample Pipeline",
      .layout = g_device.CreatePipelineLayout(&pipeline_layout),
      .vertex = {.module = module, .entryPoint = "vs_main"},
      .primitive = {.topology = wgpu::PrimitiveTopology::TriangleList},
      .multisample = {.count = 1, .mask = 0xFFFFFFFF},
      .fragment = &fragment,
  };
  g_ResamplePipeline = g_device.CreateRenderPipeline(&descriptor);
  const wgpu::BufferDescriptor buffer{.label = "Present Resample Uniform Buffer",
                                      .usage = wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst,
                                      .size = 16};
  g_ResampleUniformBuffer = g_device.CreateBuffer(&buffer);
}

// Drops this file's references to the present pipelines, layouts, buffer and targets. The surface
// is not among them; release_surface handles that. The pipelines must be created again before the
// next resize or resample.
void release_present_objects() {
  g_CopyBindGroupLayout = nullptr;
  g_CopyPipeline = nullptr;
  g_CopyPremultipliedAlphaPipeline = nullptr;
  g_CopyBindGroup = nullptr;
  g_ResampleBindGroupLayout = nullptr;
  g_ResamplePipeline = nullptr;
  g_ResampleUniformBuffer = nullptr;
  g_resampledFrameBuffer = TextureWithSampler{};
  g_frameBuffer = TextureWithSampler{};
  g_frameBufferResolved = TextureWithSampler{};
  g_depthBuffer = TextureWithSampler{};
}

// Records a pass that scales the present source to the viewport's size and returns the texture
// holding the result. Only width and height are used; the viewport's offset is left for the caller
// to apply. The returned pointer is to a shared texture, whose contents the next call replaces.
const TextureWithSampler* resample_present_source(const wgpu::CommandEncoder& encoder, const Viewport& viewport) {
  const TextureWithSampler& source = *present_source();
  // Rounds to whole pixels with a minimum of 1, so 959.6 becomes 960 and 0.3 becomes 1;
  // create_render_texture treats a zero side as fatal.
  const auto side = [](float value) {
    const long result = std::lroundf(std::max(1.0f, value));
    return static_cast<std::uint32_t>(result == 0 ? 1 : result);
  };
  const std::uint32_t w = side(viewport.width);
  const std::uint32_t h = side(viewport.height);
  if (!g_resampledFrameBuffer.view || g_resampledFrameBuffer.size.width != w ||
      g_resampledFrameBuffer.size.height != h || g_resampledFrameBuffer.format != source.format) {
    g_resampledFrameBuffer = create_render_texture(w, h, false);
  }
  struct {
    std::uint32_t mode;
    float width;
    float height;
  } const uniforms{g_Resampler.load() == 1 ? 1u : 0u, static_cast<float>(w), static_cast<float>(h)};
  if (!orlith::gfx::render_worker::is_worker_thread()) {
    Log.fatal("Present resample queue write must run on the render worker");
  }
  // Writes 12 bytes into the 16-byte buffer. A queue write takes effect before command buffers
  // submitted after it, so the pass recorded below reads these values; a second call before that
  // submit would replace them for both passes.
  g_queue.WriteBuffer(g_ResampleUniformBuffer, 0, &uniforms, sizeof uniforms);
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .buffer = g_ResampleUniformBuffer, .offset = 0, .size = 16},
      {.binding = 1, .sampler = source.sampler},
      {.binding = 2, .textureView = source.view},
  };
  const wgpu::BindGroupDescriptor group_descriptor{
      .layout = g_ResampleBindGroupLayout, .entryCount = 3, .entries = entries};
  // Made on each call, since the source may be an override or a target recreated by a resize.
  const wgpu::BindGroup group = g_device.CreateBindGroup(&group_descriptor);
  const wgpu::RenderPassColorAttachment attachment{
      .view = g_resampledFrameBuffer.view,
      .loadOp = wgpu::LoadOp::Clear,
      .storeOp = wgpu::StoreOp::Store,
      .clearValue = {0, 0, 0, 0},
  };
  const wgpu::RenderPassDescriptor pass_descriptor{
      .label = "Present resample render pass",
      .colorAttachmentCount = 1,
      .colorAttachments = &attachment,
      .timestampWrites = gpu_prof::pass_writes("Present resample"),
  };
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&pass_descriptor);
  pass.SetPipeline(g_ResamplePipeline);
  pass.SetBindGroup(0, group);
  pass.SetViewport(0, 0, static_cast<float>(w), static_cast<float>(h), 0, 1);
  // No vertex buffer is bound, so vs_main has to produce the three corners from the vertex index.
  pass.Draw(3);
  pass.End();
  return &g_resampledFrameBuffer;
}

}  // namespace orlith::webgpu

namespace orlith::webgpu::utils {

// Chooses the window system by which SDL properties are set, trying Win32, then Wayland, then X11.
// The first element is the raw struct to chain into the surface descriptor; the second owns it and
// must be held until the surface is created. Both are null when no usable handle is found.
std::pair<wgpu::ChainedStruct*, std::shared_ptr<void>> SetupWindowAndGetSurfaceDescriptor(SDL_Window* window) {
  const SDL_PropertiesID props = SDL_GetWindowProperties(window);
  if (void* hwnd = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WIN32_HWND_POINTER, nullptr)) {
    auto source = std::make_shared<wgpu::SurfaceSourceWindowsHWND>();
    source->hinstance = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WIN32_INSTANCE_POINTER, nullptr);
    source->hwnd = hwnd;
    return {source.get(), source};
  }
  if (void* display = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WAYLAND_DISPLAY_POINTER, nullptr)) {
    auto source = std::make_shared<wgpu::SurfaceSourceWaylandSurface>();
    source->display = display;
    source->surface = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_WAYLAND_SURFACE_POINTER, nullptr);
    if (source->surface == nullptr) return {nullptr, nullptr};
    return {source.get(), source};
  }
  void* display = SDL_GetPointerProperty(props, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr);
  // X11 windows are numeric ids rather than pointers, hence the number property; 0 stands for no
  // window.
  const auto x_window = static_cast<std::uint64_t>(SDL_GetNumberProperty(props, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  if (display == nullptr || x_window == 0) return {nullptr, nullptr};
  auto source = std::make_shared<wgpu::SurfaceSourceXlibWindow>();
  source->display = display;
  source->window = x_window;
  return {source.get(), source};
}

}  // namespace orlith::webgpu::utils

// Storing the mode does not change a surface already configured, so a refresh event is queued to
// have it applied.
extern "C" void orlith_enable_vsync(bool enabled) {
  orlith::webgpu::g_graphicsConfig.surfaceConfiguration.presentMode = orlith::webgpu::best_present_mode(enabled);
  orlith::window::push_custom_event(orlith::window::CustomEvent::SurfaceRefresh);
}
