/*
 * Answers depth reads from the latest finished snapshot and takes new ones on request. A request
 * sets a flag; encode_frame_snapshot claims a free slot and records a compute pass and a copy into
 * a readback buffer. before_frame_submit and after_submit then move the slot on to mapping, and
 * the map callback stores the values in g_latest and frees the slot. The mutex g_mutex guards the
 * slots, the request and g_latest, because the callback may come on another thread.
 */
#include "renderer/orlith/frame/depth_peek.hpp"

#include <array>
#include <chrono>
#include <cstring>
#include <mutex>

#include "depth_peek_wgsl.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/gpu/gpu_profiler.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/wgpu_names.hpp"
#include "renderer/orlith/logger.hpp"

namespace orlith::gfx::depth_peek {

namespace {

constexpr Module Log{"orlith::gfx::depth_peek"};
// Nanoseconds between snapshots, which allows about 30 a second however often depth is asked for.
constexpr std::int64_t kSnapshotPeriodNs = 33'333'333;
constexpr std::size_t kSlots = 3;
constexpr std::uint64_t kParamsBytes = 32;
constexpr std::uint32_t kValueMask = 0xFFFFFF;

// A snapshot's copy may only be mapped once the encoder holding it has been submitted: the frame encoder is
// still open while deferred presents submit encoders of their own.
enum SlotState : std::uint8_t { kFree = 0, kEncoded = 1, kMapping = 2, kSubmitting = 3 };

// The shader writes storage, which is copied to readback because a buffer that can be mapped for
// reading cannot be a storage buffer as well. A slot has its own set, so one snapshot can be
// encoded while another is still being mapped.
struct Slot {
  wgpu::Buffer storage;
  wgpu::Buffer readback;
  wgpu::Buffer params;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t bytes = 0;
  std::uint8_t state = kFree;
};

struct Snapshot {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> values;
};

// Goes to the uniform buffer byte for byte: four pairs of 4-byte values make the 32 bytes that the
// binding declares.
struct Params {
  std::uint32_t dstSize[2];
  std::uint32_t srcSize[2];
  float offset[2];
  float scale[2];
};
static_assert(sizeof(Params) == kParamsBytes);

std::atomic<bool> g_enabled{false};
std::mutex g_mutex;
bool g_snapshotRequested = false;
std::int64_t g_nextSnapshotTime = 0;
std::uint64_t g_nextSlot = 0;
std::array<Slot, kSlots> g_slots;
Snapshot g_latest;
wgpu::ComputePipeline g_pipeline;
wgpu::BindGroupLayout g_bindGroupLayout;

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

wgpu::Buffer make_buffer(const char* label, std::uint64_t size, wgpu::BufferUsage usage) {
  const wgpu::BufferDescriptor descriptor{.label = label, .usage = usage, .size = size};
  return webgpu::g_device.CreateBuffer(&descriptor);
}

// Under the lock: the slot's buffers for the grid, made again when the grid changed.
bool make_ready(Slot& slot, std::uint32_t width, std::uint32_t height) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(width) * height * 4;
  if (slot.storage && slot.width == width && slot.height == height && slot.bytes == bytes) return true;
  slot.storage = slot.readback = slot.params = nullptr;
  slot.width = width;
  slot.height = height;
  slot.bytes = bytes;
  // A grid without area, or one past the 32-bit byte range, leaves the buffers null, so the slot
  // is not chosen and the next call tries again. A grid of 640 by 480 needs 1,228,800 bytes.
  if (bytes < 1 || bytes > 0xFFFFFFFF) return false;
  slot.storage =
      make_buffer("Depth Peek Storage Buffer", bytes, wgpu::BufferUsage::Storage | wgpu::BufferUsage::CopySrc);
  slot.readback =
      make_buffer("Depth Peek Readback Buffer", bytes, wgpu::BufferUsage::MapRead | wgpu::BufferUsage::CopyDst);
  slot.params =
      make_buffer("Depth Peek Params Buffer", kParamsBytes, wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst);
  return slot.storage && slot.readback && slot.params;
}

}  // namespace

