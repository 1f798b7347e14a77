/*
 * Copies GPU textures into CPU memory as tightly packed RGBA8 rows. A blocking read queues its
 * copy on the render worker, waits for it and goes through one pooled buffer. The frame-buffer
 * readback is spread over time: a flag arms it, a hook after a submission starts the copy, a map
 * callback stores the pixels and take hands them out, with g_mutex guarding what these steps
 * share. The colour peek answers single-pixel queries from one blocking read of the EFB, kept
 * until color_peek_reset.
 */
#include "renderer/orlith/frame/readback.hpp"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>

#include "renderer/orlith/frame/depth_peek.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/surface.hpp"
#include "renderer/orlith/gpu/wgpu_names.hpp"

namespace orlith::gfx {

namespace {

constexpr Module ReadbackLog{"orlith::gfx::efb_readback"};
// The widest row whose padded size still fits 32 bits: 1,073,741,760 * 4 + 255 is exactly
// 0xFFFFFFFF. One texel more would wrap in padded_row and give a pitch of 0.
constexpr std::uint32_t kMaxWidth = 1'073'741'760;
// Five seconds. The timed wait and the polling after it are measured from the same start, so they
// share this budget.
constexpr std::uint64_t kWaitNs = 5'000'000'000;

// Both padded_row and unpack_rows count four bytes a texel, so a format of another size must not
// pass here. The sRGB formats pass with their encoded bytes unchanged.
bool readable(wgpu::TextureFormat format) {
  return format == wgpu::TextureFormat::RGBA8Unorm || format == wgpu::TextureFormat::RGBA8UnormSrgb ||
         format == wgpu::TextureFormat::BGRA8Unorm || format == wgpu::TextureFormat::BGRA8UnormSrgb;
}

bool is_bgra(wgpu::TextureFormat format) {
  return format == wgpu::TextureFormat::BGRA8Unorm || format == wgpu::TextureFormat::BGRA8UnormSrgb;
}

// WebGPU wants bytesPerRow to be a multiple of 256 in a texture-to-buffer copy. A width of 100
// needs 400 bytes and gets 512; a width of 640 needs 2560 and stays there.
std::uint32_t padded_row(std::uint32_t width) { return (width * 4 + 255) & ~255u; }

// Drops the row padding: at width 100 the source rows start 512 bytes apart and the output rows
// 400. Whatever the output held before is replaced.
void unpack_rows(const std::uint8_t* mapped, std::uint32_t width, std::uint32_t height, std::uint32_t pitch, bool bgra,
                 std::vector<std::uint8_t>& out) {
  out.resize(static_cast<std::size_t>(width) * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    std::uint8_t* row = out.data() + static_cast<std::size_t>(y) * width * 4;
    std::memcpy(row, mapped + static_cast<std::size_t>(y) * pitch, static_cast<std::size_t>(width) * 4);
    if (!bgra) continue;
    // Exchanges blue and red; green and alpha already sit where RGBA has them.
    for (std::uint32_t x = 0; x < width; ++x) std::swap(row[4 * x], row[4 * x + 2]);
  }
}

struct ReadbackResult {
  std::vector<std::uint8_t> pixels;
  std::exception_ptr error;
  // Set only once the pixels are unpacked, so a read that failed quietly is told apart from a
  // finished one.
  bool done = false;
};

// The buffer that blocking reads reuse. One for the process, released with the device: a per-thread one
// would be released by its thread's end, which on Windows runs after the thread's own storage is freed
// and so writes into freed memory. Reads run one at a time on the render worker; the lock covers a
// caller's own thread, where they run while no worker does.
struct ReadbackPool {
  std::mutex mutex;
  wgpu::Buffer buffer;
  // The size the buffer was created with, 0 when there is none. It may exceed what the current
  // read needs, so reads map just their own first bytes.
  std::uint64_t capacity = 0;
  std::uint64_t reads = 0;
  std::uint64_t allocations = 0;
  std::uint64_t fallbackPolls = 0;
};

ReadbackPool g_pool;

// Runs the whole read under the pool's lock, since the shared buffer is in use from the copy until
// Unmap. Failures leave result.done false rather than throwing by themselves.
void read_on_worker(const wgpu::Texture& texture, std::uint32_t width, std::uint32_t height, bool bgra,
                    ReadbackResult& result) {
  ReadbackPool& pool = g_pool;
  std::lock_guard lock{pool.mutex};
  const std::uint32_t pitch = padded_row(width);
  const std::uint64_t size = static_cast<std::uint64_t>(pitch) * height;
  // A smaller read reuses the larger buffer. When creation fails the capacity drops to 0, so the
  // next read tries again.
  if (!pool.buffer || pool.capacity < size) {
    const wgpu::BufferDescriptor descriptor{.label = "GX ordered copy readback",
                                            .usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst,
                                            .size = size};
    pool.buffer = webgpu::g_device.CreateBuffer(&descriptor);
    ++pool.allocations;
    pool.capacity = pool.buffer ? size : 0;
    if (!pool.buffer) return;
  }
  ++pool.reads;
  const wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder();
  const wgpu::TexelCopyTextureInfo source{.texture = texture};
  const wgpu::TexelCopyBufferInfo destination{.layout = {.offset = 0, .bytesPerRow = pitch, .rowsPerImage = height},
                                              .buffer = pool.buffer};
  const wgpu::Extent3D extent{width, height, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &extent);
  const wgpu::CommandBuffer commands = encoder.Finish();
  webgpu::g_queue.Submit(1, &commands);
  bool mapped = false;
  // With WaitAnyOnly the callback runs from within a WaitAny on this future, which is what allows
  // it to write a local by reference.
  const wgpu::Future future = pool.buffer.MapAsync(
      wgpu::MapMode::Read, 0, size, wgpu::CallbackMode::WaitAnyOnly,
      [&mapped](wgpu::MapAsyncStatus status, wgpu::StringView) { mapped = status == wgpu::MapAsyncStatus::Success; });
  const auto start = std::chrono::steady_clock::now();
  bool completed = webgpu::g_instance.WaitAny(future, kWaitNs) == wgpu::WaitStatus::Success;
  // Takes over when the timed wait comes back early without success, polling with no timeout every
  // 100 microseconds. If the timed wait used up the five seconds, no poll follows.
  while (!completed && std::chrono::steady_clock::now() - start < std::chrono::nanoseconds{kWaitNs}) {
    ++pool.fallbackPolls;
    completed = webgpu::g_instance.WaitAny(future, 0) == wgpu::WaitStatus::Success;
    if (!completed) std::this_thread::sleep_for(std::chrono::microseconds{100});
  }
  // Completion only says that the callback ran; mapped says whether the mapping itself succeeded.
  if (completed && mapped) {
    if (const auto* bytes = static_cast<const std::uint8_t*>(pool.buffer.GetConstMappedRange(0, size))) {
      unpack_rows(bytes, width, height, pitch, bgra, result.pixels);
      result.done = true;
    }
    pool.buffer.Unmap();
  }
  // After a timeout the mapping may still be pending, and a buffer in that state cannot be copied
  // into or mapped again. Dropping it gives the next read a fresh one.
  if (!result.done) {
    pool.buffer = nullptr;
    pool.capacity = 0;
  }
}

// Frame-buffer readback state.
std::atomic<bool> g_requested{false};
// The two flags are armed separately, but both kinds of request share the single in-flight slot
// and the single result below.
std::atomic<bool> g_surfaceRequested{false};
std::mutex g_mutex;
// True from the start of a copy until its map callback has run, which keeps g_buffer and the
// copy's dimensions from being overwritten meanwhile.
bool g_inFlight = false;
wgpu::Buffer g_buffer;
std::uint32_t g_copyWidth = 0;
std::uint32_t g_copyHeight = 0;
std::uint32_t g_copyBytesPerRow = 0;
wgpu::TextureFormat g_copyFormat = wgpu::TextureFormat::Undefined;
std::vector<std::uint8_t> g_pixels;
std::vector<std::uint8_t> g_taken;
std::uint32_t g_readyWidth = 0;
std::uint32_t g_readyHeight = 0;
bool g_ready = false;
bool g_warnedFormat = false;

// Starts at most one copy. With another in flight, no texture or no buffer it returns with the
// flag still set, so the request is tried again at the next submission.
void read_after_submit(const wgpu::Texture& texture, std::atomic<bool>& flag) {
  if (!flag.load()) return;
  std::unique_lock lock{g_mutex};
  if (g_inFlight || !texture) return;
  const wgpu::TextureFormat format = texture.GetFormat();
  if (!readable(format)) {
    if (!g_warnedFormat) {
      g_warnedFormat = true;
      ReadbackLog.warn("EFB readback: unsupported present source format");
    }
    // This return does disarm the request, unlike the others: another try with the same format
    // would end here again.
    flag.store(false);
    return;
  }
  const std::uint32_t width = texture.GetWidth();
  const std::uint32_t height = texture.GetHeight();
  const std::uint32_t pitch = padded_row(width);
  const wgpu::BufferDescriptor descriptor{.label = "EFB Readback Buffer",
                                          .usage = wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst,
                                          .size = static_cast<std::uint64_t>(pitch) * height};
  g_buffer = webgpu::g_device.CreateBuffer(&descriptor);
  if (!g_buffer) return;
  g_copyWidth = width;
  g_copyHeight = height;
  g_copyBytesPerRow = pitch;
  g_copyFormat = format;
  g_inFlight = true;
  const wgpu::CommandEncoderDescriptor encoder_descriptor{.label = "EFB readback encoder"};
  const wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&encoder_descriptor);
  const wgpu::TexelCopyTextureInfo source{.texture = texture};
  const wgpu::TexelCopyBufferInfo destination{.layout = {.offset = 0, .bytesPerRow = pitch, .rowsPerImage = height},
                                              .buffer = g_buffer};
  const wgpu::Extent3D extent{width, height, 1};
  encoder.CopyTextureToBuffer(&source, &destination, &extent);
  const wgpu::CommandBufferDescriptor buffer_descriptor{.label = "EFB readback command buffer"};
  const wgpu::CommandBuffer commands = encoder.Finish(&buffer_descriptor);
  webgpu::g_queue.Submit(1, &commands);
  // The local handle serves MapAsync after the lock is gone, when g_buffer may no longer be read.
  wgpu::Buffer buffer = g_buffer;
  // AllowSpontaneous permits the callback to run inside the MapAsync call on this very thread. It
  // locks g_mutex, which is not recursive, so holding the lock here could deadlock.
  lock.unlock();
  buffer.MapAsync(
      wgpu::MapMode::Read, 0, descriptor.size, wgpu::CallbackMode::AllowSpontaneous,
      [buffer](wgpu::MapAsyncStatus status, wgpu::StringView message) {
        std::lock_guard completion{g_mutex};
        if (status == wgpu::MapAsyncStatus::Success) {
          const std::uint64_t size = static_cast<std::uint64_t>(g_copyBytesPerRow) * g_copyHeight;
          if (const auto* bytes = static_cast<const std::uint8_t*>(buffer.GetConstMappedRange(0, size))) {
            // A result nobody has taken yet is replaced by the newer one.
            unpack_rows(bytes, g_copyWidth, g_copyHeight, g_copyBytesPerRow, is_bgra(g_copyFormat), g_pixels);
            g_readyWidth = g_copyWidth;
            g_readyHeight = g_copyHeight;
            g_ready = true;
          }
          buffer.Unmap();
        } else if (status != wgpu::MapAsyncStatus::CallbackCancelled && status != wgpu::MapAsyncStatus::Aborted) {
          ReadbackLog.warn("EFB readback mapping failed: {}", webgpu::to_string_view(message));
        }
        g_buffer = nullptr;
        // Cleared for every status, success or not; otherwise one failed mapping would block all
        // later readbacks.
        g_inFlight = false;
      });
  flag.store(false);
}

}  // namespace

