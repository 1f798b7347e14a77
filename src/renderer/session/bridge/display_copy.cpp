/*
 * Records display copies into the frame and later hands out, reads back or presents their images.
 * Recording resolves the EFB rectangle into a band texture and queues compute passes that run
 * after the resolve: one writes the YUY2 buffer and, above scale 1, another writes a
 * high-resolution texture. The bands in use are the first pending_bands slots of g_state;
 * retaining the images sets that count to zero so the slots are reused. A readback first submits
 * recorded copies, then maps the bytes on the render worker while the caller waits.
 */
#include "renderer/session/bridge/display_copy.hpp"

#include <atomic>
#include <stdexcept>

#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/textures/texture_objects.hpp"
#include "renderer/session/bridge/bridge_state.hpp"
#include "renderer/session/bridge/pixel_pair_pass.hpp"

namespace morvik::gpu_bridge {

using namespace detail;

namespace {

constexpr std::uint32_t kTapBits = 6;
constexpr std::uint32_t kTapMask = (1u << kTapBits) - 1;
constexpr std::uint32_t kGxRgba8 = 6;

struct RowWeights {
  std::uint32_t top, middle, bottom;
};

// Folds the seven taps into weights for the row above, the row itself and the row below: taps 0-1,
// 2-4 and 5-6. Taps 8, 8, 10, 12, 10, 8, 8 give 16, 32 and 16.
RowWeights row_weights(const DisplayCopyFilter& filter) {
  const auto low = [&](std::uint32_t n) { return (filter.taps_low >> (kTapBits * n)) & kTapMask; };
  const auto high = [&](std::uint32_t n) { return (filter.taps_high >> (kTapBits * n)) & kTapMask; };
  return {low(0) + low(1), low(2) + low(3) + high(0), high(1) + high(2)};
}

// The copy parameters uniform: weights, geometry and origin, three vectors of four u32.
wgpu::Buffer copy_parameters(const DisplayBand& band, std::uint32_t width, std::uint32_t height) {
  const std::uint32_t words[12] = {band.top, band.middle,   band.bottom, band.row_offset, width,         height,
                                   0,        band.neighbor, band.column, band.first_row,  band.last_row, 0};
  // Each pass gets its own buffer. Queue writes land before the passes that are submitted later,
  // so a shared buffer would show every recorded pass the last copy's values.
  wgpu::Buffer buffer = create_buffer("Immutable GameCube copy filter", sizeof(words),
                                      wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  orlith::webgpu::g_queue.WriteBuffer(buffer, 0, words, sizeof(words));
  return buffer;
}

// The destination entry comes from the caller because binding 1 is a storage buffer for the YUY2
// pass and a storage texture for the high-resolution one. The 48 bytes of binding 2 are the 12
// words of copy_parameters.
void encode_copy_pass(wgpu::CommandEncoder& encoder, const wgpu::ComputePipeline& pipeline,
                      const wgpu::TextureView& source, const wgpu::BindGroupEntry& destination,
                      const wgpu::Buffer& parameters, std::uint32_t width, std::uint32_t height) {
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .textureView = source},
      destination,
      {.binding = 2, .buffer = parameters, .size = 48},
  };
  detail::encode_pixel_pair_pass(encoder, pipeline, entries, width, height);
}

std::shared_ptr<PresentationFrame> new_presentation() { return std::make_shared<PresentationFrame>(); }

}  // namespace

