/*
 * Records transfers and custom encoder work into the frame being recorded. Some requests are
 * stored in the frame packet or its current render pass, while texture copies and encode callbacks
 * are queued for the render worker, where their place among the passes matters. Most functions
 * return quietly when no frame is recording, and those that write to a pass also do so when none
 * is current. A sealed pass accepts no more uploads, palette conversions or callbacks.
 */
#include <cstring>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx {

namespace {

RenderPass* current_pass() {
  // The index can point past the list when no pass is open, so it is checked here and callers need
  // only test for null.
  if (g_recordingFrame == nullptr || g_currentRenderPass >= g_recordingFrame->passes.size()) return nullptr;
  return &g_recordingFrame->passes[g_currentRenderPass];
}

void copy_rows(std::uint8_t* destination, std::uint32_t pitch, const std::uint8_t* source, std::uint32_t bytesPerRow,
               std::uint32_t rows) {
  for (std::uint32_t row = 0; row < rows; ++row) {
    std::memcpy(destination + static_cast<std::size_t>(row) * pitch,
                source + static_cast<std::size_t>(row) * bytesPerRow, bytesPerRow);
  }
}

void queue_encode(std::function<void(wgpu::CommandEncoder&)> fn) {
  // The slot is captured by value because the function runs later, when recording may have moved
  // on to another slot. The encoder is likewise looked up only when the function runs. Callers
  // must have checked that a frame is recording.
  const std::uint64_t slot = g_recordingFrameSlot;
  render_worker::enqueue_encode_pass(g_recordingFrame->frameId, 0,
                                     [slot, fn = std::move(fn)] { fn(g_framePackets[slot].encoder); });
}

}  // namespace

void queue_texture_upload_data(const std::uint8_t* data, std::uint32_t bytesPerRow, std::uint32_t rowCount,
                               wgpu::TexelCopyTextureInfo dst, wgpu::Extent3D size) {
  if (g_recordingFrame == nullptr) return;
  const std::uint32_t pitch = (bytesPerRow + 255u) & ~255u;
  // Widened before the multiplication, so that a large image cannot overflow 32 bits. Rows of 100
  // bytes are stored 256 apart, which makes 64 rows take 16384 bytes.
  const std::uint64_t total = static_cast<std::uint64_t>(pitch) * rowCount;
  ByteBuffer& staging = g_recordingFrame->textureData;
  TextureUpload upload;
  upload.dst = dst;
  upload.size = size;
  // The shared texture area is used while the whole image fits. Otherwise the image gets a buffer
  // of its own, and the upload record holds the reference that keeps it alive.
  if (staging.size() + total <= kTextureDataArea.size) {
    const std::size_t offset = staging.extend(total);
    copy_rows(staging.data() + offset, pitch, data, bytesPerRow, rowCount);
    upload.layout = {.offset = offset, .bytesPerRow = bytesPerRow, .rowsPerImage = rowCount};
  } else {
    const wgpu::BufferDescriptor descriptor{.label = "Overflow Texture Upload Buffer",
                                            .usage = wgpu::BufferUsage::MapWrite | wgpu::BufferUsage::CopySrc,
                                            .size = total,
                                            .mappedAtCreation = true};
    upload.buffer = webgpu::g_device.CreateBuffer(&descriptor);
    if (auto* mapped = static_cast<std::uint8_t*>(upload.buffer.GetMappedRange(0, total))) {
      copy_rows(mapped, pitch, data, bytesPerRow, rowCount);
    }
    // WebGPU refuses a submission that uses a buffer still mapped, so the mapping ends before the
    // upload is queued.
    upload.buffer.Unmap();
    upload.layout = {.offset = 0, .bytesPerRow = bytesPerRow, .rowsPerImage = rowCount};
  }
  queue_texture_upload(std::move(upload));
}

void queue_texture_upload(TextureUpload upload) {
  if (g_recordingFrame == nullptr) return;
  // Uploads are kept per frame and not per pass, so one is also accepted while no pass is open.
  if (const RenderPass* pass = current_pass(); pass != nullptr && pass->sealed) {
    Log.fatal("Attempted to append texture upload to sealed render pass {}", g_currentRenderPass);
  }
  g_recordingFrame->textureUploads.push_back(std::move(upload));
}