// Blocks the caller until the worker has done the read. An exception thrown there is rethrown
// here; the other failures give an empty vector.
std::vector<std::uint8_t> read_texture_rgba8(const wgpu::Texture& texture, wgpu::Extent3D size,
                                             wgpu::TextureFormat format) {
  if (!texture || size.width == 0 || size.width > kMaxWidth || size.height == 0 || !readable(format) ||
      render_worker::is_worker_thread()) {
    return {};
  }
  auto result = std::make_shared<ReadbackResult>();
  // The closure holds its own references to the texture and the result, so neither depends on the
  // caller's stack.
  render_worker::enqueue_work([texture, size, bgra = is_bgra(format), result] {
    try {
      read_on_worker(texture, size.width, size.height, bgra, *result);
    } catch (...) {
      result->error = std::current_exception();
      // Unwinding out of read_on_worker has already released this mutex, so locking it again
      // cannot deadlock.
      std::lock_guard lock{g_pool.mutex};
      g_pool.buffer = nullptr;
      g_pool.capacity = 0;
    }
  });
  // The result has no lock of its own and may be looked at only after this returns.
  render_worker::synchronize();
  if (result->error) std::rethrow_exception(result->error);
  return result->done ? std::move(result->pixels) : std::vector<std::uint8_t>{};
}