void initialize() {
  // Without the core features g_enabled stays false, and requests, encoding and the submit hooks
  // return at once.
  if (!webgpu::g_hasCoreFeatures) return;
  const wgpu::BindGroupLayoutEntry entries[] = {
      {.binding = 0,
       .visibility = wgpu::ShaderStage::Compute,
       .texture = {.sampleType = wgpu::TextureSampleType::Depth, .viewDimension = wgpu::TextureViewDimension::e2D}},
      {.binding = 1, .visibility = wgpu::ShaderStage::Compute, .buffer = {.type = wgpu::BufferBindingType::Storage}},
      {.binding = 2, .visibility = wgpu::ShaderStage::Compute, .buffer = {.type = wgpu::BufferBindingType::Uniform}},
  };
  const wgpu::BindGroupLayoutDescriptor layout{
      .label = "Depth Peek Bind Group Layout", .entryCount = 3, .entries = entries};
  g_bindGroupLayout = webgpu::g_device.CreateBindGroupLayout(&layout);
  wgpu::ShaderSourceWGSL source;
  source.code = kWgsl_depth_peek;
  const wgpu::ShaderModuleDescriptor module_descriptor{.nextInChain = &source, .label = "Depth Peek Pipeline"};
  const wgpu::ShaderModule module = webgpu::g_device.CreateShaderModule(&module_descriptor);
  const wgpu::PipelineLayoutDescriptor pipeline_layout{.bindGroupLayoutCount = 1,
                                                       .bindGroupLayouts = &g_bindGroupLayout};
  const wgpu::ComputePipelineDescriptor descriptor{.label = "Depth Peek Pipeline",
                                                   .layout = webgpu::g_device.CreatePipelineLayout(&pipeline_layout),
                                                   .compute = {.module = module, .entryPoint = "cs_main"}};
  g_pipeline = webgpu::g_device.CreateComputePipeline(&descriptor);
  // Set last, so that whoever sees the flag finds the pipeline and layout in place.
  g_enabled.store(true);
}

void shutdown() {
  // reset takes g_mutex itself, so it has to run before the lock below; the mutex is not
  // recursive.
  testing::reset();
  std::lock_guard lock{g_mutex};
  g_pipeline = nullptr;
  g_bindGroupLayout = nullptr;
  for (Slot& slot : g_slots) slot = Slot{};
  g_enabled.store(false);
}

void request_snapshot() {
  if (!g_enabled.load()) return;
  std::lock_guard lock{g_mutex};
  g_snapshotRequested = true;
}

