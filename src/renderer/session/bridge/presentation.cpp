/*
 * Takes wide pictures from the host, composes them with the console picture in a compute pass, and
 * reads the result back. A checked picture first waits in `g_state` as the pending presentation,
 * where display copies are matched against it by address. For the title view, `prepare_title_view`
 * sizes and creates the output, pixel buffer and pipeline, `title_view_pass` gathers them, and
 * `encode_title_view` records the work, so they must run in that order. Readback works only once a
 * view has been prepared.
 */
#include "renderer/session/bridge/presentation.hpp"

#include <algorithm>
#include <cstring>

#include "renderer/orlith/frame/readback.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/session/bridge/bridge_state.hpp"
#include "title_view_wgsl.hpp"

namespace morvik::gpu_bridge {

using namespace detail;

namespace {

// Clearing the top three bits makes the address aliases equal: 0x80001000 and 0xC0001000 both
// become 0x00001000.
constexpr std::uint32_t kAddressMask = 0x1FFFFFFF;
constexpr std::uint32_t kAddressAlignment = 32;

// Replaces the pending frame only on success; a refused call leaves the earlier one in place. A
// null `frame` is valid and leaves a pending entry with an address but no pixels.
bool store_frame(std::uint32_t address, const GcWiiNativePresentationFrame* frame, std::optional<std::uint32_t> tint) {
  if (address % kAddressAlignment != 0) return false;
  auto made = std::make_shared<PresentationFrame>();
  made->address = address & kAddressMask;
  if (frame == nullptr) {
    g_state.pending_presentation = made;
    return true;
  }
  const std::uint64_t width = frame->width, height = frame->height, source = frame->source_width;
  // The picture must be wider than the console picture inside it, by no more than four times, and
  // by an even amount so that both margins are equal. For example, 854 around 640 leaves 107 on
  // each side. The 64-bit copies above keep the products from wrapping.
  if (frame->pixels == nullptr || source < 1 || width <= source || width > kMaxPresentationWidth ||
      4 * source < width || height < 1 || height > kMaxPresentationHeight || (width - source) % 2 != 0 ||
      frame->size != width * height * 4) {
    return false;
  }
  made->width = frame->width;
  made->height = frame->height;
  made->source_width = frame->source_width;
  // The pixels are copied, so the caller may reuse its buffer once this returns.
  made->pixels.assign(frame->pixels, frame->pixels + frame->size);
  // Presence of the tint is what turns filtering on, so a tint of zero still counts as filtered.
  if (tint) {
    made->filtered = true;
    made->tint = *tint;
  }
  g_state.pending_presentation = made;
  return true;
}

}  // namespace

bool set_presentation_frame(std::uint32_t address, const GcWiiNativePresentationFrame* frame) {
  return store_frame(address, frame, std::nullopt);
}

bool set_filtered_presentation_frame(std::uint32_t address, const GcWiiNativePresentationFrame* frame,
                                     std::uint32_t tint) {
  return store_frame(address, frame, tint);
}

bool presentation_matches_copy(std::uint32_t address) {
  return !g_state.pending_presentation || g_state.pending_presentation->address == (address & kAddressMask);
}

// A caller can ask first with null pixels, then allocate and call again. The size is written even
// when the buffer then proves too small.
bool read_presentation(std::uint8_t* pixels, std::uint32_t size, std::uint32_t* width, std::uint32_t* height) {
  if (width == nullptr || height == nullptr || !g_state.presentation_shown || !g_state.presentation_output) {
    return false;
  }
  const TextureWithSampler& output = *g_state.presentation_output;
  *width = output.size.width;
  *height = output.size.height;
  if (pixels == nullptr) return true;
  const std::uint64_t bytes = std::uint64_t{*width} * *height * 4;
  // Checked before the render worker is synchronised, so a short buffer costs no wait.
  if (size < bytes) return false;
  orlith::gfx::render_worker::synchronize();
  validate_submission();
  const std::vector<std::uint8_t> read = orlith::gfx::read_texture_rgba8(output.texture, output.size, output.format);
  if (read.size() != bytes) return false;
  std::memcpy(pixels, read.data(), bytes);
  return true;
}

namespace detail {

// Returns null when the frame has neither pixels nor a generation, as there is then nothing to
// compose; callers must allow for that.
SharedTarget prepare_title_view(const std::shared_ptr<PresentationFrame>& frame, const TextureWithSampler& target) {
  const PresentationFrame& p = *frame;
  const bool has_pixels = !p.pixels.empty();
  const bool has_generation = p.generation != nullptr;
  std::uint64_t width = 0, height = 0;
  if (has_pixels && has_generation) {
    width = (std::uint64_t{p.width} * p.generation_width / p.source_width + 1) & ~std::uint64_t{1};
    height = p.generation_height;
  } else if (has_generation) {
    width = p.generation_width;
    height = p.generation_height;
  } else if (has_pixels) {
    // The console picture's scale is applied to the full width and an odd result is rounded up to
    // even: 854 around 640 on a target 960 wide gives 1281, then 1282. The generation case above
    // does the same with the generation's width.
    width = (std::uint64_t{p.width} * target.size.width / p.source_width + 1) & ~std::uint64_t{1};
    height = target.size.height;
  } else {
    return nullptr;
  }
  const std::uint64_t limit = max_texture_dimension();
  const std::uint64_t larger = std::max(width, height);
  if (larger > limit) {
    // Both sides shrink by the same ratio when the larger exceeds the device limit. With a limit
    // of 8192, 10248x5760 becomes 8192x4604. Width rounds down here, since rounding up could pass
    // the limit again, and height never falls to zero.
    height = std::max<std::uint64_t>(1, height * limit / larger);
    width = (width * limit / larger) & ~std::uint64_t{1};
  }
  if (!g_state.presentation_pipeline) {
    g_state.presentation_pipeline =
        create_compute_pipeline(kWgsl_title_view, "Native title presentation", "Native title margins");
  }
  const SharedTarget& held = g_state.presentation_output;
  // The output is kept while its size holds. Replacing an existing one first synchronises the
  // render worker, and each such wait is counted; the first creation needs none.
  if (!held || held->size.width != width || held->size.height != height) {
    if (held) {
      orlith::gfx::render_worker::synchronize();
      ++g_state.counters.scanout_joins;
    }
    g_state.presentation_output = std::make_shared<TextureWithSampler>(create_target(
        "Native title presentation target", static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
        wgpu::TextureFormat::RGBA8Unorm,
        wgpu::TextureUsage::CopySrc | wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::StorageBinding,
        target.sampler));
  }
  // At least four bytes, because the pixel binding needs a non-empty buffer even for a frame that
  // only has a generation. The buffer grows when needed and is otherwise reused.
  const std::uint64_t needed = std::max<std::uint64_t>(4, p.pixels.size());
  if (!g_state.presentation_pixels || g_state.presentation_capacity < needed) {
    g_state.presentation_pixels =
        create_buffer("Native title view pixels", needed, wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopyDst);
    g_state.presentation_capacity = needed;
  }
  g_state.presentation_shown = true;
  return g_state.presentation_output;
}

// Call this with the frame just given to `prepare_title_view`: the bound size comes from this
// frame, and the buffer was made large enough for that one.
TitleViewPass title_view_pass(const std::shared_ptr<PresentationFrame>& frame) {
  return {frame, g_state.presentation_output, g_state.presentation_pixels,
          std::max<std::uint64_t>(4, frame->pixels.size()), g_state.presentation_pipeline};
}

void encode_title_view(const TitleViewPass& pass, const SharedTarget& target, bool dimmed,
                       wgpu::CommandEncoder& encoder) {
  const PresentationFrame& p = *pass.frame;
  const wgpu::Queue& queue = orlith::webgpu::g_queue;
  // Queue writes take effect ahead of later submits, so the pixels are in place when the encoder's
  // commands run.
  if (!p.pixels.empty()) queue.WriteBuffer(pass.pixels, 0, p.pixels.data(), p.pixels.size());
  // Width of the console picture in output pixels, following any reduction of the output: a
  // 1280x960 generation in an output 480 high gives 640. Without a generation it is the target's
  // own width.
  const std::uint32_t centre = p.generation ? static_cast<std::uint32_t>(std::uint64_t{pass.output->size.height} *
                                                                         p.generation_width / p.generation_height)
                                            : target->size.width;
  // The shader reads these by position, so their order must change together with its uniform
  // layout. The trailing zeros fill the block to 64 bytes.
  const std::uint32_t words[16] = {p.width,
                                   p.height,
                                   p.source_width,
                                   dimmed ? 1u : 0u,
                                   p.generation_width,
                                   p.generation_height,
                                   centre,
                                   p.filtered ? 1u : 0u,
                                   p.top,
                                   p.middle,
                                   p.bottom,
                                   p.tint,
                                   p.step,
                                   0,
                                   0,
                                   0};
  // A fresh buffer per call keeps one pass's geometry from being overwritten by the next.
  const wgpu::Buffer uniform = create_buffer("Native title view geometry", sizeof(words),
                                             wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  queue.WriteBuffer(uniform, 0, words, sizeof(words));
  // The pixel binding covers this frame's bytes only, not the rest of a larger reused buffer.
  // Binding 4 needs some view even without a generation, so the target stands in.
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .buffer = pass.pixels, .size = pass.pixel_bytes},
      {.binding = 1, .textureView = target->view},
      {.binding = 2, .textureView = pass.output->view},
      {.binding = 3, .buffer = uniform, .size = sizeof(words)},
      {.binding = 4, .textureView = p.generation ? p.generation->view : target->view},
  };
  const wgpu::BindGroupDescriptor descriptor{
      .layout = pass.pipeline.GetBindGroupLayout(0), .entryCount = 5, .entries = entries};
  const wgpu::BindGroup group = orlith::webgpu::g_device.CreateBindGroup(&descriptor);
  const wgpu::ComputePassEncoder compute = encoder.BeginComputePass();
  compute.SetPipeline(pass.pipeline);
  compute.SetBindGroup(0, group);
  // One group covers 16x8 output pixels, rounded up: a width of 1708 takes 107 groups.
  compute.DispatchWorkgroups((pass.output->size.width + 15) / 16, (pass.output->size.height + 7) / 8, 1);
  compute.End();
}

// After this, `read_presentation` returns false until a title view is prepared again.
void reset_presentation_state() {
  g_state.pending_presentation = nullptr;
  g_state.frame_presentation = nullptr;
  g_state.cpu_presentations.clear();
  g_state.presentation_output = nullptr;
  g_state.presentation_source_selected = false;
  g_state.presentation_source_address = 0;
  g_state.presentation_shown = false;
  g_state.presentation_pixels = nullptr;
  g_state.presentation_capacity = 0;
  g_state.presentation_pipeline = nullptr;
}

}  // namespace detail

}  // namespace morvik::gpu_bridge