void record_display_copy(const EfbCopyCommand& command, const DisplayCopyFilter& filter) {
  const std::uint32_t x = command.source_x, y = command.source_y;
  const std::uint32_t w = command.source_width, h = command.source_height;
  // The sums are 64-bit so that a huge origin plus size cannot wrap round and pass. The check
  // comes before any change to g_state.
  if (w == 0 || h == 0 || std::uint64_t{x} + w > kEfbWidth || std::uint64_t{y} + h > kEfbHeight) {
    throw std::runtime_error("Display copy outside supported EFB");
  }
  const RowWeights weights = row_weights(filter);
  // An extra row is fetched only if its weight is not zero, the EFB has such a row and the clamp
  // is off. With y = 100, h = 50 and both neighbours needed, first is 99 and rows is 52; with y =
  // 0 there is never a row above.
  const std::uint32_t above = weights.top != 0 && y != 0 && !filter.clamp_top ? 1 : 0;
  const std::uint32_t below = weights.bottom != 0 && y + h != kEfbHeight && !filter.clamp_bottom ? 1 : 0;
  const std::uint32_t first = y - above;
  const std::uint32_t rows = h + above + below;

  // Slots past pending_bands keep their textures for reuse, so the list grows only when every slot
  // is pending. The reference is taken after the growth, which could move the elements.
  if (g_state.display_bands.size() <= g_state.pending_bands) g_state.display_bands.emplace_back();
  DisplayBand& band = g_state.display_bands[g_state.pending_bands++];

  // The exchange hands a pending presentation to this copy alone; the next copy finds null unless
  // another is set.
  std::shared_ptr<PresentationFrame> presentation = std::exchange(g_state.pending_presentation, nullptr);
  // A filtered presentation carries the weights itself. With both clamps set, above and below are
  // 0 and the band holds exactly the h rows of the copy.
  if (presentation && presentation->filtered) {
    if (!filter.clamp_top || !filter.clamp_bottom) {
      throw std::runtime_error("Filtered title view requires explicit vertical copy clamps");
    }
    presentation->step = g_state.raster_scale;
    presentation->top = weights.top;
    presentation->middle = weights.middle;
    presentation->bottom = weights.bottom;
  }

  band.width = w;
  band.height = h;
  // Row 0 of the copy is row 0 or 1 of the band texture, depending on whether a row above was
  // fetched.
  band.row_offset = above;
  band.top = weights.top;
  band.middle = weights.middle;
  band.bottom = weights.bottom;
  band.neighbor = 1;
  band.column = 0;
  band.first_row = 0;
  band.last_row = 0;
  band.view = nullptr;
  // The height compared includes the extra rows, so a change of clamp or weight can force a new
  // texture even when the copy keeps its size.
  if (!band.texture || band.texture->size.width != w || band.texture->size.height != rows) {
    band.texture = orlith::gfx::new_render_texture(w, rows, kGxRgba8, "GameCube native display band and filter halo");
  }
  const std::uint32_t fw = orlith::webgpu::g_frameBuffer.size.width;
  const std::uint32_t fh = orlith::webgpu::g_frameBuffer.size.height;
  // Scales the rectangle from EFB units to frame buffer pixels, multiplying before the integer
  // division to keep precision. With a frame buffer twice the EFB width, x = 100 becomes 200,
  // while the target stays w by rows.
  orlith::gfx::resolve_pass(
      band.texture,
      {static_cast<std::int32_t>(fw * x / kEfbWidth), static_cast<std::int32_t>(fh * first / kEfbHeight),
       static_cast<std::int32_t>(fw * w / kEfbWidth), static_cast<std::int32_t>(fh * rows / kEfbHeight)},
      false, false, false, {0, 0, 0, 0}, 0, kGxRgba8);

  const std::uint32_t s = g_state.raster_scale;
  if (s > 1) {
    if (!presentation) presentation = new_presentation();
    // Dropping the top three address bits makes the cached and uncached views of one XFB equal:
    // 0x80123440 and 0xC0123440 both become 0x00123440.
    presentation->address = command.destination & 0x1FFFFFFF;
    presentation->generation_width = s * w;
    presentation->generation_height = s * h;
    auto generation = std::make_shared<TextureWithSampler>(
        create_target("Immutable high-resolution display generation", s * w, s * h, wgpu::TextureFormat::RGBA8Unorm,
                      wgpu::TextureUsage::TextureBinding | wgpu::TextureUsage::StorageBinding));
    presentation->generation = generation;
    // The band texture starts at the copy's first fetched row, but this source is addressed from
    // the EFB origin, so offsets are absolute and scaled. With s = 2, y = 100, first = 99 and rows
    // = 52, row_offset is 200, first_row 198 and last_row 301. The neighbour distance is s because
    // one EFB row spans s raster rows.
    DisplayBand raster = band;
    raster.row_offset = s * y;
    raster.neighbor = s;
    raster.column = s * x;
    raster.first_row = s * first;
    raster.last_row = s * (first + rows) - 1;
    const wgpu::Buffer parameters = copy_parameters(raster, s * w, s * h);
    // The pipeline, view and sizes are captured by value, since the callback runs later, when
    // g_state and this stack frame may have changed.
    orlith::gfx::machine_encode_after_resolve([pipeline = g_state.raster_display_encoder,
                                               source = g_state.raster_resolved.view, generation, parameters, s, w,
                                               h](wgpu::CommandEncoder& encoder) {
      run_guarded([&] {
        encode_copy_pass(encoder, pipeline, source, {.binding = 1, .textureView = generation->view}, parameters, s * w,
                         s * h);
      });
    });
  }
  band.presentation = presentation;

  // Recorded after the resolve above, so the band receives the pixels from before the clear.
  record_copy_clear(command);

  // A new image for each copy, shared by the band, the callback and any retained handle. Reusing
  // the band slot therefore leaves images already handed out unchanged.
  auto image = std::make_shared<EncodedImage>();
  image->width = w;
  image->height = h;
  image->presentation = band.presentation;
  const std::uint64_t bytes = std::uint64_t{w} * h * 2;
  image->buffer = create_buffer("Immutable GameCube XFB generation", bytes,
                                wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopySrc);
  band.image = image;
  const wgpu::Buffer parameters = copy_parameters(band, w, h);
  orlith::gfx::machine_encode_after_resolve([pipeline = g_state.display_encoder, texture = band.texture, image,
                                             parameters, bytes, w, h](wgpu::CommandEncoder& encoder) {
    run_guarded([&] {
      const wgpu::TextureView source = texture->texture.CreateView();
      encode_copy_pass(encoder, pipeline, source, {.binding = 1, .buffer = image->buffer, .size = bytes}, parameters, w,
                       h);
    });
  });
  // Tells materialize_display_copy that the frame holds copies it must submit before reading any
  // buffer.
  g_state.recorded_copies = true;
  ++g_state.counters.recorded_encodes;
}