void release_readback_pool() {
  std::lock_guard lock{g_pool.mutex};
  if (g_pool.reads != 0) {
    std::fprintf(stderr, "[native-gpu-readback] reads=%llu allocations=%llu fallback-polls=%llu capacity=%llu\n",
                 static_cast<unsigned long long>(g_pool.reads), static_cast<unsigned long long>(g_pool.allocations),
                 static_cast<unsigned long long>(g_pool.fallbackPolls),
                 static_cast<unsigned long long>(g_pool.capacity));
  }
  g_pool.buffer = nullptr;
  // The counters restart too, so the next summary covers only the reads made after this release.
  g_pool.capacity = g_pool.reads = g_pool.allocations = g_pool.fallbackPolls = 0;
}

std::vector<std::uint8_t> read_texture_rgba8(const TextureHandle& texture) {
  if (!texture || render_worker::is_worker_thread()) return {};
  return read_texture_rgba8(texture->texture, texture->size, texture->format);
}

}  // namespace orlith::gfx

namespace orlith::gfx::efb_readback {

void request() { g_requested.store(true); }

bool request_surface() {
  // Copying out of a texture needs CopySrc usage. Without it nothing is armed and the caller
  // learns so from the false.
  if (!(webgpu::g_graphicsConfig.surfaceConfiguration.usage & wgpu::TextureUsage::CopySrc)) return false;
  g_surfaceRequested.store(true);
  return true;
}

// present_source() must be non-null whenever this runs, requested or not, because its texture is
// fetched before the flag is looked at.
void after_submit() { read_after_submit(webgpu::present_source()->texture, g_requested); }

void after_surface_submit(const wgpu::Texture& texture) { read_after_submit(texture, g_surfaceRequested); }

// Each output pointer may be null. On false the outputs are left untouched and pixels from an
// earlier take stay valid.
bool take(const std::uint8_t** pixels, std::uint32_t* width, std::uint32_t* height) {
  std::lock_guard lock{g_mutex};
  if (!g_ready) return false;
  // The taken bytes move out of the completion's reach and live until the next successful take.
  g_taken.swap(g_pixels);
  if (pixels != nullptr) *pixels = g_taken.data();
  if (width != nullptr) *width = g_readyWidth;
  if (height != nullptr) *height = g_readyHeight;
  g_ready = false;
  return true;
}

}  // namespace orlith::gfx::efb_readback

