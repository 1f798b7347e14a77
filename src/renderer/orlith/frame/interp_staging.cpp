/*
 * Carries the uniforms and vertices of in-between frames from the CPU to the GPU through a small
 * set of mapped staging buffers. A frame slot claims a buffer, pushes append data to it, the
 * upload unmaps it and copies its contents into the GPU buffers, and the release maps it again for
 * a later frame. A push that does not fit marks the slot unusable and makes the next claim ask for
 * larger buffers. Job ranges and batch draws are kept per frame slot beside this, under their own
 * mutex.
 */
#include "renderer/orlith/frame/interp_staging.hpp"

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "renderer/orlith/frame/frame_state.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/wgpu_names.hpp"

namespace orlith::gfx {

wgpu::Buffer g_interpUniformBuffer;
wgpu::BindGroup g_interpUniformBindGroup;
wgpu::Buffer g_interpVertexBuffer;
// Selects the frame slot that interp_job_ranges and batch_draw read from, so it must be set before
// a replay looks anything up.
std::uint64_t g_replayFrameSlot = 0;
std::uint32_t g_replayStep = 0;
// Counts refused uniform pushes; refused vertex pushes are not included.
std::uint64_t g_interpUniformOverflows = 0;

namespace {

constexpr std::uint64_t kStepBytes = 0x1000000;
// Seven uniform buffer steps, which is also twice the demand of seven in-between steps at
// kStepBytes each.
constexpr std::uint64_t kMaxUniformWant = 0xE000000;
constexpr std::uint64_t kMaxVertexWant = 0x12AAD00;
constexpr std::uint64_t kUniformBufferStep = 0x2000000;
constexpr std::uint64_t kVertexBufferStep = 0x2AAB00;
constexpr std::uint64_t kMinVertexBuffer = 0x800000;
constexpr auto kClaimBudget = std::chrono::milliseconds{4};
constexpr auto kClaimRetry = std::chrono::microseconds{250};

// A buffer goes from free to claimed, then either straight back to free if it was never uploaded,
// or through remapping until the map callback has run.
enum StagingState : std::uint8_t { kFree = 0, kClaimed = 1, kRemapping = 2 };

// One allocation holds both kinds of data: uniforms from offset 0, vertices from uniformSize. The
// mapped pointer is null from the upload until the remap succeeds.
struct InterpStagingBuffer {
  wgpu::Buffer buffer;
  std::uint64_t uniformSize = 0;
  std::uint64_t vertexSize = 0;
  std::uint8_t* mapped = nullptr;
  std::atomic<std::uint8_t> state{kFree};
};

struct InterpSlot {
  InterpStagingBuffer* staging = nullptr;
  std::uint64_t uniformUsed = 0;
  std::uint64_t vertexUsed = 0;
  bool overflowed = false;
};

std::array<InterpStagingBuffer, 3> g_interpStaging;
std::array<InterpSlot, kFrameSlots> g_interpSlots;
std::uint64_t g_interpUniformWant = 0;
std::uint64_t g_interpVertexWant = 0x400000;
// Outlives the slot that overflowed: the next claim reads and clears it in one exchange, so one or
// many refused pushes cause a single doubling.
std::atomic<bool> g_interpOverflowed{false};
std::uint64_t g_interpUniformBufferSize = 0;
std::uint64_t g_interpVertexBufferSize = 0;
// Jobs finish on the interpolation helper while the recording thread records.
std::mutex g_jobMutex;
std::array<std::vector<InterpRanges>, kFrameSlots> g_interpJobRanges;
std::array<std::vector<BatchDraw>, kFrameSlots> g_batchDraws;

// Rounding 300 up to 256 gives 512. An alignment of 0 or 1 returns the value unchanged, which also
// avoids dividing by zero.
std::uint64_t round_up(std::uint64_t value, std::uint64_t alignment) {
  return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment;
}

bool try_claim(InterpSlot& slot) {
  for (InterpStagingBuffer& staging : g_interpStaging) {
    std::uint8_t expected = kFree;
    // The exchange gives this caller sole use of the buffer before its size, handle or mapping is
    // touched. Claimed and remapping buffers are passed over.
    if (!staging.state.compare_exchange_strong(expected, kClaimed)) continue;
    // Buffers grow lazily: a raised want takes effect on each buffer when it is next claimed. A
    // failed remap leaves uniformSize at 0, which leads here as well.
    if (!staging.buffer || staging.uniformSize < g_interpUniformWant || staging.vertexSize < g_interpVertexWant) {
      if (staging.buffer) staging.buffer.Destroy();
      staging.uniformSize = g_interpUniformWant;
      staging.vertexSize = g_interpVertexWant;
      // Mapped at creation, so the new buffer can be filled at once without waiting for a map
      // callback.
      const wgpu::BufferDescriptor descriptor{.label = "In-between frame staging buffer",
                                              .usage = wgpu::BufferUsage::MapWrite | wgpu::BufferUsage::CopySrc,
                                              .size = staging.uniformSize + staging.vertexSize,
                                              .mappedAtCreation = true};
      staging.buffer = webgpu::g_device.CreateBuffer(&descriptor);
      staging.mapped = nullptr;
    }
    if (staging.mapped == nullptr && staging.buffer) {
      staging.mapped = static_cast<std::uint8_t*>(staging.buffer.GetMappedRange());
    }
    if (staging.mapped == nullptr) {
      staging.state.store(kFree);
      continue;
    }
    slot.staging = &staging;
    return true;
  }
  return false;
}

}  // namespace

// Forgets the staging pointer without changing that buffer's state, so a claimed buffer has to go
// through release_interp_staging first or it stays claimed.
void reset_interp_slot(std::uint64_t slot) {
  g_interpSlots[slot] = InterpSlot{};
  std::lock_guard lock{g_jobMutex};
  g_interpJobRanges[slot].clear();
  g_batchDraws[slot].clear();
}

// One refused push spoils the whole slot, even if earlier pushes succeeded, because the frame's
// data is then incomplete.
bool interp_slot_usable(std::uint64_t slot) {
  return g_interpSlots[slot].staging != nullptr && !g_interpSlots[slot].overflowed;
}

// Tries at least once, then retries every 250 microseconds for about 4 milliseconds. On failure
// the slot keeps a null staging pointer, so pushes return empty ranges and upload and release do
// nothing.
void claim_interp_staging(std::uint64_t frameSlot, std::uint32_t steps) {
  const std::uint64_t wanted = static_cast<std::uint64_t>(steps) * kStepBytes;
  if (g_interpOverflowed.exchange(false)) {
    // With three steps wanted is 0x3000000; if the earlier want was 0x2000000, the new one is
    // 0x6000000. Wants do not shrink again until shutdown.
    g_interpUniformWant = std::min(2 * std::max(wanted, g_interpUniformWant), kMaxUniformWant);
    g_interpVertexWant = std::min(2 * g_interpVertexWant, kMaxVertexWant);
  }
  g_interpUniformWant = std::max(wanted, g_interpUniformWant);
  const auto deadline = std::chrono::steady_clock::now() + kClaimBudget;
  InterpSlot& slot = g_interpSlots[frameSlot];
  while (!try_claim(slot)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      // The text is a literal because the reason must stay valid for the whole process.
      if (const auto note = neighbours().interp_note_overload) note("the GPU is a game frame behind");
      return;
    }
    if (render_worker::is_idle()) enqueue_process_events();
    std::this_thread::sleep_for(kClaimRetry);
  }
}