// Only the count is reset: the bands keep their textures for the next copies, and the returned
// handles keep the images alive. With nothing pending it returns before validating the submission.
std::vector<EncodedImageHandle> retain_display_copies() {
  std::vector<EncodedImageHandle> images;
  if (g_state.pending_bands == 0) return images;
  validate_submission();
  images.reserve(g_state.pending_bands);
  for (std::size_t i = 0; i < g_state.pending_bands; ++i) images.push_back(g_state.display_bands[i].image);
  g_state.pending_bands = 0;
  return images;
}

// The pending count is already zero when the first readback starts, so if one throws, the batch is
// not offered again.
std::vector<DisplayImageBytes> take_display_copies() {
  std::vector<DisplayImageBytes> results;
  if (g_state.pending_bands == 0) return results;
  for (const EncodedImageHandle& image : retain_display_copies()) {
    results.push_back(materialize_display_copy(image, 0, 0));
  }
  return results;
}

DisplayImageBytes materialize_display_copy(const EncodedImageHandle& image, std::uint32_t offset,
                                           std::uint32_t length) {
  validate_submission();
  // The encode passes must reach the GPU before their buffer is read. Clearing the flag lets
  // further readbacks skip the split until another copy is recorded.
  if (g_state.recorded_copies) {
    if (!orlith::gfx::segment_frame()) throw std::runtime_error("Observed GPU packet submission failed");
    ++g_state.counters.observation_submissions;
    g_state.recorded_copies = false;
  }
  if (!image || !image->buffer) throw std::runtime_error("Unknown resident XFB generation");
  const std::uint64_t total = std::uint64_t{image->width} * image->height * 2;
  const std::uint64_t count = length == 0 ? total : length;
  // WebGPU buffer copies need offsets and sizes in multiples of 4. Testing offset > total first
  // keeps the unsigned subtraction from wrapping. A 640x480 image has 614400 bytes: offset 614396
  // passes with length 4 and throws with length 8. Length 0 fits only offset 0, since count is
  // then the total.
  if (offset % 4 != 0 || count % 4 != 0 || offset > total || total - offset < count) {
    throw std::runtime_error("Resident XFB byte range outside generation");
  }
  struct Block {
    DisplayImageBytes result;
    std::exception_ptr error;
    std::atomic<bool> done{false};
  };
  // Shared ownership lets the map callback write its result even if it runs after the wait has
  // given up.
  auto block = std::make_shared<Block>();
  orlith::gfx::render_worker::enqueue_work([image, offset, count, block] {
    ReadbackBuffer& readback = readback_buffer();
    try {
      if (!readback.buffer || readback.capacity < count) {
        readback.buffer = create_buffer("Observed GameCube XFB bytes", count,
                                        wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst);
        readback.capacity = count;
      }
      const wgpu::CommandEncoder encoder = orlith::webgpu::g_device.CreateCommandEncoder();
      encoder.CopyBufferToBuffer(image->buffer, offset, readback.buffer, 0, count);
      const wgpu::CommandBuffer commands = encoder.Finish();
      orlith::webgpu::g_queue.Submit(1, &commands);
      const wgpu::Buffer buffer = readback.buffer;
      const wgpu::Future future = buffer.MapAsync(
          wgpu::MapMode::Read, 0, count, wgpu::CallbackMode::WaitAnyOnly,
          [block, buffer, image, count](wgpu::MapAsyncStatus status, wgpu::StringView) {
            if (status == wgpu::MapAsyncStatus::Success) {
              const auto* bytes = static_cast<const std::uint8_t*>(buffer.GetConstMappedRange(0, count));
              if (bytes != nullptr) {
                block->result = {image->width, image->height, std::vector<std::uint8_t>(bytes, bytes + count)};
              }
              buffer.Unmap();
            }
            // Set on failure too, and after the result is written, so the caller tells success by
            // the byte count and not by this flag alone.
            block->done.store(true);
          });
      // After a timeout the map may still be pending, so the shared readback buffer is dropped and
      // the next read creates another.
      if (!wait_future(future, [&] { return block->done.load(); })) readback = ReadbackBuffer{};
    } catch (...) {
      // Carries the exception from the worker to the calling thread, which rethrows it after
      // synchronizing.
      block->error = std::current_exception();
      readback = ReadbackBuffer{};
    }
  });
  orlith::gfx::render_worker::synchronize();
  validate_submission();
  if (block->error) std::rethrow_exception(block->error);
  if (!block->done.load() || block->result.bytes.size() != count) {
    throw std::runtime_error("Resident XFB materialization failed");
  }
  // Once the list has an entry, images without a presentation are added as well. The bytes are
  // copied because the result is moved out below, and the oldest entry goes when the list exceeds
  // kCpuPresentations.
  if (image->presentation || !g_state.cpu_presentations.empty()) {
    g_state.cpu_presentations.push_back({block->result.bytes, image->presentation});
    if (g_state.cpu_presentations.size() > kCpuPresentations) {
      g_state.cpu_presentations.erase(g_state.cpu_presentations.begin());
    }
  }
  return std::move(block->result);
}

bool present_display_copy(const EncodedImageHandle& image, std::uint32_t width, std::uint32_t height) {
  if (!image || image->width != width || image->height != height) return false;
  // A mismatch has returned by now, so frame_presentation changes only for an image that goes on
  // to the scanout.
  g_state.frame_presentation = image->presentation;
  prepare_scanout(width, height);
  return queue_scanout(image->buffer, width, height, {}, {});
}

namespace detail {

// Releases the bands' own references; images retained elsewhere stay alive through their handles.
void reset_display_copy_state() {
  g_state.display_bands.clear();
  g_state.pending_bands = 0;
}

}  // namespace detail

}  // namespace morvik::gpu_bridge