extern "C" {

void orlith_request_framebuffer_readback() { orlith::gfx::efb_readback::request(); }

bool orlith_take_framebuffer_readback(const std::uint8_t** pixels, std::uint32_t* width, std::uint32_t* height) {
  return orlith::gfx::efb_readback::take(pixels, width, height);
}

// Gives the pending map callback a chance to run: directly on the worker, and by way of
// enqueue_process_events from other threads, where a take right afterwards may still find nothing.
void orlith_pump_framebuffer_readback() {
  if (orlith::gfx::render_worker::is_worker_thread()) {
    if (orlith::webgpu::g_instance) orlith::webgpu::g_instance.ProcessEvents();
  } else {
    orlith::gfx::enqueue_process_events();
  }
}

}  // extern "C"

namespace orlith::gfx {

namespace {

struct ColorPeek {
  bool ready = false;
  // Set by the first capture, even a failed one, so that a failing readback is not repeated for
  // every pixel asked for.
  bool attempted = false;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::array<float, 2> mapOffset{0, 0};
  std::array<float, 2> mapScale{1, 1};
  std::vector<std::uint8_t> pixels;
};

// Recording thread only.
ColorPeek g_colorPeek;

bool capture_color_peek() {
  g_colorPeek.attempted = true;
  // Drawing that is recorded but not yet submitted would be absent from the texture, so the open
  // frame is submitted up to this point first.
  if (g_recordingFrame != nullptr && !segment_frame()) {
    Log.warn("Colour peek: submitting the EFB failed");
    return false;
  }
  // A multisampled texture cannot be copied to a buffer, hence the resolved one when MSAA is on.
  const webgpu::TextureWithSampler& efb =
      webgpu::g_graphicsConfig.msaaSamples > 1 ? webgpu::g_frameBufferResolved : webgpu::g_frameBuffer;
  if (!efb.texture || efb.size.width == 0 || efb.size.height == 0) {
    Log.warn("Colour peek: there is no EFB colour target");
    return false;
  }
  std::vector<std::uint8_t> pixels = read_texture_rgba8(efb.texture, efb.size, efb.format);
  if (pixels.size() != static_cast<std::size_t>(efb.size.width) * efb.size.height * 4) {
    Log.warn("Colour peek: the EFB readback failed");
    return false;
  }
  g_colorPeek.pixels = std::move(pixels);
  g_colorPeek.width = efb.size.width;
  g_colorPeek.height = efb.size.height;
  g_colorPeek.mapOffset = {0, 0};
  g_colorPeek.mapScale = {1, 1};
  // The logical frame buffer is stretched onto the target on each axis (mapping mode 1).
  const auto fb_size = neighbours().vi_configured_fb_size;
  const std::array<std::uint32_t, 2> fb = fb_size != nullptr ? fb_size() : std::array<std::uint32_t, 2>{640, 480};
  if (fb[0] != 0 && fb[1] != 0) {
    // For a 1280x960 target and a 640x480 logical buffer the scale is 2 on both axes. A zero
    // logical size keeps the scale of 1 and avoids the division.
    g_colorPeek.mapScale = {static_cast<float>(efb.size.width) / static_cast<float>(fb[0]),
                            static_cast<float>(efb.size.height) / static_cast<float>(fb[1])};
  }
  g_colorPeek.ready = true;
  Log.info("Colour peek captured the EFB at {}x{}", efb.size.width, efb.size.height);
  return true;
}

}  // namespace

void color_peek_reset() { g_colorPeek = ColorPeek{}; }

}  // namespace orlith::gfx

