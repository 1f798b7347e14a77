/*
 * Turns the recorded operations of a frame into GPU commands on the render worker. enqueue_op
 * queues a closure that first brings the GPU buffers up to the operation's marks with
 * copy_staging, then copies a texture or calls render. render replays the pass's commands, puts
 * post effects between scene and flat draws, repeats the pass at a higher resolution when asked,
 * and makes the depth snapshot and the resolve last. The current pipeline and the encoding scale
 * are globals shared by these steps, so they must be reset where a pass begins or ends.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/effects/post_fx.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"

namespace orlith::gfx {

// The pipeline last set through bind_pipeline in the open pass, or all ones for none. Code that
// sets a pipeline directly must put it back to none, or bind_pipeline would skip a change that is
// needed.
std::uint64_t g_currentPipeline = ~std::uint64_t{0};
// Multiplies recorded viewports and scissors while they are encoded. It is 1 except during the
// nested render call for the high-resolution copy.
std::uint32_t machineEncodingScale = 1;
std::uint32_t machineRasterScale = 1;
webgpu::TextureWithSampler machineRasterColor;
webgpu::TextureWithSampler machineRasterResolved;
webgpu::TextureWithSampler machineRasterDepth;

namespace {

constexpr std::uint64_t kNoPipeline = ~std::uint64_t{0};
// A long pass looks for due presents once every 512 commands, so that it does not hold them up
// until its end.
constexpr std::uint32_t kDeferredPollCommands = 512;
constexpr std::uint32_t kPassTraceFrame = 300;

// WebGPU takes buffer copy offsets and sizes in multiples of 4, hence the rounding both ways.
std::uint32_t align4_down(std::uint32_t value) { return value & ~3u; }
std::uint32_t align4_up(std::uint32_t value) { return (value + 3u) & ~3u; }

// Ties the packet's count of bytes already copied to the mark an operation needs, with the staging
// area and the buffer between which they move. The member pointers let one loop serve the four
// kinds of data.
struct StagingCopy {
  std::uint32_t FramePacket::* copied;
  std::uint32_t FrameOp::* mark;
  StagingArea area;
  wgpu::Buffer* destination;
  webgpu::gpu_prof::CopyKind kind;
};

const StagingCopy kStagingCopies[] = {
    {&FramePacket::copiedVerts, &FrameOp::vertexMark, kVertexArea, &g_vertexBuffer, webgpu::gpu_prof::kCopyVertices},
    {&FramePacket::copiedUniforms, &FrameOp::uniformMark, kUniformArea, &g_uniformBuffer,
     webgpu::gpu_prof::kCopyUniforms},
    {&FramePacket::copiedIndices, &FrameOp::indexMark, kIndexArea, &g_indexBuffer, webgpu::gpu_prof::kCopyIndices},
    {&FramePacket::copiedStorage, &FrameOp::storageMark, kStorageArea, &g_storageBuffer,
     webgpu::gpu_prof::kCopyStorage},
};

// Copies what was staged since the previous operation, up to this operation's marks. It has to run
// before the render pass begins, because an encoder takes no copies while a pass is open.
void copy_staging(FramePacket& packet, const FrameOp& op) {
  const bool behind = std::any_of(std::begin(kStagingCopies), std::end(kStagingCopies),
                                  [&](const StagingCopy& c) { return packet.*c.copied < op.*c.mark; }) ||
                      packet.copiedUploads < op.uploads.size();
  if (!behind) return;
  const wgpu::CommandEncoder& encoder = packet.encoder;
  const wgpu::Buffer& staging = g_stagingBuffers[packet.stagingSlot];
  webgpu::gpu_prof::Zone zone{encoder, "Staging copies"};
  for (const StagingCopy& c : kStagingCopies) {
    const std::uint32_t copied = packet.*c.copied;
    const std::uint32_t mark = op.*c.mark;
    webgpu::gpu_prof::count_copy(c.kind, mark > copied ? mark - copied : 0);
  }
  for (const StagingCopy& c : kStagingCopies) {
    const std::uint32_t copied = packet.*c.copied;
    const std::uint32_t mark = op.*c.mark;
    if (copied >= mark) continue;
    // With 10 bytes copied and a mark of 21, the copy runs from 8 to 24. The next one starts at
    // 20, so bytes 21 to 23 are copied again once they are filled.
    const std::uint32_t start = align4_down(copied);
    encoder.CopyBufferToBuffer(staging, c.area.offset + start, *c.destination, start, align4_up(mark) - start);
    packet.*c.copied = mark;
  }
  // Uploads are taken in list order, and copiedUploads is the index of the first one not yet
  // encoded.
  for (std::uint64_t i = packet.copiedUploads; i < op.uploads.size(); ++i) {
    const TextureUpload& upload = *op.uploads[i];
    // An upload with a buffer of its own uses its offset as it is; the others count from the start
    // of the texture area in the staging buffer. Rows are rounded up to the 256 bytes WebGPU
    // demands, so 300 becomes 512, and the staged rows must be spaced that way.
    const wgpu::TexelCopyBufferInfo source{
        .layout = {.offset = upload.buffer ? upload.layout.offset : kTextureDataArea.offset + upload.layout.offset,
                   .bytesPerRow = (upload.layout.bytesPerRow + 255u) & ~255u,
                   .rowsPerImage = upload.layout.rowsPerImage},
        .buffer = upload.buffer ? upload.buffer : staging,
    };
    encoder.CopyBufferToTexture(&source, &upload.dst, &upload.size);
  }
  webgpu::gpu_prof::count_copy(webgpu::gpu_prof::kCopyTextures, op.textureDataMark > packet.copiedTextureData
                                                                    ? op.textureDataMark - packet.copiedTextureData
                                                                    : 0);
  packet.copiedTextureData = op.textureDataMark;
  packet.copiedUploads = op.uploads.size();
}

wgpu::LoadOp load_op(std::uint32_t value, bool clear) {
  // Zero is the undefined load operation and leaves the choice to the clear flag; another value
  // wins over the flag.
  if (value != 0) return static_cast<wgpu::LoadOp>(value);
  return clear ? wgpu::LoadOp::Clear : wgpu::LoadOp::Load;
}

// Compares view handles, so a pass that draws to another view, such as the high-resolution target,
// does not count as the frame buffer.
bool is_efb_color(const RenderPass& pass) {
  return !pass.offscreen && pass.colorView && pass.colorView.Get() == webgpu::g_frameBuffer.view.Get();
}

// A new pass inherits no pipeline or bind groups from the one before. The remembered pipeline is
// forgotten and the groups are bound again before the first draw.
void begin_pass_state(const wgpu::RenderPassEncoder& encoder) {
  g_currentPipeline = kNoPipeline;
  encoder.SetBindGroup(0, g_staticBindGroup);
  if (const auto empty = neighbours().gx_empty_texture_bind_group) encoder.SetBindGroup(2, empty());
  if (const auto reset = neighbours().native_reset_pass_state) reset();
}

// A scissor rectangle scaled, then cut to the pass's target, which is all the GPU accepts.
void set_scissor_inside(const wgpu::RenderPassEncoder& encoder, const RenderPass& pass, const ClipRect& r,
                        std::uint32_t s) {
  // Negative values count as 0, and the product is made in 64 bits so that a large rectangle times
  // the scale cannot wrap before it is cut. On a target 640 wide, x 600 with width 100 leaves 40.
  const auto scaled = [s](std::int32_t value) {
    return std::uint64_t{s} * static_cast<std::uint32_t>(std::max(value, 0));
  };
  const std::uint64_t x = std::min<std::uint64_t>(pass.size.width, scaled(r.x));
  const std::uint64_t y = std::min<std::uint64_t>(pass.size.height, scaled(r.y));
  const std::uint64_t w = std::min<std::uint64_t>(pass.size.width - x, scaled(r.width));
  const std::uint64_t h = std::min<std::uint64_t>(pass.size.height - y, scaled(r.height));
  encoder.SetScissorRect(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(w),
                         static_cast<std::uint32_t>(h));
}

// A viewport scaled, then made one the GPU accepts: finite, of no negative size and no side longer than the
// device's largest texture side, within twice that side either way, and with 0 <= minimum depth <= maximum
// depth <= 1. A rectangle with a
// value that is not finite draws nothing; a mirrored one covers the same pixels unmirrored, and reversed
// depth bounds the same range in order. A depth bound that is not a number counts as 0.
void set_viewport_inside(const wgpu::RenderPassEncoder& encoder, const webgpu::Viewport& v, std::uint32_t s) {
  const float scale = static_cast<float>(s);
  float x = v.left * scale, y = v.top * scale, width = v.width * scale, height = v.height * scale;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
    encoder.SetViewport(0, 0, 0, 0, 0, 0);
    return;
  }
  // The origin moves to the other edge: x 100 with width -40 becomes x 60 with width 40.
  if (width < 0) x += width, width = -width;
  if (height < 0) y += height, height = -height;
  const float side = static_cast<float>(g_cachedLimits.maxTextureDimension2D);
  const float bound = 2.0f * side;
  const float x0 = std::clamp(x, -bound, bound - 1), y0 = std::clamp(y, -bound, bound - 1);
  // The far edge is limited, not the width, so the part kept stays in place. With a side of 8192,
  // x -20000 and width 40000 become the range from -16384 to -8192.
  const float x1 = std::clamp(x + width, x0, std::min(x0 + side, bound - 1));
  const float y1 = std::clamp(y + height, y0, std::min(y0 + side, bound - 1));
  // fmax and fmin take the bound, not the NaN.
  const auto unit = [](float depth) { return std::fmin(std::fmax(depth, 0.0f), 1.0f); };
  // Depth is stored reversed, so the recorded bounds are flipped: znear 0.2 and zfar 1 give the
  // range 0 to 0.8.
  const float near_depth = unit(1.0f - v.zfar), far_depth = unit(1.0f - v.znear);
  encoder.SetViewport(x0, y0, x1 - x0, y1 - y0, std::min(near_depth, far_depth), std::max(near_depth, far_depth));
}

void encode_command(const wgpu::RenderPassEncoder& encoder, const RenderPass& pass, const Command& command) {
  const std::uint32_t s = machineEncodingScale;
  const Neighbours& n = neighbours();
  switch (command.type) {
    case CommandType::SetViewport: set_viewport_inside(encoder, command.data.viewport, s); break;
    case CommandType::SetScissor: set_scissor_inside(encoder, pass, command.data.scissor, s); break;
    case CommandType::Draw:
      switch (command.data.draw.type) {
        case ShaderType::Clear:
          clear::render(command.data.draw.clear, encoder, pass.size);
          // Native pass state is reset after clear and GX draws but not after native ones, so it
          // carries over from one native draw to the next until another kind of draw comes
          // between.
          if (n.native_reset_pass_state != nullptr) n.native_reset_pass_state();
          break;
        case ShaderType::Gx:
          if (n.gx_render != nullptr) n.gx_render(command.data.draw.gx, encoder);
          if (n.native_reset_pass_state != nullptr) n.native_reset_pass_state();
          break;
        case ShaderType::Native:
          if (n.native_render != nullptr) n.native_render(command.data.draw.native, encoder);
          break;
      }
      break;
    case CommandType::DebugMarker: break;
  }
}

// Encodes the commands from first up to but not including last. An end past the list is cut to its
// size, and an empty range does nothing.
void render_commands(const wgpu::RenderPassEncoder& encoder, const RenderPass& pass, std::size_t first,
                     std::size_t last) {
  last = std::min(last, pass.commands.size());
  std::uint32_t handled = 0;
  for (std::size_t i = first; i < last; ++i) {
    if (++handled % kDeferredPollCommands == 0 && deferred_presents_due()) deferred_present_tick();
    encode_command(encoder, pass, pass.commands[i]);
  }
}

struct PassAttachments {
  wgpu::RenderPassColorAttachment color;
  wgpu::RenderPassDepthStencilAttachment depth;
  bool hasDepth;
};

PassAttachments attachments_of(const RenderPass& pass) {
  PassAttachments a{};
  a.color = wgpu::RenderPassColorAttachment{
      .view = pass.colorView,
      .resolveTarget = pass.resolveView,
      .loadOp = load_op(pass.colorLoadOp, pass.clearColorFlag),
      .storeOp = static_cast<wgpu::StoreOp>(pass.colorStoreOp),
      .clearValue = {pass.clearColor[0], pass.clearColor[1], pass.clearColor[2], pass.clearColor[3]},
  };
  a.hasDepth = static_cast<bool>(pass.depthView);
  if (a.hasDepth) {
    a.depth.view = pass.depthView;
    // Without depthOps the load and store operations stay undefined, as WebGPU requires for an
    // aspect that is read-only or absent. The same holds for the stencil below.
    if (pass.depthOps) {
      a.depth.depthLoadOp = load_op(pass.depthLoadOp, pass.clearDepthFlag);
      a.depth.depthStoreOp = static_cast<wgpu::StoreOp>(pass.depthStoreOp);
    }
    a.depth.depthClearValue = pass.clearDepth;
    if (pass.stencilOps) {
      a.depth.stencilLoadOp = static_cast<wgpu::LoadOp>(pass.stencilLoadOp);
      a.depth.stencilStoreOp = static_cast<wgpu::StoreOp>(pass.stencilStoreOp);
    }
    a.depth.stencilClearValue = pass.stencilClearValue;
  }
  return a;
}

// Copies the pass's result into its target texture. A change of size or format goes through a
// conversion or blit pass; otherwise the texels are copied directly. It must run outside a render
// pass.
void resolve(const wgpu::CommandEncoder& encoder, const RenderPass& pass) {
  const TextureRef& target = *pass.resolveTarget;
  const ClipRect& rect = pass.resolveRect;
  const bool depth = is_depth_copy_format(pass.resolveFormat);
  if (depth && pass.sampleCount > 1) Log.fatal("Depth tex copies from multisampled EFB targets are not supported");
  const bool scaled = static_cast<std::uint32_t>(rect.width) != target.size.width ||
                      static_cast<std::uint32_t>(rect.height) != target.size.height;
  const Neighbours& n = neighbours();
  const bool convert = n.copy_needs_conversion != nullptr && n.copy_needs_conversion(pass.resolveFormat);
  // A depth copy the conversion pass cannot make (no core features) is not a colour copy: encode nothing.
  if (depth && !scaled && !convert) return;
  if (scaled || convert) {
    const CopyConversion request{pass.resolveFormat, depth ? pass.depthCopyView : pass.colorCopyView,
                                 pass.resolveUniform, pass.resolveTarget, scaled};
    // Conversion wins when both are needed; the request's last field tells it that the size
    // changes too.
    const auto run = convert ? n.copy_run : n.copy_blit;
    if (run == nullptr) Log.fatal("Missing EFB copy conversion for format {}", pass.resolveFormat);
    run(encoder, request);
    return;
  }
  // A copy must lie inside both textures: the part of the rectangle inside the pass's target is copied to
  // where it falls in the copy, the rest of the copy keeps what it held.
  const auto inside = [](std::int32_t start, std::int32_t length, std::uint32_t size) {
    const std::int64_t first = std::clamp<std::int64_t>(start, 0, size);
    const std::int64_t last = std::clamp<std::int64_t>(std::int64_t{start} + length, first, size);
    return std::pair{first, last - first};
  };
  const auto [x, width] = inside(rect.x, rect.width, pass.size.width);
  const auto [y, height] = inside(rect.y, rect.height, pass.size.height);
  const std::int64_t dx = x - rect.x, dy = y - rect.y;
  const std::int64_t copy_width = std::min<std::int64_t>(width, std::int64_t{target.size.width} - dx);
  const std::int64_t copy_height = std::min<std::int64_t>(height, std::int64_t{target.size.height} - dy);
  // A rectangle wholly outside the target leaves nothing to copy.
  if (copy_width <= 0 || copy_height <= 0) return;
  webgpu::gpu_prof::Zone zone{encoder, "EFB copy"};
  const wgpu::TexelCopyTextureInfo source{.texture = pass.colorTexture,
                                          .origin = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0}};
  const wgpu::TexelCopyTextureInfo destination{
      .texture = target.texture, .origin = {static_cast<std::uint32_t>(dx), static_cast<std::uint32_t>(dy), 0}};
  const wgpu::Extent3D extent{static_cast<std::uint32_t>(copy_width), static_cast<std::uint32_t>(copy_height), 1};
  encoder.CopyTextureToTexture(&source, &destination, &extent);
}

bool pass_trace_on() {
  // The environment is read on the first call and the answer kept for the life of the process.
  static const bool on = orlith::environment_text("TAZEL_ORLITH_PASS_TRACE") != nullptr;
  return on;
}

}  // namespace

void enqueue_pass(FramePacket& packet, std::uint64_t slot, std::uint32_t index) {
  // render ignores a pass that is not sealed, so sealing comes before the operation is captured
  // and queued.
  if (index < packet.passes.size() && !packet.passes[index].sealed) packet.passes[index].sealed = true;
  const auto op_index = static_cast<std::uint32_t>(packet.ops.size());
  packet.ops.push_back(capture_frame_op(packet, FrameOpType::Pass, index));
  enqueue_op(packet, slot, op_index);
}

void enqueue_op(FramePacket& packet, std::uint64_t slot, std::uint32_t index) {
  if (index >= packet.ops.size()) return;
  // The closure gets its own copy of the operation, because packet.ops is a vector and may move
  // its elements when more are added before the worker runs. The packet is looked up by slot when
  // the closure runs.
  auto op = std::make_shared<FrameOp>(packet.ops[index]);
  render_worker::enqueue_encode_pass(packet.frameId, index, [slot, op] {
    if (op->pass == nullptr && op->copy == nullptr) return;
    FramePacket& target = g_framePackets[slot];
    copy_staging(target, *op);
    if (op->type == FrameOpType::Pass && op->pass != nullptr) {
      render(target.encoder, target, *op->pass, op->index);
    } else if (op->copy != nullptr) {
      webgpu::gpu_prof::Zone zone{target.encoder, "Texture copy"};
      target.encoder.CopyTextureToTexture(&op->copy->src, &op->copy->dst, &op->copy->size);
    }
  });
}

// False means that nothing was set: the earlier pipeline stays bound and remembered, and a later
// call with the same handle asks the registry again.
bool bind_pipeline(std::uint64_t handle, const wgpu::RenderPassEncoder& pass) {
  if (handle == g_currentPipeline) return true;
  wgpu::RenderPipeline pipeline;
  // An empty pipeline is a failed build: it counts as ready in the registry but cannot be set.
  if (!get_pipeline(handle, pipeline) || !pipeline) return false;
  pass.SetPipeline(pipeline);
  g_currentPipeline = handle;
  return true;
}

void render(const wgpu::CommandEncoder& encoder, FramePacket& packet, RenderPass& pass, std::uint32_t index) {
  if (!pass.sealed) return;
  // These callbacks and the palette conversions run even when the pass itself is skipped below.
  // They come first because they may need the encoder, which is locked while a pass is open.
  for (auto& callback : pass.preEncode) callback(const_cast<wgpu::CommandEncoder&>(encoder));
  if (const auto palette = neighbours().palette_run) {
    for (const auto& request : pass.paletteConversions) palette(encoder, request);
  }
  // A pass that is not observable, not offscreen and resolved nowhere has no reader, so its
  // drawing is left out.
  if (!pass.observable && !pass.resolveTarget && !pass.offscreen) return;

  const PassAttachments a = attachments_of(pass);
  const std::string label =
      pass.name.empty() ? fmt::format("Render pass {}", index) : fmt::format("{} {}", pass.name, index);
  if (pass_trace_on()) {
    static std::uint32_t frames = 0;
    // Passes with index 0 are counted as frame starts, and the report is printed while the count
    // stands at 300.
    if (index == 0) ++frames;
    if (frames == kPassTraceFrame) {
      std::size_t draws = 0, flat = 0;
      for (const Command& c : pass.commands) {
        if (c.type != CommandType::Draw || c.data.draw.type == ShaderType::Clear) continue;
        ++draws;
        flat += c.flat ? 1 : 0;
      }
      std::fprintf(
          stderr,
          "[pass] %u: %zu draws (%zu flat), efb=%d observable=%d offscreen=%d resolve=%s %dx%d at %d,%d fmt=%d\n",
          index, draws, flat, is_efb_color(pass) ? 1 : 0, pass.observable ? 1 : 0, pass.offscreen ? 1 : 0,
          pass.resolveTarget ? "yes" : "no", pass.resolveRect.width, pass.resolveRect.height, pass.resolveRect.x,
          pass.resolveRect.y, static_cast<int>(pass.resolveFormat));
    }
  }

  static std::int64_t bloomedFrame = -1;
  const auto interpolated = neighbours().interp_encoding_interpolated;
  // A frame and its interpolated picture get different keys, 14 and 15 for frame 7, so the effects
  // can run once for each. The start value -1 matches no key.
  const std::int64_t key =
      static_cast<std::int64_t>(2 * packet.frameId) + (interpolated != nullptr && interpolated() ? 1 : 0);
  bool whole_pass_fx = false;
  std::size_t split = pass.commands.size();
  bool split_fx = false;
  if (is_efb_color(pass) && post_fx::any_enabled() && key != bloomedFrame) {
    // When the whole target is copied out as colour, the effects go over the complete pass, and
    // the resolve at the end takes them along.
    if (pass.resolveTarget && !is_depth_copy_format(pass.resolveFormat) && pass.resolveRect.x == 0 &&
        pass.resolveRect.y == 0 && static_cast<std::uint32_t>(pass.resolveRect.width) == pass.size.width &&
        static_cast<std::uint32_t>(pass.resolveRect.height) == pass.size.height) {
      whole_pass_fx = true;
    } else if (pass.observable) {
      // Looks backwards for the last scene draw. With scene draws at 0 and 1 and flat draws at 2
      // and 3, split becomes 2 and the flat draws stay free of the effects. Without a scene draw
      // no effects run, and the key stays unused for a later pass.
      for (std::size_t i = pass.commands.size(); i-- > 0;) {
        const Command& c = pass.commands[i];
        if (c.type == CommandType::Draw && c.data.draw.type != ShaderType::Clear && !c.flat) {
          split = i + 1;
          split_fx = true;
          break;
        }
      }
    }
  }

  const wgpu::RenderPassDescriptor descriptor{
      .label = label.c_str(),
      .colorAttachmentCount = 1,
      .colorAttachments = &a.color,
      .depthStencilAttachment = a.hasDepth ? &a.depth : nullptr,
      .timestampWrites = webgpu::gpu_prof::pass_writes(label),
  };
  {
    const wgpu::RenderPassEncoder rp = encoder.BeginRenderPass(&descriptor);
    begin_pass_state(rp);
    // This clear is a draw: the colour comes in as the blend constant, the depth from a viewport
    // whose two bounds are equal, and the scissor limits it to the rectangle.
    if (pass.clearPipeline) {
      rp.SetPipeline(pass.clearPipeline);
      rp.SetBlendConstant(&pass.clearBlendColor);
      rp.SetViewport(0, 0, static_cast<float>(pass.size.width), static_cast<float>(pass.size.height),
                     pass.clearPipelineDepth, pass.clearPipelineDepth);
      if (pass.clearRect.width > 0 && pass.clearRect.height > 0) {
        // The rectangle was scaled for a high-resolution copy of the pass already; the copy's source area may
        // reach past the target.
        set_scissor_inside(rp, pass, pass.clearRect, 1);
        rp.Draw(3);
      }
      // The clear pipeline was set without bind_pipeline, so the remembered handle would no longer
      // be true.
      g_currentPipeline = kNoPipeline;
    }
    render_commands(rp, pass, 0, split);
    rp.End();
  }
  const wgpu::TextureFormat color_format = webgpu::g_frameBuffer.format;
  // The effects need their own passes, so they run between the two halves of the split pass, or
  // after a whole one. Storing the key stops a second run for the same picture.
  if (whole_pass_fx || split_fx) {
    post_fx::encode(encoder, pass.colorCopyView, pass.depthCopyView, pass.size, color_format, pass.colorView,
                    pass.resolveView, pass.sampleCount);
    bloomedFrame = key;
  }
  if (split_fx && split < pass.commands.size()) {
    // The second half continues on the same attachments. They must be loaded, since the first
    // half's clear would wipe the scene and the effects.
    PassAttachments after = a;
    after.color.loadOp = wgpu::LoadOp::Load;
    if (pass.depthOps) after.depth.depthLoadOp = wgpu::LoadOp::Load;
    if (pass.stencilOps) after.depth.stencilLoadOp = wgpu::LoadOp::Load;
    const std::string after_label = label + " (after the scene)";
    const wgpu::RenderPassDescriptor after_descriptor{
        .label = after_label.c_str(),
        .colorAttachmentCount = 1,
        .colorAttachments = &after.color,
        .depthStencilAttachment = after.hasDepth ? &after.depth : nullptr,
        .timestampWrites = webgpu::gpu_prof::pass_writes(after_label),
    };
    const wgpu::RenderPassEncoder rp = encoder.BeginRenderPass(&after_descriptor);
    begin_pass_state(rp);
    // Viewport and scissor do not carry over into a new pass, so the last of each recorded before
    // the split is encoded again. Where none was recorded, the default of the whole target holds.
    for (std::size_t i = split; i-- > 0;) {
      if (pass.commands[i].type == CommandType::SetViewport) {
        encode_command(rp, pass, pass.commands[i]);
        break;
      }
    }
    for (std::size_t i = split; i-- > 0;) {
      if (pass.commands[i].type == CommandType::SetScissor) {
        encode_command(rp, pass, pass.commands[i]);
        break;
      }
    }
    render_commands(rp, pass, split, pass.commands.size());
    rp.End();
  }

  // Draws the pass a second time into the larger raster targets. The scale is above 1 during the
  // nested call, so this condition fails there and the recursion ends after one level.
  if (machineEncodingScale == 1 && machineRasterScale > 1 && is_efb_color(pass)) {
    // The pre-encode callbacks, palette conversions, depth snapshot and resolve target are not
    // carried over, as the outer call handles them once for the pass.
    RenderPass copy;
    copy.name = pass.name;
    copy.colorView = machineRasterColor.view;
    copy.resolveView = pass.sampleCount >= 2 ? machineRasterResolved.view : wgpu::TextureView{};
    copy.depthView = machineRasterDepth.view;
    copy.depthCopyView = machineRasterDepth.view;
    copy.colorTexture = machineRasterResolved.texture;
    copy.colorCopyView = machineRasterResolved.view;
    copy.size = machineRasterColor.size;
    copy.sampleCount = pass.sampleCount;
    copy.clearColor = pass.clearColor;
    copy.clearDepth = pass.clearDepth;
    copy.colorLoadOp = pass.colorLoadOp;
    copy.colorStoreOp = pass.colorStoreOp;
    copy.depthLoadOp = pass.depthLoadOp;
    copy.depthStoreOp = pass.depthStoreOp;
    copy.stencilLoadOp = pass.stencilLoadOp;
    copy.stencilStoreOp = pass.stencilStoreOp;
    copy.stencilClearValue = pass.stencilClearValue;
    copy.commands = pass.commands;
    copy.clearColorFlag = pass.clearColorFlag;
    copy.clearDepthFlag = pass.clearDepthFlag;
    copy.depthOps = pass.depthOps;
    copy.stencilOps = pass.stencilOps;
    // Needed because the copy has no resolve target: render would otherwise return before drawing
    // it.
    copy.observable = true;
    copy.clearPipeline = pass.clearPipeline;
    const auto scale = static_cast<std::int32_t>(machineRasterScale);
    // Scaled here because the clear uses this rectangle with scale 1: at scale 4, 640 by 480
    // becomes 2560 by 1920. The recorded commands stay unscaled and are multiplied while they are
    // encoded.
    copy.clearRect = {pass.clearRect.x * scale, pass.clearRect.y * scale, pass.clearRect.width * scale,
                      pass.clearRect.height * scale};
    copy.clearBlendColor = pass.clearBlendColor;
    copy.clearPipelineDepth = pass.clearPipelineDepth;
    copy.sealed = true;
    machineEncodingScale = machineRasterScale;
    render(encoder, packet, copy, index);
    // Back to 1 before the next pass, whose viewports and scissors would otherwise be scaled on
    // the normal target.
    machineEncodingScale = 1;
  }

  const auto interpolating = neighbours().interp_encoding_interpolated;
  // Interpolated pictures give no snapshot, so peeked depth comes from frames that were not
  // interpolated.
  if (pass.depthSnapshot && !(interpolating != nullptr && interpolating())) {
    depth_peek::encode_frame_snapshot(encoder, pass.depthCopyView, pass.size, pass.sampleCount);
  }
  // Comes after the effects and both halves of the pass, so the copy holds the finished picture.
  if (pass.resolveTarget) resolve(encoder, pass);
}

}  // namespace orlith::gfx
