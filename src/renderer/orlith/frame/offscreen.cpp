/*
 * Closes the recording frame's current pass and opens the next: after an EFB copy, around
 * offscreen rendering, and for colour passes on the caller's attachments. Each opener appends a
 * RenderPass to the packet, points g_currentRenderPass at it and records its start state; a
 * finished pass goes through enqueue_pass. begin_offscreen sets an unfinished EFB pass aside
 * together with the cached viewport and scissor, and end_offscreen puts them back. The functions
 * that open or close passes return at once when no frame is being recorded.
 */
#include "renderer/orlith/frame/offscreen.hpp"

#include <absl/container/flat_hash_map.h>

#include <stdexcept>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"

namespace orlith::gfx {

bool g_inOffscreen = false;
// The EFB pass begin_offscreen took out of the packet, with its commands. Empty when that pass
// already had a copy attached and was enqueued instead.
std::optional<RenderPass> g_suspendedEfbPass;

namespace {

// Only the size identifies an entry. The formats are not in the key, so an entry keeps the ones it
// was created with until the cache is cleared.
struct OffscreenCacheKey {
  std::uint32_t width;
  std::uint32_t height;

  bool operator==(const OffscreenCacheKey&) const = default;
  template <typename H>
  friend H AbslHashValue(H state, const OffscreenCacheKey& key) {
    return H::combine(std::move(state), key.width, key.height);
  }
};

struct OffscreenCacheEntry {
  webgpu::TextureWithSampler color;
  webgpu::TextureWithSampler depth;
};

constexpr std::size_t kEfbCommandRoom = 2048;
constexpr std::size_t kColorPassCommandRoom = 128;
// Four floats: the copy rectangle's x, y, width and height as fractions of the pass size.
constexpr std::uint32_t kUvTransformBytes = 16;

absl::flat_hash_map<OffscreenCacheKey, OffscreenCacheEntry> g_offscreenCache;
// Handles of the offscreen targets in use. They hold their own references, so clear_caches does
// not release these textures.
webgpu::TextureWithSampler g_offscreenColor;
webgpu::TextureWithSampler g_offscreenDepth;
ClipRect g_suspendedEfbScissor{};
webgpu::Viewport g_suspendedEfbViewport{};

void set_cached_to_full(std::uint32_t width, std::uint32_t height) {
  g_cachedViewport = {0, 0, static_cast<float>(width), static_cast<float>(height), 0, 1};
  g_cachedScissor = {0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
}

}  // namespace

bool is_depth_copy_format(std::uint32_t format) {
  switch (format) {
    case 0x11:
    case 0x13:
    case 0x16:
    case 0x30:
    case 0x39:
    case 0x3A:
    case 0x3C: return true;
    default: return false;
  }
}

// Points a pass at the current frame buffer and leaves its commands and clear flags alone, so a
// resumed pass keeps what it recorded. With 4 samples, drawing goes to g_frameBuffer and colour
// copies read the resolved texture; with 1 there is no resolve view and copies read g_frameBuffer
// itself. Depth has no resolved twin, so depth copies read the buffer that was drawn to.
void set_efb_targets(RenderPass& pass) {
  const bool multisampled = webgpu::g_graphicsConfig.msaaSamples > 1;
  const webgpu::TextureWithSampler& color = webgpu::g_frameBuffer;
  const webgpu::TextureWithSampler& resolved = webgpu::g_frameBufferResolved;
  pass.colorView = color.view;
  pass.resolveView = multisampled ? resolved.view : wgpu::TextureView{};
  pass.depthView = webgpu::g_depthBuffer.view;
  pass.colorTexture = multisampled ? resolved.texture : color.texture;
  pass.colorCopyView = multisampled ? resolved.view : color.view;
  pass.depthCopyView = webgpu::g_depthBuffer.view;
  pass.size = color.size;
  pass.sampleCount = std::max<std::uint32_t>(webgpu::g_graphicsConfig.msaaSamples, 1);
  pass.depthOps = true;
  pass.stencilOps = false;
}

// Ends the current pass, with a copy of rect when there is a target, and carries on in a new pass
// on the same attachments. The views are taken from the closing pass instead of set_efb_targets,
// so this also works inside offscreen rendering.
void resolve_pass(TextureHandle target, ClipRect rect, bool clearColor, bool clearAlpha, bool clearDepth,
                  std::array<float, 4> clearColorValue, float clearDepthValue, std::uint32_t gxFormat) {
  if (g_recordingFrame == nullptr || g_currentRenderPass == kNoRenderPass) return;
  // The rectangle's uniform, or finish's padding after it, must not overflow the uniform area.
  if (!staging_has_capacity(0, 0, kUvTransformBytes, 0, 0) && !segment_frame()) {
    throw std::runtime_error("EFB resolve could not continue the frame in a new segment");
  }
  // Looked up only after the capacity check, since continuing in a new segment may change which
  // packet and pass are current.
  FramePacket& frame = *g_recordingFrame;
  RenderPass& closing = frame.passes[g_currentRenderPass];
  // A pass closed without a copy is still seen: draws before a partial clear must reach the EFB.
  if (!target) closing.observable = true;
  // This empties target, so the test for a missing target has to come before it.
  closing.resolveTarget = std::move(target);
  closing.resolveRect = rect;
  closing.resolveFormat = gxFormat;
  const float width = static_cast<float>(closing.size.width);
  const float height = static_cast<float>(closing.size.height);
  // A 320 x 240 rectangle at (0, 0) of a 640 x 480 pass gives 0, 0, 0.5, 0.5.
  const std::array<float, 4> uv{static_cast<float>(rect.x) / width, static_cast<float>(rect.y) / height,
                                static_cast<float>(rect.width) / width, static_cast<float>(rect.height) / height};
  closing.resolveUniform = push_uniform(uv.data(), sizeof uv);
  enqueue_pass(frame, g_recordingFrameSlot, g_currentRenderPass);

  const RenderPass& previous = frame.passes[g_currentRenderPass];
  RenderPass next;
  next.name = "EFB";
  next.colorView = previous.colorView;
  next.resolveView = previous.resolveView;
  next.depthView = previous.depthView;
  next.colorTexture = previous.colorTexture;
  next.colorCopyView = previous.colorCopyView;
  next.depthCopyView = previous.depthCopyView;
  next.size = previous.size;
  next.sampleCount = previous.sampleCount;
  // A clear at pass load covers all four channels, so it is used only when colour and alpha are
  // both to be cleared.
  next.clearColorFlag = clearColor && clearAlpha;
  next.clearDepthFlag = clearDepth;
  next.clearColor = clearColorValue;
  next.clearDepth = clearDepthValue;
  next.depthOps = previous.depthOps;
  next.stencilOps = previous.stencilOps;
  next.commands.reserve(kEfbCommandRoom);
  frame.passes.push_back(std::move(next));
  ++g_currentRenderPass;

  // Just one of colour and alpha is to be cleared, so a draw with the matching write mask does it.
  // Colour without alpha, for example, leaves clearColorFlag false and writes RGB only. The draw
  // leaves depth alone because clearDepthFlag already covers it.
  if (clearColor != clearAlpha) {
    clear::PipelineConfig config;
    config.sampleCount = frame.passes.back().sampleCount;
    config.colorWrite = clearColor;
    config.alphaWrite = clearAlpha;
    config.depthWrite = false;
    clear::DrawData draw;
    draw.pipelineHandle = pipeline_ref(config);
    draw.clearColor = {clearColorValue[0], clearColorValue[1], clearColorValue[2], clearColorValue[3]};
    draw.clearDepth = 0;
    push_draw_command(draw);
  }
  record_pass_start_state();
}

// Splits the current pass without a copy or any clear, so the following pass goes on over the same
// picture.
void machine_seal_display_source(ClipRect rect) {
  if (g_recordingFrame == nullptr || g_currentRenderPass == kNoRenderPass) return;
  g_recordingFrame->passes[g_currentRenderPass].observable = true;
  resolve_pass(nullptr, rect, false, false, false, {0, 0, 0, 0}, 0, kGxTfRgba8);
}

void begin_offscreen(std::uint32_t width, std::uint32_t height) {
  if (g_recordingFrame == nullptr) return;
  FramePacket& frame = *g_recordingFrame;
  // The EFB state is saved only on entry from the EFB. A further call while offscreen must not
  // replace it with offscreen values, as end_offscreen restores from it.
  if (!g_inOffscreen) {
    if (g_currentRenderPass == kNoRenderPass) return;
    RenderPass& current = frame.passes[g_currentRenderPass];
    if (current.resolveTarget) {
      enqueue_pass(frame, g_recordingFrameSlot, g_currentRenderPass);
    } else {
      // The unfinished pass leaves the packet and is appended again by end_offscreen, so its draws
      // come after the offscreen passes in pass order. If it was pass 0, the unsigned index wraps
      // here and the increment below brings it back to 0.
      g_suspendedEfbPass = std::move(current);
      frame.passes.pop_back();
      --g_currentRenderPass;
    }
    g_suspendedEfbScissor = g_cachedScissor;
    g_suspendedEfbViewport = g_cachedViewport;
  }
  // Textures are created on the first request for a size. Later requests get the same ones with
  // their old contents, which the clear flags set below deal with.
  auto [it, inserted] = g_offscreenCache.try_emplace(OffscreenCacheKey{width, height});
  if (inserted) {
    const wgpu::TextureUsage color_usage = wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::CopyDst |
                                           wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::RenderAttachment;
    it->second.color = webgpu::create_texture_target("Offscreen Color", width, height,
                                                     webgpu::g_graphicsConfig.surfaceConfiguration.format, color_usage);
    // Depth copies sample the offscreen depth, so it must be bindable as well.
    it->second.depth =
        webgpu::create_texture_target("Offscreen Depth", width, height, webgpu::g_graphicsConfig.depthFormat,
                                      wgpu::TextureUsage::RenderAttachment | wgpu::TextureUsage::TextureBinding);
  }
  g_offscreenColor = it->second.color;
  g_offscreenDepth = it->second.depth;

  RenderPass pass;
  pass.name = "Offscreen";
  // Offscreen passes are single-sampled whatever the EFB uses, so there is no resolve view and
  // copies read the drawn textures directly.
  pass.colorView = g_offscreenColor.view;
  pass.depthView = g_offscreenDepth.view;
  pass.colorTexture = g_offscreenColor.texture;
  pass.colorCopyView = g_offscreenColor.view;
  pass.depthCopyView = g_offscreenDepth.view;
  pass.size = {width, height, 1};
  pass.sampleCount = 1;
  pass.clearColorFlag = true;
  pass.clearDepthFlag = true;
  pass.clearDepth = 0;
  pass.depthOps = true;
  pass.offscreen = true;
  frame.passes.push_back(std::move(pass));
  g_inOffscreen = true;
  ++g_currentRenderPass;
  set_cached_to_full(width, height);
  record_pass_start_state();
}

// Finishes the offscreen pass, if one is open, and returns to the EFB with the viewport and
// scissor saved on entry.
void end_offscreen() {
  if (g_recordingFrame == nullptr) return;
  FramePacket& frame = *g_recordingFrame;
  if (g_currentRenderPass != kNoRenderPass) enqueue_pass(frame, g_recordingFrameSlot, g_currentRenderPass);
  g_inOffscreen = false;
  g_offscreenColor = webgpu::TextureWithSampler{};
  g_offscreenDepth = webgpu::TextureWithSampler{};
  if (g_suspendedEfbPass) {
    frame.passes.push_back(std::move(*g_suspendedEfbPass));
    g_suspendedEfbPass.reset();
  } else {
    // The earlier EFB pass was already enqueued with its copy. The new one clears nothing, so it
    // continues over the existing picture.
    RenderPass& pass = frame.passes.emplace_back();
    pass.name = "EFB";
    pass.clearColorFlag = false;
    pass.clearDepthFlag = false;
  }
  g_currentRenderPass = static_cast<std::uint32_t>(frame.passes.size() - 1);
  // Applied on both paths: a new pass has no attachments yet, and a resumed one gets the current
  // ones again.
  set_efb_targets(frame.passes.back());
  g_cachedViewport = g_suspendedEfbViewport;
  g_cachedScissor = g_suspendedEfbScissor;
  record_pass_start_state();
}

// Enqueues whatever pass is open and starts one on the caller's attachments, with viewport and
// scissor covering its full size. Nothing is saved for a return to the earlier pass.
void begin_color_pass(const ColorPassDescriptor& descriptor) {
  if (g_recordingFrame == nullptr) return;
  FramePacket& frame = *g_recordingFrame;
  if (g_currentRenderPass != kNoRenderPass) enqueue_pass(frame, g_recordingFrameSlot, g_currentRenderPass);
  RenderPass pass;
  pass.name = descriptor.label != nullptr ? descriptor.label : "";
  pass.colorView = descriptor.colorView;
  pass.resolveView = descriptor.resolveView;
  pass.depthView = descriptor.depthView;
  pass.size = descriptor.size;
  pass.sampleCount = descriptor.sampleCount;
  pass.colorLoadOp = descriptor.colorLoadOp;
  pass.colorStoreOp = descriptor.colorStoreOp;
  pass.clearColor = {static_cast<float>(descriptor.clearColor.r), static_cast<float>(descriptor.clearColor.g),
                     static_cast<float>(descriptor.clearColor.b), static_cast<float>(descriptor.clearColor.a)};
  pass.depthOps = descriptor.depthOps;
  pass.depthLoadOp = descriptor.depthLoadOp;
  pass.depthStoreOp = descriptor.depthStoreOp;
  pass.clearDepth = descriptor.depthClearValue;
  pass.stencilOps = descriptor.stencilOps;
  pass.stencilLoadOp = descriptor.stencilLoadOp;
  pass.stencilStoreOp = descriptor.stencilStoreOp;
  pass.stencilClearValue = descriptor.stencilClearValue;
  pass.observable = descriptor.observable;
  // The load operations arrive as plain integers; both flags are derived from them so that the two
  // forms agree.
  pass.clearColorFlag = descriptor.colorLoadOp == static_cast<std::uint32_t>(wgpu::LoadOp::Clear);
  pass.clearDepthFlag = descriptor.depthLoadOp == static_cast<std::uint32_t>(wgpu::LoadOp::Clear);
  pass.commands.reserve(kColorPassCommandRoom);
  frame.passes.push_back(std::move(pass));
  g_currentRenderPass = static_cast<std::uint32_t>(frame.passes.size() - 1);
  set_cached_to_full(descriptor.size.width, descriptor.size.height);
  record_pass_start_state();
}

void end_color_pass() {
  if (g_currentRenderPass == kNoRenderPass || g_recordingFrame == nullptr) return;
  enqueue_pass(*g_recordingFrame, g_recordingFrameSlot, g_currentRenderPass);
  // No pass is open from here on. resolve_pass does nothing until another opener has run, and
  // neither does a begin_offscreen that would have to leave the EFB.
  g_currentRenderPass = kNoRenderPass;
}

void clear_caches() { g_offscreenCache.clear(); }

// Also drops a suspended EFB pass together with the commands it had recorded, unlike clear_caches.
void clear_offscreen_state() {
  g_offscreenCache.clear();
  g_offscreenColor = webgpu::TextureWithSampler{};
  g_offscreenDepth = webgpu::TextureWithSampler{};
  g_inOffscreen = false;
  g_suspendedEfbPass.reset();
}

}  // namespace orlith::gfx