Range push_interp_uniform(std::uint64_t slot, const void* data, std::uint64_t length) {
  InterpSlot& s = g_interpSlots[slot];
  if (s.staging == nullptr) return {};
  const std::uint64_t offset = round_up(s.uniformUsed, g_cachedLimits.minUniformBufferOffsetAlignment);
  // The binding spans kUniformBindingWindow bytes from its offset however short the data is, so
  // the whole window must fit in the buffer. Only the real length is consumed: with an alignment
  // of 256, 300 bytes used and 100 pushed, the data lands at 512 and the used count becomes 612.
  if (offset + std::max<std::uint64_t>(length, kUniformBindingWindow) > s.staging->uniformSize) {
    ++g_interpUniformOverflows;
    g_interpOverflowed.store(true);
    s.overflowed = true;
    return {};
  }
  std::memcpy(s.staging->mapped + offset, data, length);
  s.uniformUsed = offset + length;
  return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

// The pointer is good only until upload_interp_data unmaps the buffer; after that this returns
// null.
std::uint8_t* interp_uniform_bytes(std::uint64_t slot, const Range& range) {
  const InterpSlot& s = g_interpSlots[slot];
  return s.staging != nullptr && s.staging->mapped != nullptr ? s.staging->mapped + range.offset : nullptr;
}

Range push_interp_vertices(std::uint64_t slot, const void* data, std::uint64_t length) {
  InterpSlot& s = g_interpSlots[slot];
  if (s.staging == nullptr) return {};
  const std::uint64_t offset = round_up(s.vertexUsed, 4);
  // Vertices have no binding window to reserve, so they may fill their area to the last byte.
  if (offset + length > s.staging->vertexSize) {
    g_interpOverflowed.store(true);
    s.overflowed = true;
    return {};
  }
  std::memcpy(s.staging->mapped + s.staging->uniformSize + offset, data, length);
  s.vertexUsed = offset + length;
  return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(length)};
}

