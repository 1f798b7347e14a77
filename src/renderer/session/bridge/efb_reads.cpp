/*
 * Reads the colour EFB, the depth buffer and the scanout back to host memory. The colour and depth
 * reads submit the frame so far, queue a copy and map on the render worker, and synchronize before
 * touching the result. The worker functions leave the result empty when mapping fails, and their
 * callers turn the wrong size into an exception. The depth pipeline and buffers persist in g_depth
 * between reads until release_depth drops them.
 */
#include "renderer/session/bridge/efb_reads.hpp"

#include <atomic>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/session/bridge/bridge_state.hpp"

namespace morvik::gpu_bridge {

using namespace detail;

namespace {

// WebGPU requires bytesPerRow to be a multiple of 256 when a texture is copied to a buffer.
constexpr std::uint32_t kRowAlignment = 256;

struct Result {
  std::vector<std::uint32_t> pixels;
};

// The depth conversion; render worker only.
struct DepthRead {
  wgpu::ComputePipeline pipeline;
  wgpu::Buffer storage, readback;
  std::uint64_t capacity = 0;
};
DepthRead g_depth;

// The declared texture type must match the sample count of the depth buffer. The last argument of
// textureLoad is then sample 0 or mip level 0.
std::string depth_shader(bool multisampled) {
  std::string code = "@group(0) @binding(0) var src: ";
  code += multisampled ? "texture_depth_multisampled_2d;" : "texture_depth_2d;";
  code +=
      "\n@group(0) @binding(1) var<storage,read_write> dst: array<u32>;\n@compute @workgroup_size(8,8) fn "
      "main(@builtin(global_invocation_id) p: vec3u) {\n  let size=textureDimensions(src);\n  if (p.x>=size.x || "
      "p.y>=size.y) { return; }\n  let native=textureLoad(src,vec2i(p.xy),0);\n";
  // Depth is inverted, so native 1.0 gives 0 and 0.75 gives 4194304. The final min matters at
  // native 0.0, where adding 0.5 in 32-bit floats can round up to 16777216, one past the 24-bit
  // range.
  code += "let depth=1.0-native;dst[p.y*size.x+p.x]=min(u32(clamp(depth,0.0,1.0)*16777215.0+0.5),16777215u);}";
  return code;
}

// Maps a buffer for reading and waits up to 5 seconds; true when it is mapped.
bool map_for_reading(const wgpu::Buffer& buffer, std::uint64_t size) {
  // Holds 0 while waiting, 1 when mapped and 2 on failure. It is shared because the callback may
  // run after this function has timed out and returned.
  auto mapped = std::make_shared<std::atomic<int>>(0);
  const wgpu::Future future = buffer.MapAsync(wgpu::MapMode::Read, 0, size, wgpu::CallbackMode::WaitAnyOnly,
                                              [mapped](wgpu::MapAsyncStatus status, wgpu::StringView) {
                                                mapped->store(status == wgpu::MapAsyncStatus::Success ? 1 : 2);
                                              });
  wait_future(future, [&] { return mapped->load() != 0; });
  return mapped->load() == 1;
}

void read_colour_on_worker(const wgpu::Texture& texture, std::uint32_t width, std::uint32_t height, bool bgra,
                           Result& result) {
  // Rounds the row up to the alignment: 650 pixels are 2600 bytes and take a pitch of 2816, while
  // 640 pixels are 2560 bytes and need no padding.
  const std::uint32_t pitch = (width * 4 + kRowAlignment - 1) / kRowAlignment * kRowAlignment;
  const std::uint64_t size = std::uint64_t{pitch} * height;
  ReadbackBuffer& readback = readback_buffer();
  // This buffer also serves the XFB readbacks, so it may be larger than needed; the copy and the
  // map use size, not capacity.
  if (!readback.buffer || readback.capacity < size) {
    readback.buffer =
        create_buffer("GameCube EFB CPU copy", size, wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst);
    readback.capacity = size;
  }
  const wgpu::CommandEncoder encoder = orlith::webgpu::g_device.CreateCommandEncoder();
  const wgpu::TexelCopyTextureInfo source{.texture = texture};
  const wgpu::TexelCopyBufferInfo destination{.layout = {.offset = 0, .bytesPerRow = pitch, .rowsPerImage = height},
                                              .buffer = readback.buffer};
  const wgpu::Extent3D extent{width, height, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &extent);
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  // Leaves the pixels empty, which read_efb reports as a failed readback.
  if (!map_for_reading(readback.buffer, size)) return;
  const auto* bytes = static_cast<const std::uint8_t*>(readback.buffer.GetConstMappedRange(0, size));
  if (bytes != nullptr) {
    result.pixels.resize(std::size_t{width} * height);
    for (std::uint32_t row = 0; row < height; ++row) {
      auto* out = reinterpret_cast<std::uint8_t*>(result.pixels.data() + std::size_t{row} * width);
      // Rows are copied one by one to drop the padding at the end of each.
      std::memcpy(out, bytes + std::size_t{row} * pitch, std::size_t{width} * 4);
      if (bgra) {
        // Swaps blue and red so that callers get R, G, B, A in memory order for either format.
        for (std::uint32_t x = 0; x < width; ++x) std::swap(out[x * 4], out[x * 4 + 2]);
      }
    }
  }
  // A mapped buffer cannot be used in a submission, so the next read depends on this.
  readback.buffer.Unmap();
}

void read_depth_on_worker(const wgpu::TextureView& view, std::uint32_t width, std::uint32_t height, Result& result) {
  const wgpu::Device& device = orlith::webgpu::g_device;
  const std::uint64_t size = std::uint64_t{width} * height * 4;
  // One capacity covers both buffers, so they are replaced together and only when a larger image
  // arrives.
  if (size > g_depth.capacity) {
    g_depth.storage =
        create_buffer("GameCube depth words", size, wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopySrc);
    g_depth.readback =
        create_buffer("GameCube depth words", size, wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst);
    g_depth.capacity = size;
  }
  // The shader variant is chosen when the pipeline is first made. After a change of sample count,
  // release_depth must run so that the next read picks again.
  if (!g_depth.pipeline) {
    g_depth.pipeline = create_compute_pipeline(depth_shader(sample_count() > 1), "Ordered GameCube depth read",
                                               "Ordered GameCube depth read");
  }
  const wgpu::BindGroupEntry entries[] = {{.binding = 0, .textureView = view},
                                          {.binding = 1, .buffer = g_depth.storage, .size = size}};
  const wgpu::BindGroupDescriptor descriptor{
      .layout = g_depth.pipeline.GetBindGroupLayout(0), .entryCount = 2, .entries = entries};
  const wgpu::BindGroup group = device.CreateBindGroup(&descriptor);
  const wgpu::CommandEncoder encoder = device.CreateCommandEncoder();
  const wgpu::ComputePassEncoder pass = encoder.BeginComputePass();
  pass.SetPipeline(g_depth.pipeline);
  pass.SetBindGroup(0, group);
  // Rounds up to whole 8x8 groups: a width of 642 takes 81 groups, and the shader returns early
  // for the 6 columns past the edge.
  pass.DispatchWorkgroups((width + 7) / 8, (height + 7) / 8, 1);
  pass.End();
  encoder.CopyBufferToBuffer(g_depth.storage, 0, g_depth.readback, 0, size);
  const wgpu::CommandBuffer commands = encoder.Finish();
  orlith::webgpu::g_queue.Submit(1, &commands);
  if (!map_for_reading(g_depth.readback, size)) return;
  // The shader packs the words without row padding, so one assign copies the whole image.
  if (const auto* words = static_cast<const std::uint32_t*>(g_depth.readback.GetConstMappedRange(0, size))) {
    result.pixels.assign(words, words + size / 4);
  }
  g_depth.readback.Unmap();
}

}  // namespace

std::vector<std::uint32_t> read_efb(std::uint32_t& width, std::uint32_t& height) {
  // Submits the draws recorded so far before the copy is queued, so the read includes them.
  if (!orlith::gfx::segment_frame()) throw std::runtime_error("EFB submission failed");
  // WebGPU cannot copy a multisampled texture to a buffer, so with two or more samples the
  // resolved one is read.
  const auto& source = sample_count() < 2 ? orlith::webgpu::g_frameBuffer : orlith::webgpu::g_frameBufferResolved;
  width = source.size.width;
  height = source.size.height;
  const bool bgra = source.format == wgpu::TextureFormat::BGRA8Unorm;
  auto result = std::make_shared<Result>();
  // The captured texture reference keeps the source alive until the worker has run.
  orlith::gfx::render_worker::enqueue_work([texture = source.texture, w = width, h = height, bgra, result] {
    read_colour_on_worker(texture, w, h, bgra, *result);
  });
  // The worker writes the pixels, so they may be read only after this returns.
  orlith::gfx::render_worker::synchronize();
  if (width == 0 || height == 0 || result->pixels.size() != std::size_t{width} * height) {
    throw std::runtime_error("Actual GPU EFB readback failed");
  }
  return std::move(result->pixels);
}

std::vector<std::uint32_t> read_depth(std::uint32_t& width, std::uint32_t& height) {
  if (!orlith::gfx::segment_frame()) throw std::runtime_error("Depth EFB submission failed");
  const auto& source = orlith::webgpu::g_depthBuffer;
  width = source.size.width;
  height = source.size.height;
  // Checked before any work is queued, because the worker binds the view and sizes its buffers
  // from these dimensions.
  if (!source.view || width == 0 || height == 0) throw std::runtime_error("Depth EFB is unavailable");
  auto result = std::make_shared<Result>();
  orlith::gfx::render_worker::enqueue_work(
      [view = source.view, w = width, h = height, result] { read_depth_on_worker(view, w, h, *result); });
  orlith::gfx::render_worker::synchronize();
  if (result->pixels.size() != std::size_t{width} * height) throw std::runtime_error("Ordered depth EFB read failed");
  return std::move(result->pixels);
}

// Without a scanout texture this returns no bytes and a height of 0 instead of throwing. Otherwise
// the worker is drained first, so queued work is done and its errors can be checked before the
// texture is read.
std::vector<std::uint8_t> read_scanout(std::uint32_t& width, std::uint32_t& height) {
  const TextureWithSampler& scanout = g_state.scanout;
  width = scanout.size.width;
  height = scanout.texture ? scanout.size.height : 0;
  if (!scanout.texture) return {};
  orlith::gfx::render_worker::synchronize();
  validate_submission();
  return orlith::gfx::read_texture_rgba8(scanout.texture, scanout.size, scanout.format);
}

// Every valid peek reads the whole scanout, with no cache. The value is written only on success;
// bytes 10, 20, 30, FF in R, G, B, A order become 0xFF102030.
bool peek_scanout(std::uint16_t x, std::uint16_t y, std::uint32_t* value) {
  const TextureWithSampler& scanout = g_state.scanout;
  if (value == nullptr || !scanout.texture || x >= scanout.size.width || y >= scanout.size.height) return false;
  std::uint32_t width = 0, height = 0;
  const std::vector<std::uint8_t> rgba = read_scanout(width, height);
  const std::size_t count = std::size_t{width} * height;
  if (rgba.size() != count * 4) return false;
  const std::uint8_t* p = rgba.data() + (std::size_t{y} * scanout.size.width + x) * 4;
  *value = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  return true;
}

// The reset runs on the worker because g_depth belongs to that thread; synchronizing ensures the
// references are gone on return.
void release_depth() {
  orlith::gfx::render_worker::enqueue_work([] { g_depth = DepthRead{}; });
  orlith::gfx::render_worker::synchronize();
}

}  // namespace morvik::gpu_bridge