void queue_texture_copy(wgpu::TexelCopyTextureInfo src, wgpu::TexelCopyTextureInfo dst, wgpu::Extent3D size) {
  if (g_recordingFrame == nullptr) return;
  FramePacket& frame = *g_recordingFrame;
  // A copy cannot be encoded inside a render pass. The open pass is queued first, so that the copy
  // sees what was drawn before it, and clearing the index keeps later draws out of the pass
  // already handed over.
  if (g_currentRenderPass != kNoRenderPass) {
    enqueue_pass(frame, g_recordingFrameSlot, g_currentRenderPass);
    g_currentRenderPass = kNoRenderPass;
  }
  const auto index = static_cast<std::uint32_t>(frame.textureCopies.size());
  frame.textureCopies.push_back(TextureCopy{src, dst, size});
  const auto op = static_cast<std::uint32_t>(frame.ops.size());
  // The op refers to its copy by index, so the copy has to be in the list before the op is
  // captured and queued.
  frame.ops.push_back(capture_frame_op(frame, FrameOpType::TextureCopy, index));
  enqueue_op(frame, g_recordingFrameSlot, op);
}

void queue_palette_conv(tex_palette_conv::ConvRequest request) {
  RenderPass* pass = current_pass();
  if (pass == nullptr) return;
  if (pass->sealed) Log.fatal("Attempted to append palette conversion to sealed render pass {}", g_currentRenderPass);
  pass->paletteConversions.push_back(std::move(request));
}

void machine_copy_clear(const wgpu::RenderPipeline& pipeline, ClipRect rect, wgpu::Color color, float depth) {
  RenderPass* pass = current_pass();
  if (pass == nullptr) return;
  // A pass holds one such clear: a second call before the pass ends replaces the pipeline,
  // rectangle, colour and depth of the first.
  pass->clearPipeline = pipeline;
  pass->observable = true;
  pass->clearRect = rect;
  pass->clearBlendColor = color;
  pass->clearPipelineDepth = depth;
}

void machine_encode_before_draw(std::function<void(wgpu::CommandEncoder&)> fn) {
  RenderPass* pass = current_pass();
  if (pass == nullptr) return;
  if (pass->sealed) Log.fatal("Attempted to append a texture view to sealed pass {}", g_currentRenderPass);
  pass->preEncode.push_back(std::move(fn));
}

void machine_encode_after_resolve(std::function<void(wgpu::CommandEncoder&)> fn) {
  if (g_recordingFrame == nullptr || !fn) return;
  // Queued at once, without closing the current pass; machine_encode_tail differs in calling
  // finish() first, so that what finish() queues is encoded ahead of the function.
  queue_encode(std::move(fn));
}

void machine_encode_tail(std::function<void(wgpu::CommandEncoder&)> fn) {
  if (g_recordingFrame == nullptr || !fn) return;
  finish();
  queue_encode(std::move(fn));
}

void machine_raster_targets(const webgpu::TextureWithSampler& color, const webgpu::TextureWithSampler& resolved,
                            const webgpu::TextureWithSampler& depth, std::uint32_t scale) {
  // Needs no recording frame, as these are globals and not part of the packet. The four values
  // belong together and are replaced as a set.
  machineRasterColor = color;
  machineRasterResolved = resolved;
  machineRasterDepth = depth;
  machineRasterScale = scale;
}

void machine_present_next_scanout(std::shared_ptr<const webgpu::TextureWithSampler> source, std::uint32_t rateHz,
                                  std::uint32_t aspectWidth, std::uint32_t aspectHeight, std::uint64_t timeNs) {
  if (g_recordingFrame == nullptr) return;
  // Only one scanout is kept per frame, so the last call wins. The packet shares ownership of the
  // source, which keeps the texture alive for as long as the packet refers to it.
  g_recordingFrame->scanoutSource = std::move(source);
  g_recordingFrame->scanoutRateHz = rateHz;
  g_recordingFrame->scanoutAspectWidth = aspectWidth;
  g_recordingFrame->scanoutAspectHeight = aspectHeight;
  g_recordingFrame->scanoutTimeNs = timeNs;
}

}  // namespace orlith::gfx