void encode_frame_snapshot(const wgpu::CommandEncoder& encoder, const wgpu::TextureView& depthView, wgpu::Extent3D size,
                           std::uint32_t sampleCount) {
  if (!g_enabled.load()) return;
  const std::int64_t now = now_ns();
  {
    std::lock_guard lock{g_mutex};
    if (!g_snapshotRequested || now < g_nextSnapshotTime) return;
    // The request is spent here, even if no snapshot follows because the grid is empty or the
    // slots are busy. The next peek sets it again.
    g_snapshotRequested = false;
    g_nextSnapshotTime = now + kSnapshotPeriodNs;
  }
  const auto fb = neighbours().vi_configured_fb_size;
  const std::array<std::uint32_t, 2> grid = fb != nullptr ? fb() : std::array<std::uint32_t, 2>{640, 480};
  if (!depthView || grid[0] == 0 || grid[1] == 0 || size.width == 0 || size.height == 0) return;
  // The bind group layout declares a depth texture with one sample per pixel, which a multisampled
  // view cannot fill.
  if (sampleCount > 1) Log.fatal("Depth Peek from multisampled EFB targets is not supported");
  // The logical frame buffer is mapped onto the target by stretching each axis: mapping mode 1.
  const Params params{{grid[0], grid[1]},
                      {size.width, size.height},
                      {0, 0},
                      {static_cast<float>(size.width) / static_cast<float>(grid[0]),
                       static_cast<float>(size.height) / static_cast<float>(grid[1])}};
  wgpu::Buffer storage, readback, params_buffer;
  std::uint64_t bytes = 0;
  {
    std::lock_guard lock{g_mutex};
    Slot* chosen = nullptr;
    // The search starts after the slot used last and wraps: with g_nextSlot at 2 it tries 2, 0, 1.
    // A slot in flight is passed over, since its buffers still belong to an earlier snapshot.
    for (std::uint64_t i = 0; i < kSlots && chosen == nullptr; ++i) {
      const std::uint64_t index = (g_nextSlot + i) % kSlots;
      if (g_slots[index].state == kFree && make_ready(g_slots[index], grid[0], grid[1])) {
        chosen = &g_slots[index];
        g_nextSlot = (index + 1) % kSlots;
      }
    }
    // With no usable slot the snapshot is skipped rather than waited for; readers keep the
    // previous values.
    if (chosen == nullptr) return;
    chosen->state = kEncoded;
    // These references are taken under the lock, so the encoding below can go on without it.
    storage = chosen->storage;
    readback = chosen->readback;
    params_buffer = chosen->params;
    bytes = chosen->bytes;
  }
  if (!render_worker::is_worker_thread()) Log.fatal("Depth peek queue write must run on the render worker");
  // The write reaches the queue before the frame encoder is submitted. Two snapshots in one
  // encoder therefore need separate parameter buffers, or both would read the later values.
  webgpu::g_queue.WriteBuffer(params_buffer, 0, &params, sizeof params);
  const wgpu::BindGroupEntry entries[] = {
      {.binding = 0, .textureView = depthView},
      {.binding = 1, .buffer = storage, .offset = 0, .size = bytes},
      {.binding = 2, .buffer = params_buffer, .offset = 0, .size = kParamsBytes},
  };
  const wgpu::BindGroupDescriptor group_descriptor{
      .label = "Depth Peek Bind Group", .layout = g_bindGroupLayout, .entryCount = 3, .entries = entries};
  const wgpu::BindGroup group = webgpu::g_device.CreateBindGroup(&group_descriptor);
  const wgpu::ComputePassDescriptor pass_descriptor{.label = "Depth Peek Compute Pass"};
  const wgpu::ComputePassEncoder pass = encoder.BeginComputePass(&pass_descriptor);
  pass.SetPipeline(g_pipeline);
  pass.SetBindGroup(0, group);
  // Rounds up to whole blocks of 8 by 8: 640 by 480 gives 80 by 60 workgroups, and a width of 641
  // would give 81.
  pass.DispatchWorkgroups((grid[0] + 7) / 8, (grid[1] + 7) / 8, 1);
  pass.End();
  encoder.CopyBufferToBuffer(storage, 0, readback, 0, bytes);
}

void before_frame_submit() {
  if (!g_enabled.load()) return;
  std::lock_guard lock{g_mutex};
  for (Slot& slot : g_slots) {
    // Marks just the snapshots in the encoder about to go out. One encoded after this stays
    // kEncoded and is not mapped until its own encoder is submitted.
    if (slot.state == kEncoded) slot.state = kSubmitting;
  }
}

void frame_dropped() {
  if (!g_enabled.load()) return;
  std::lock_guard lock{g_mutex};
  for (Slot& slot : g_slots) {
    if (slot.state == kEncoded) slot.state = kFree;
  }
}