// A job's number is its position in this list, so results must be added in job order.
void resolve_interp_job(std::uint64_t slot, const InterpRanges& ranges) {
  std::lock_guard lock{g_jobMutex};
  g_interpJobRanges[slot].push_back(ranges);
}

// Returns a copy, since a later push may reallocate the vector once the lock is released. A
// negative or not yet resolved job yields empty ranges.
InterpRanges interp_job_ranges(std::int32_t job) {
  std::lock_guard lock{g_jobMutex};
  const auto& jobs = g_interpJobRanges[g_replayFrameSlot];
  if (job < 0 || static_cast<std::size_t>(job) >= jobs.size()) return {};
  return jobs[static_cast<std::size_t>(job)];
}

std::uint32_t interp_replay_step() { return g_replayStep; }

// Writes to the slot being recorded, whereas batch_draw reads the slot being replayed; the
// returned index is valid only within that slot and until its reset.
std::uint32_t push_batch_draw(BatchDraw draw) {
  std::lock_guard lock{g_jobMutex};
  auto& draws = g_batchDraws[g_recordingFrameSlot];
  draws.push_back(draw);
  return static_cast<std::uint32_t>(draws.size() - 1);
}

BatchDraw batch_draw(std::uint32_t index) {
  std::lock_guard lock{g_jobMutex};
  const auto& draws = g_batchDraws[g_replayFrameSlot];
  return index < draws.size() ? draws[index] : BatchDraw{};
}