extern "C" {

// Also true after a failed capture, so true does not promise a pixel; orlith_peek_argb then
// returns false.
bool orlith_color_peek_ready() { return orlith::gfx::g_colorPeek.ready || orlith::gfx::g_colorPeek.attempted; }

// The first call after a reset may block on a GPU read; later calls only index the kept pixels.
bool orlith_peek_argb(std::uint16_t x, std::uint16_t y, std::uint32_t* out) {
  using orlith::gfx::g_colorPeek;
  if (!g_colorPeek.ready) {
    if (g_colorPeek.attempted || !orlith::gfx::capture_color_peek()) return false;
  }
  if (g_colorPeek.mapScale[0] <= 0 || g_colorPeek.mapScale[1] <= 0) return false;
  // The half samples the middle of the logical pixel: at scale 2, x = 10 gives floor(21.0) = 21.
  const float px = std::floor((static_cast<float>(x) + 0.5f) * g_colorPeek.mapScale[0] + g_colorPeek.mapOffset[0]);
  const float py = std::floor((static_cast<float>(y) + 0.5f) * g_colorPeek.mapScale[1] + g_colorPeek.mapOffset[1]);
  // Checked as floats, before the casts below, because converting a negative float to an unsigned
  // type is undefined.
  if (px < 0 || py < 0 || px >= static_cast<float>(g_colorPeek.width) || py >= static_cast<float>(g_colorPeek.height)) {
    return false;
  }
  const std::size_t at = (static_cast<std::size_t>(py) * g_colorPeek.width + static_cast<std::size_t>(px)) * 4;
  const std::uint8_t* p = g_colorPeek.pixels.data() + at;
  // Reorders RGBA bytes into an ARGB word: 11 22 33 FF in hex becomes 0xFF112233. A null out still
  // tells whether the pixel exists.
  if (out != nullptr) *out = std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
  return true;
}

}  // extern "C"
