/*
 * Ends a frame: acquires a surface texture, draws the picture and overlay into it, submits the
 * encoder and presents. The end-of-frame closure and draw_held_picture share one path,
 * present_image; the second keeps the drawn texture back until present_held_picture. The encoder
 * is submitted even when there is no surface texture to draw to. Failed acquires and presents lead
 * to a refresh event, a surface release or just a log line, with counters kept between frames to
 * limit how often a lost surface triggers them.
 */
#include "renderer/orlith/end_of_frame.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gpu/wgpu_names.hpp"
#include "renderer/orlith/present_trace.hpp"
#include "renderer/orlith/start_config.hpp"
#include "renderer/orlith/window/window.hpp"

namespace orlith {

namespace {

constexpr Module Log{"orlith"};

using Clock = std::chrono::steady_clock;

// Just under 30 ms because the test is "greater than": a wait of exactly 30 ms already counts as
// slow.
constexpr auto kSlowNs = std::chrono::nanoseconds{29'999'999};
constexpr auto kOverloadNs = std::chrono::nanoseconds{19'999'999};
constexpr int kMaxRetries = 2;
constexpr std::uint32_t kLostWaitPeriod = 60;
constexpr std::uint32_t kMaxLostReconfigures = 30;
constexpr std::uint64_t kRetryLogPeriod = 50;

// Render worker only.
std::uint64_t g_acquireRetries = 0;
std::uint64_t g_acquireRecovered = 0;
// Configure count seen at the last acquire; a changed count keeps that acquire from being judged
// as overload.
std::uint32_t g_configuresAtAcquire = 0;
LostSurfaceRule g_lostRule;
// Configure count for which a suboptimal present already asked for a refresh. It is signed and
// wider than the counter, so -1 matches no real count.
std::int64_t g_suboptimalAtConfigure = -1;

bool usable(wgpu::SurfaceGetCurrentTextureStatus status) {
  return status == wgpu::SurfaceGetCurrentTextureStatus::SuccessOptimal ||
         status == wgpu::SurfaceGetCurrentTextureStatus::SuccessSuboptimal;
}

void push_refresh() { window::push_custom_event(window::CustomEvent::SurfaceRefresh); }

// A released surface comes back only through a refresh: ask for one.
void release_and_refresh() {
  webgpu::release_surface();
  push_refresh();
}

std::uint32_t clamp_edge(double value, std::uint32_t limit) {
  // Clamping NaN would yield NaN, and casting that to an integer is undefined. Infinity also
  // becomes 0 here, not the limit.
  if (!std::isfinite(value)) return 0;
  return static_cast<std::uint32_t>(std::clamp(value, 0.0, static_cast<double>(limit)));
}

void act_on_status(wgpu::SurfaceGetCurrentTextureStatus status) {
  using S = wgpu::SurfaceGetCurrentTextureStatus;
  // The count tells the lost rule whether the surface was configured again since the previous
  // loss.
  const std::uint32_t configures = webgpu::g_surfaceConfigures.load();
  switch (status) {
    case S::SuccessSuboptimal:
    case S::Outdated:
      Log.info("Surface texture is {}, reconfiguring swapchain", webgpu::wgpu_name(status));
      push_refresh();
      break;
    case S::Timeout: Log.warn("Surface texture acquisition timed out"); break;
    case S::Lost:
      switch (g_lostRule.on_lost(configures)) {
        case LostSurfaceRule::Action::Refresh: push_refresh(); break;
        case LostSurfaceRule::Action::Release: release_and_refresh(); break;
        case LostSurfaceRule::Action::None: break;
      }
      break;
    case S::Error:
      Log.warn("Surface texture is {}, dropping surface", "Error");
      webgpu::g_surface = nullptr;
      push_refresh();
      break;
    default:
      // A failure on a presentable window is logged and the surface kept; otherwise the surface is
      // released until a refresh.
      if (window::is_presentable()) {
        Log.error("Failed to get surface texture: {}", webgpu::wgpu_name(status));
      } else {
        release_and_refresh();
      }
      break;
  }
}

// Render worker only: a picture drawn into a surface texture and submitted, kept back from the present.
wgpu::SurfaceTexture g_held{};
bool g_holding = false;
// The same picture in a texture that allows copies from it.
wgpu::Texture g_heldCopy;

void present_surface(const wgpu::SurfaceTexture& surface_texture) {
  using S = wgpu::SurfaceGetCurrentTextureStatus;
  // Needs the drawing already submitted, and runs before Present, which gives the texture up.
  gfx::efb_readback::after_surface_submit(surface_texture.texture);
  bool presented = false;
  // A window that stopped being presentable leaves presented false and so takes the same release
  // path as a failed Present.
  if (window::is_presentable()) {
    const Clock::time_point start = Clock::now();
    morvik::present_trace::record_render(morvik::present_trace::kPresentBegins);
    presented = webgpu::g_surface.Present() == wgpu::Status::Success;
    morvik::present_trace::record_render(morvik::present_trace::kPresentEnds);
    const auto took = Clock::now() - start;
    if (took > kSlowNs) {
      std::fprintf(stderr, "[render-slow] present ms=%lld\n",
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    }
  }
  if (presented) {
    gfx::after_present();
    const std::uint32_t configures = webgpu::g_surfaceConfigures.load();
    // One refresh per configure count: at count 7 the first suboptimal present asks and later ones
    // stay quiet until the count changes. Without this, each suboptimal frame would ask again.
    if (surface_texture.status == S::SuccessSuboptimal &&
        static_cast<std::int64_t>(configures) != g_suboptimalAtConfigure) {
      g_suboptimalAtConfigure = configures;
      push_refresh();
    }
  } else {
    Log.warn("Surface present failed");
    release_and_refresh();
  }
}

// The present source, in the viewport, and the overlay over it, into `view` (a texture of the surface's
// size and format); timed: the passes are the frame's own for the profiler.
void draw_picture(wgpu::CommandEncoder& encoder, const wgpu::TextureView& view, const wgpu::BindGroup& group,
                  const webgpu::Viewport& viewport, const imgui::DrawData& overlay, bool timed) {
  const wgpu::SurfaceConfiguration& config = webgpu::g_graphicsConfig.surfaceConfiguration;
  // The clear covers the whole texture, so the bars around a smaller viewport are zero and not old
  // contents.
  const wgpu::RenderPassColorAttachment blit_attachment{
      .view = view, .loadOp = wgpu::LoadOp::Clear, .storeOp = wgpu::StoreOp::Store, .clearValue = {0, 0, 0, 0}};
  const wgpu::RenderPassDescriptor blit{
      .label = "EFB copy render pass",
      .colorAttachmentCount = 1,
      .colorAttachments = &blit_attachment,
      .timestampWrites = timed ? webgpu::gpu_prof::pass_writes("Present blit") : nullptr};
  {
    const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&blit);
    pass.SetPipeline(webgpu::g_CopyPipeline);
    pass.SetBindGroup(0, group);
    pass.SetViewport(viewport.left, viewport.top, viewport.width, viewport.height, viewport.znear, viewport.zfar);
    const ScissorRect scissor = present_scissor(viewport, config.width, config.height);
    pass.SetScissorRect(scissor.x, scissor.y, scissor.width, scissor.height);
    pass.Draw(3);
    pass.End();
  }
  // Load keeps the picture just drawn; a clear here would leave the overlay alone on the surface.
  const wgpu::RenderPassColorAttachment overlay_attachment{
      .view = view, .loadOp = wgpu::LoadOp::Load, .storeOp = wgpu::StoreOp::Store};
  const wgpu::RenderPassDescriptor overlay_pass{
      .label = "ImGui render pass",
      .colorAttachmentCount = 1,
      .colorAttachments = &overlay_attachment,
      .timestampWrites = timed ? webgpu::gpu_prof::pass_writes("ImGui") : nullptr};
  const wgpu::RenderPassEncoder pass = encoder.BeginRenderPass(&overlay_pass);
  // The overlay spans the whole surface, including any bars beside the picture.
  pass.SetViewport(0, 0, static_cast<float>(config.width), static_cast<float>(config.height), 0, 1);
  imgui::render(pass, overlay);
  pass.End();
}

// hold: the drawn surface texture waits in g_held for present_held instead of being presented.
void present_image(const imgui::DrawData& overlay, wgpu::CommandEncoder& encoder, bool hold) {
  using S = wgpu::SurfaceGetCurrentTextureStatus;
  const bool suppressed = g_presentSuppressed.load(std::memory_order_relaxed);
  const bool occluded = window::is_occluded();
  wgpu::SurfaceTexture surface_texture{};
  // Starts as Error so that a path with no acquire has a defined status. With a surface but an
  // unpresentable window, act_on_status then drops the surface and asks for a refresh.
  surface_texture.status = S::Error;
  wgpu::TextureView surface_view;
  bool encoded = false;
  if (!suppressed && occluded) Log.info("Skipping present; window not presentable");
  if (!suppressed && !occluded) {
    if (!window::is_presentable() || !webgpu::g_surface) {
      Log.info("Skipping present; window not presentable");
    } else {
      webgpu::follow_surface_size();
      const wgpu::SurfaceConfiguration& config = webgpu::g_graphicsConfig.surfaceConfiguration;
      const webgpu::TextureWithSampler& source = *webgpu::present_source();
      const webgpu::Viewport viewport =
          webgpu::calculate_present_viewport(config.width, config.height, source.size.width, source.size.height);
      namespace trace = morvik::present_trace;
      const Clock::time_point start = Clock::now();
      trace::record_render(trace::kAcquireBegins);
      webgpu::g_surface.GetCurrentTexture(&surface_texture);
      trace::record_render(trace::kAcquireEnds);
      int retries = 0;
      // Up to three attempts in all. A timeout is not retried, as it has already spent its wait.
      while ((surface_texture.status == S::Outdated || surface_texture.status == S::Lost) && retries < kMaxRetries) {
        ++retries;
        // Drops the failed attempt's texture and status before asking again.
        surface_texture = wgpu::SurfaceTexture{};
        trace::record_render(trace::kAcquireBegins);
        webgpu::g_surface.GetCurrentTexture(&surface_texture);
        trace::record_render(trace::kAcquireEnds);
        ++g_acquireRetries;
        // The short circuit counts usable retries only; the remainder test logs the 1st, 51st,
        // 101st and so on.
        if (usable(surface_texture.status) && ++g_acquireRecovered % kRetryLogPeriod == 1) {
          Log.info("Surface texture acquired on a retry ({} of {} retries)", g_acquireRecovered, g_acquireRetries);
        }
      }
      const auto took = Clock::now() - start;
      if (took > kSlowNs) {
        std::fprintf(stderr, "[render-slow] acquire-drawable ms=%lld\n",
                     static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
      }
      const std::uint32_t configures = webgpu::g_surfaceConfigures.load();
      // A slow acquire signals overload only when no configure came since the last one and no
      // retry was needed, since either can explain the delay.
      if (configures != g_configuresAtAcquire) {
        g_configuresAtAcquire = configures;
      } else if (took > kOverloadNs && retries == 0) {
        gfx::note_render_overload();
      }
      if (usable(surface_texture.status)) {
        g_lostRule.on_acquired();
        surface_view = surface_texture.texture.CreateView();
      }
      if (!surface_view) {
        Log.info("Skipping present; window not presentable");
      } else {
        // Recorded before the render passes, as its result is what the bind group samples for both
        // the surface and the held copy.
        const webgpu::TextureWithSampler* resampled = webgpu::resample_present_source(encoder, viewport);
        const wgpu::BindGroup group = webgpu::create_copy_bind_group(*resampled);
        draw_picture(encoder, surface_view, group, viewport, overlay, true);
        if (hold) {
          // A copy that can be read back: surface textures may not allow copies from them.
          const wgpu::TextureDescriptor descriptor{
              .label = "Held picture copy",
              .usage = wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::CopySrc,
              .size = {config.width, config.height, 1},
              .format = config.format};
          g_heldCopy = webgpu::g_device.CreateTexture(&descriptor);
          // Drawn a second time, not copied from the surface texture. The copy has the surface's
          // format because the same pipeline draws into both.
          draw_picture(encoder, g_heldCopy.CreateView(), group, viewport, overlay, false);
        }
        encoded = true;
      }
    }
  }
  // Has to come before Finish, after which the encoder accepts no more commands.
  webgpu::gpu_prof::frame_end(encoder);
  const wgpu::CommandBufferDescriptor buffer{.label = "Redraw command buffer"};
  morvik::present_trace::record_render(morvik::present_trace::kFinishBegins);
  const wgpu::CommandBuffer commands = encoder.Finish(&buffer);
  morvik::present_trace::record_render(morvik::present_trace::kFinishEnds);
  // Runs on skipped presents too, so work already recorded in the encoder still reaches the GPU.
  webgpu::g_queue.Submit(1, &commands);
  morvik::present_trace::record_render(morvik::present_trace::kSubmitted);
  webgpu::gpu_prof::after_submit();
  if (encoded && webgpu::g_surface) {
    if (hold) {
      g_held = surface_texture;
      g_holding = true;
    } else {
      present_surface(surface_texture);
    }
  } else if (webgpu::g_surface && !suppressed && !occluded) {
    act_on_status(surface_texture.status);
  }
  gfx::after_submit();
}

}  // namespace

// Rounds outwards so partly covered pixels are kept, then clamps, since WebGPU rejects a scissor
// outside the attachment. On a 1280 wide surface, left 100.5 and width 800.2 give edges 100 and
// 901, so a width of 801. A viewport wholly outside gives a zero size.
ScissorRect present_scissor(const webgpu::Viewport& viewport, std::uint32_t surfaceWidth, std::uint32_t surfaceHeight) {
  const std::uint32_t x0 = clamp_edge(std::floor(viewport.left), surfaceWidth);
  const std::uint32_t y0 = clamp_edge(std::floor(viewport.top), surfaceHeight);
  const std::uint32_t x1 = clamp_edge(std::ceil(viewport.left + viewport.width), surfaceWidth);
  const std::uint32_t y1 = clamp_edge(std::ceil(viewport.top + viewport.height), surfaceHeight);
  return {x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
}

// A loss at a new configure count asks for a refresh at once; repeats at the same count wait, and
// each 60th asks again. For example, losses at counts 5, 6 and 7 ask three times. After 30 such
// refreshes without a successful acquire, the next loss at a new count releases the surface and
// starts over.
LostSurfaceRule::Action LostSurfaceRule::on_lost(std::uint32_t configures) {
  if (static_cast<std::int64_t>(configures) == atConfigure_) {
    return ++waits_ % kLostWaitPeriod == 0 ? Action::Refresh : Action::None;
  }
  waits_ = 0;
  if (reconfigures_ >= kMaxLostReconfigures) {
    Log.warn("Surface texture is still {} after {} reconfigures, releasing surface", "Lost", reconfigures_);
    atConfigure_ = -1;
    reconfigures_ = 0;
    return Action::Release;
  }
  ++reconfigures_;
  Log.warn("Surface texture is {}, reconfiguring swapchain ({} in a row)", "Lost", reconfigures_);
  atConfigure_ = configures;
  return Action::Refresh;
}

// One successful acquire ends the series, so the limit applies only to losses in a row.
void LostSurfaceRule::on_acquired() {
  atConfigure_ = -1;
  reconfigures_ = 0;
  waits_ = 0;
}

gfx::EndFrameCallback make_end_of_frame_closure(imgui::DrawData overlay) {
  // The closure owns the overlay data, so it can run after the caller's copy is gone.
  return [overlay = std::move(overlay)](wgpu::CommandEncoder& encoder) { present_image(overlay, encoder, false); };
}

// Pair with present_held_picture. If no surface texture could be drawn, nothing new is held.
void draw_held_picture(const imgui::DrawData& overlay) {
  const wgpu::CommandEncoderDescriptor descriptor{.label = "Held picture encoder"};
  wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&descriptor);
  present_image(overlay, encoder, true);
}

wgpu::Texture held_picture_texture() { return g_holding ? g_heldCopy : wgpu::Texture{}; }

void present_held_picture() {
  // Clearing the flag first makes a second call do nothing.
  if (!std::exchange(g_holding, false)) return;
  g_heldCopy = nullptr;
  // Emptied before presenting so the global does not keep a reference to a presented texture.
  const wgpu::SurfaceTexture held = std::exchange(g_held, wgpu::SurfaceTexture{});
  // If the surface was dropped in the meantime, the held picture is discarded.
  if (webgpu::g_surface) present_surface(held);
}

}  // namespace orlith