void upload_interp_data(std::uint64_t frameSlot) {
  InterpSlot& s = g_interpSlots[frameSlot];
  if (s.staging == nullptr || s.staging->mapped == nullptr) return;
  // Buffer copies need sizes that are multiples of 4, so 613 used bytes are copied as 616.
  const std::uint64_t uniforms = round_up(s.uniformUsed, 4);
  const std::uint64_t vertices = round_up(s.vertexUsed, 4);
  // The extra window keeps a binding at the last pushed offset inside the GPU buffer.
  if (!g_interpUniformBuffer || g_interpUniformBufferSize < uniforms + kUniformBindingWindow) {
    const std::uint64_t size =
        std::clamp(round_up(uniforms + kUniformBindingWindow, kUniformBufferStep), kUniformBufferStep, kMaxUniformWant);
    const wgpu::BufferDescriptor descriptor{.label = "In-between frame uniform buffer",
                                            .usage = wgpu::BufferUsage::Uniform | wgpu::BufferUsage::CopyDst,
                                            .size = size};
    g_interpUniformBuffer = webgpu::g_device.CreateBuffer(&descriptor);
    g_interpUniformBufferSize = size;
    // A bind group stays tied to the buffer it was created with, so it is rebuilt whenever the
    // buffer is replaced.
    const wgpu::BindGroupEntry entry{
        .binding = 0, .buffer = g_interpUniformBuffer, .offset = 0, .size = kUniformBindingWindow};
    const wgpu::BindGroupDescriptor group{.label = "In-between frame uniform bind group",
                                          .layout = g_uniformBindGroupLayout,
                                          .entryCount = 1,
                                          .entries = &entry};
    g_interpUniformBindGroup = webgpu::g_device.CreateBindGroup(&group);
  }
  if (vertices > 0 && (!g_interpVertexBuffer || g_interpVertexBufferSize < vertices)) {
    // Even a small upload gets three steps, 0x800100 bytes, because the minimum of 0x800000 is
    // rounded up to the step.
    const std::uint64_t size =
        std::min(round_up(std::max(vertices, kMinVertexBuffer), kVertexBufferStep), kMaxVertexWant);
    const wgpu::BufferDescriptor descriptor{.label = "In-between frame vertex buffer",
                                            .usage = wgpu::BufferUsage::Vertex | wgpu::BufferUsage::CopyDst,
                                            .size = size};
    g_interpVertexBuffer = webgpu::g_device.CreateBuffer(&descriptor);
    g_interpVertexBufferSize = size;
  }
  // WebGPU rejects a submission that uses a mapped buffer, so the unmap comes first. The null
  // pointer then tells release_interp_staging that a remap is needed.
  s.staging->buffer.Unmap();
  s.staging->mapped = nullptr;
  const wgpu::CommandEncoderDescriptor encoder_descriptor{.label = "In-between frame data encoder"};
  const wgpu::CommandEncoder encoder = webgpu::g_device.CreateCommandEncoder(&encoder_descriptor);
  if (uniforms > 0) encoder.CopyBufferToBuffer(s.staging->buffer, 0, g_interpUniformBuffer, 0, uniforms);
  if (vertices > 0) {
    encoder.CopyBufferToBuffer(s.staging->buffer, s.staging->uniformSize, g_interpVertexBuffer, 0, vertices);
  }
  const wgpu::CommandBuffer commands = encoder.Finish();
  webgpu::g_queue.Submit(1, &commands);
}

void release_interp_staging(std::uint64_t frameSlot) {
  // Clears the slot's counters and overflow mark in the same step, so a second release finds no
  // staging and does nothing.
  InterpStagingBuffer* staging = std::exchange(g_interpSlots[frameSlot], InterpSlot{}).staging;
  if (staging == nullptr) return;
  // Still mapped means nothing was uploaded, so the buffer can be claimed again immediately.
  if (staging->mapped != nullptr) {
    staging->state.store(kFree);
    return;
  }
  staging->state.store(kRemapping);
  staging->buffer.MapAsync(
      wgpu::MapMode::Write, 0, staging->uniformSize + staging->vertexSize, wgpu::CallbackMode::AllowSpontaneous,
      [staging](wgpu::MapAsyncStatus status, wgpu::StringView message) {
        if (status == wgpu::MapAsyncStatus::Success) {
          staging->mapped = static_cast<std::uint8_t*>(staging->buffer.GetMappedRange());
        } else {
          Log.warn("In-between staging map {}: {}", webgpu::wgpu_name(status), webgpu::to_string_view(message));
          staging->uniformSize = 0;
        }
        // Stored last: once the state reads free another claim may take the buffer, so the pointer
        // and size must already be in place.
        staging->state.store(kFree);
      });
}

std::uint64_t interp_uniform_used(std::uint64_t slot) { return g_interpSlots[slot].uniformUsed; }
std::uint64_t interp_vertex_used(std::uint64_t slot) { return g_interpSlots[slot].vertexUsed; }

// Returns sizes and wants to their starting values, so the next claim and upload create new
// buffers.
void shutdown_interp_staging() {
  g_interpUniformBindGroup = nullptr;
  g_interpUniformBuffer = nullptr;
  g_interpUniformBufferSize = 0;
  g_interpVertexBuffer = nullptr;
  g_interpVertexBufferSize = 0;
  for (InterpStagingBuffer& staging : g_interpStaging) {
    staging.buffer = nullptr;
    staging.uniformSize = staging.vertexSize = 0;
    staging.mapped = nullptr;
    staging.state.store(kFree);
  }
  g_interpUniformWant = 0;
  g_interpVertexWant = 0x400000;
  g_interpOverflowed.store(false);
  for (std::uint64_t slot = 0; slot < kFrameSlots; ++slot) reset_interp_slot(slot);
}

}  // namespace orlith::gfx