void after_submit() {
  if (!g_enabled.load()) return;
  struct Pending {
    std::size_t slot;
    wgpu::Buffer buffer;
    std::uint64_t bytes;
  };
  std::vector<Pending> pending;
  {
    std::lock_guard lock{g_mutex};
    for (std::size_t i = 0; i < kSlots; ++i) {
      if (g_slots[i].state != kSubmitting) continue;
      g_slots[i].state = kMapping;
      pending.push_back({i, g_slots[i].readback, g_slots[i].bytes});
    }
  }
  // Mapping starts after the lock is released: a spontaneous callback may run inside MapAsync, and
  // it locks g_mutex itself.
  for (const Pending& p : pending) {
    p.buffer.MapAsync(
        wgpu::MapMode::Read, 0, p.bytes, wgpu::CallbackMode::AllowSpontaneous,
        [slot = p.slot, buffer = p.buffer](wgpu::MapAsyncStatus status, wgpu::StringView message) {
          std::lock_guard lock{g_mutex};
          Slot& s = g_slots[slot];
          if (status == wgpu::MapAsyncStatus::Success) {
            // The slot's size still fits the buffer, because encode_frame_snapshot takes no slot
            // that is in kMapping.
            const std::uint64_t bytes = static_cast<std::uint64_t>(s.width) * s.height * 4;
            if (const auto* values = static_cast<const std::uint32_t*>(buffer.GetConstMappedRange(0, bytes))) {
              g_latest.width = s.width;
              g_latest.height = s.height;
              // The values are copied out before Unmap, which ends the life of the mapped range.
              g_latest.values.assign(values, values + bytes / 4);
            }
            buffer.Unmap();
          } else if (status != wgpu::MapAsyncStatus::CallbackCancelled && status != wgpu::MapAsyncStatus::Aborted) {
            // Cancelled and aborted mappings are left out of the log, as they are normal when the
            // device goes away.
            Log.warn("Depth Peek readback mapping failed {}: {}", webgpu::wgpu_name(status),
                     webgpu::to_string_view(message));
          }
          // The slot is freed on failure too; otherwise three failed mappings would end all
          // snapshots.
          s.state = kFree;
        });
  }
}

// Returns false before the first snapshot and for points outside its grid. Values lie row by row:
// on a grid 640 wide, x 10 and y 2 read index 1290. The mask keeps the low 24 bits.
bool read_latest(std::uint16_t x, std::uint16_t y, std::uint32_t& out) {
  std::lock_guard lock{g_mutex};
  if (x >= g_latest.width || y >= g_latest.height || g_latest.values.empty()) return false;
  out = g_latest.values[static_cast<std::size_t>(y) * g_latest.width + x] & kValueMask;
  return true;
}

namespace testing {

void reset() {
  std::lock_guard lock{g_mutex};
  g_snapshotRequested = false;
  g_nextSlot = 0;
  g_nextSnapshotTime = 0;
  g_latest = Snapshot{};
  // Only the state changes; the buffers stay and make_ready uses them again if the grid is the
  // same.
  for (Slot& slot : g_slots) slot.state = kFree;
}

bool snapshot_requested() {
  std::lock_guard lock{g_mutex};
  return g_snapshotRequested;
}

// The caller must pass width times height values, since read_latest checks the coordinates against
// the size and not against the length of the list.
void set_latest(std::uint32_t width, std::uint32_t height, std::vector<std::uint32_t> values) {
  std::lock_guard lock{g_mutex};
  g_latest = Snapshot{width, height, std::move(values)};
}

}  // namespace testing

}  // namespace orlith::gfx::depth_peek

// The request comes before the read, so a failed first peek still starts a snapshot for later
// ones. The answer is from an earlier frame, and out may be null when the caller just wants to
// know whether there is one.
extern "C" bool orlith_peek_z(std::uint16_t x, std::uint16_t y, std::uint32_t* out) {
  orlith::gfx::depth_peek::request_snapshot();
  std::uint32_t value = 0;
  if (!orlith::gfx::depth_peek::read_latest(x, y, value)) return false;
  if (out != nullptr) *out = value;
  return true;
}
