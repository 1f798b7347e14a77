/*
 * Answers requests for render pipelines by hashing their config into a handle, which callers later
 * exchange for the built pipeline. find_pipeline_impl decides from type and priority whether to
 * build at once, queue for later, or queue and wait. A handle is in g_pipelines once built and in
 * g_pendingPipelines while queued or being built, both under g_pipelineMutex. Requests above
 * background priority also pass new configs, or earlier first frames, to the cache writer.
 */
#include <xxhash.h>

#include <cstdlib>
#include <cstring>
#include <map>

#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gpu/shader_cache.hpp"

namespace orlith::gfx {

absl::flat_hash_map<std::uint64_t, CompiledPipeline> g_pipelines;
std::deque<PendingPipeline> g_pipelineQueue;
std::deque<PendingPipeline> g_backgroundPipelineQueue;
absl::flat_hash_set<std::uint64_t> g_pendingPipelines;
std::mutex g_pipelineMutex;
std::condition_variable g_pipelineQueueCv;
std::condition_variable g_pipelineReadyCv;
bool g_hasPipelineThread = false;
std::atomic<bool> g_pipelineThreadEnd{false};
std::uint64_t g_pipelinesPerFrame = 0;
std::atomic<std::uint32_t> g_pipelineCacheGeneration{0};
std::atomic<std::uint64_t> g_skippedDraws{0};
std::atomic<std::uint64_t> g_leftOutDraws{0};
std::atomic<std::uint64_t> g_uberDraws{0};
std::atomic<std::uint32_t> queuedPipelines{0};
std::atomic<std::uint32_t> createdPipelines{0};

namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
constexpr std::size_t kVariantOffset = offsetof(gxcore::PipelineConfig, variant);
constexpr std::size_t kDualSourceOffset =
    offsetof(gxcore::PipelineConfig, pipeline_key) + offsetof(gxnative::gxcore::ShaderKey, dual_source);

// A shortcut only: a lost race costs nothing but the shortcut.
std::atomic<std::uint64_t> g_lastPipelineRef{kAllOnes};

// The variable is the same for every kind, so one reading serves them all.
bool sync_pipelines(ShaderType) {
  static const bool sync = [] {
    const char* value = orlith::environment_text("ORLITH_SYNC_PIPELINES");
    // A set value counts as yes unless it starts with 0.
    return value != nullptr && value[0] != '0';
  }();
  return sync;
}

std::uint32_t native_variant(std::span<const std::uint8_t> config) {
  std::uint32_t variant = 0;
  if (config.size() >= kVariantOffset + 4) std::memcpy(&variant, config.data() + kVariantOffset, 4);
  return variant;
}

std::uint32_t version_of(std::span<const std::uint8_t> config) {
  std::uint32_t version = 0;
  if (config.size() >= 4) std::memcpy(&version, config.data(), 4);
  return version;
}

// priority picks the queue and the place in it; synchronous makes the request wait until the
// pipeline is built.
struct Policy {
  PipelinePriority priority;
  bool synchronous;
};

// A normal native request returns without waiting just when synchronous mode is off, ubershaders
// are on and the request itself is not for one. Otherwise it waits at the front of the queue, as
// GX requests do. A normal request of a type not listed falls back to background.
Policy policy_for(ShaderType type, std::span<const std::uint8_t> config, PipelinePriority requested) {
  switch (requested) {
    case PipelinePriority::Urgent: return {PipelinePriority::Urgent, true};
    case PipelinePriority::Normal:
      switch (type) {
        case ShaderType::Clear:
          return sync_pipelines(type) ? Policy{PipelinePriority::Urgent, true}
                                      : Policy{PipelinePriority::Normal, false};
        case ShaderType::Gx: return {PipelinePriority::Urgent, true};
        case ShaderType::Native:
          if (!sync_pipelines(type) && native_variant(config) != gxcore::kVariantUber && ubershader_mode() != 0) {
            return {PipelinePriority::Normal, false};
          }
          return {PipelinePriority::Urgent, true};
      }
      break;
    case PipelinePriority::Background: break;
  }
  return {PipelinePriority::Background, false};
}

std::deque<PendingPipeline>::iterator find_pending(std::deque<PendingPipeline>& queue, std::uint64_t handle) {
  return std::find_if(queue.begin(), queue.end(), [handle](const PendingPipeline& p) { return p.hash == handle; });
}

// Needs g_pipelineMutex held. Moves a background entry to the foreground queue for a higher
// priority, to the front if urgent; an entry already in the foreground keeps its place. Null means
// it is in neither queue, as while a worker builds it. The pointer holds until the queues next
// change.
PendingPipeline* touch_pending_pipeline(std::uint64_t handle, PipelinePriority priority) {
  if (auto it = find_pending(g_pipelineQueue, handle); it != g_pipelineQueue.end()) return &*it;
  auto it = find_pending(g_backgroundPipelineQueue, handle);
  if (it == g_backgroundPipelineQueue.end()) return nullptr;
  if (priority == PipelinePriority::Background) return &*it;
  PendingPipeline moved = std::move(*it);
  g_backgroundPipelineQueue.erase(it);
  if (priority == PipelinePriority::Urgent) return &g_pipelineQueue.emplace_front(std::move(moved));
  return &g_pipelineQueue.emplace_back(std::move(moved));
}

void store_pipeline(std::uint64_t handle, wgpu::RenderPipeline&& pipeline, std::uint32_t frame) {
  g_pipelines.try_emplace(handle, CompiledPipeline{std::move(pipeline), frame});
}

}  // namespace

// Gives -1 for configs that are not ubershaders, otherwise 1 with dual source and 0 without, the
// index into g_uberShaderState.
std::int8_t uber_variant_of(ShaderType type, std::span<const std::uint8_t> config) {
  if (type != ShaderType::Native || native_variant(config) != gxcore::kVariantUber) return -1;
  return config.size() > kDualSourceOffset && config[kDualSourceOffset] != 0 ? 1 : 0;
}

// Needs g_pipelineMutex held. Also removes the handle from the pending set, so the caller has to
// store the built pipeline before unlocking, or a second request would queue it again.
std::optional<PendingPipeline> take_pending_pipeline(std::uint64_t handle) {
  for (auto* queue : {&g_pipelineQueue, &g_backgroundPipelineQueue}) {
    auto it = find_pending(*queue, handle);
    if (it == queue->end()) continue;
    PendingPipeline entry = std::move(*it);
    queue->erase(it);
    g_pendingPipelines.erase(handle);
    return entry;
  }
  return std::nullopt;
}

// For builds that were queued: a count going from 1 to 0 is the last one, and the exchange makes
// the prune run once each time it is armed.
void finish_build_bookkeeping() {
  createdPipelines.fetch_add(1);
  if (queuedPipelines.fetch_sub(1) == 1 && g_cachePrunePending.exchange(false)) webgpu::cache_prune();
  g_pipelineReadyCv.notify_all();
}

std::uint64_t find_pipeline_impl(ShaderType type, std::span<const std::uint8_t> config, PipelineBuilder&& builder,
                                 PipelinePriority priority, std::optional<std::uint32_t> frame, bool* newEntry) {
  // The type seeds the hash, so equal bytes of two types are told apart.
  const std::uint64_t handle = XXH3_64bits_withSeed(config.data(), config.size(), static_cast<std::uint64_t>(type));
  const Policy policy = policy_for(type, config, priority);
  // A repeat of the last request has nothing new to queue. Synchronous requests go on, since they
  // have to wait for the pipeline to be built.
  if (!policy.synchronous && g_lastPipelineRef.load(std::memory_order_relaxed) == handle) return handle;
  g_lastPipelineRef.store(handle, std::memory_order_relaxed);
  const std::uint32_t request_frame = frame.value_or(current_frame());
  // Background requests, such as those of the cache load, are not stored, or each start would
  // write its rows back.
  const bool writes = policy.priority != PipelinePriority::Background;
  std::vector<std::uint32_t> cache_writes;  // first frames to store, in step order
  bool wake = false;
  bool built_here = false;
  bool queued_build_here = false;
  {
    std::unique_lock lock{g_pipelineMutex};
    if (auto it = g_pipelines.find(handle); it != g_pipelines.end()) {
      if (writes && request_frame < it->second.first_frame) {
        it->second.first_frame = request_frame;
        cache_writes.push_back(request_frame);
      }
    } else if (g_pendingPipelines.contains(handle)) {
      // With no compile thread to wait for, an urgent request takes the entry out of the queue and
      // builds it here.
      if (policy.priority == PipelinePriority::Urgent && !g_hasPipelineThread) {
        if (std::optional<PendingPipeline> entry = take_pending_pipeline(handle)) {
          if (request_frame < entry->first_frame) {
            entry->first_frame = request_frame;
            cache_writes.push_back(request_frame);
          }
          // The builder runs with g_pipelineMutex held, so it must not call back into the
          // registry.
          store_pipeline(handle, entry->create(), entry->first_frame);
          ++g_pipelinesPerFrame;
          queued_build_here = true;
        }
      } else {
        PendingPipeline* entry = touch_pending_pipeline(handle, policy.priority);
        if (entry != nullptr) {
          if (request_frame < entry->first_frame) {
            entry->first_frame = request_frame;
            if (writes) cache_writes.push_back(request_frame);
          }
        } else if (writes) {
          // A worker is building it, so its first frame cannot be lowered here; the database keeps
          // the smaller of the two anyway.
          cache_writes.push_back(request_frame);
        }
        wake = writes;
      }
    } else if (!g_hasPipelineThread &&
               (policy.priority == PipelinePriority::Urgent || g_pipelinesPerFrame < kInlineBudget)) {
      // Without threads, up to kInlineBudget builds a frame run here, and urgent ones even past
      // that. Other requests beyond the budget are queued for a later frame.
      store_pipeline(handle, builder(), request_frame);
      ++g_pipelinesPerFrame;
      if (writes) cache_writes.push_back(request_frame);
      built_here = true;
    } else {
      PendingPipeline entry{handle, request_frame, std::move(builder), uber_variant_of(type, config)};
      if (policy.priority == PipelinePriority::Urgent) {
        g_pipelineQueue.push_front(std::move(entry));
      } else if (policy.priority == PipelinePriority::Normal) {
        g_pipelineQueue.push_back(std::move(entry));
      } else {
        g_backgroundPipelineQueue.push_back(std::move(entry));
      }
      g_pendingPipelines.insert(handle);
      // Counted under the lock, before a worker can take the entry, so the subtraction in
      // finish_build_bookkeeping cannot come first.
      queuedPipelines.fetch_add(1);
      if (newEntry != nullptr) *newEntry = true;
      if (writes) cache_writes.push_back(request_frame);
      wake = true;
    }
  }
  // Done after unlocking, so copying the config and taking the writer's mutex do not hold up the
  // compile threads.
  for (const std::uint32_t first_frame : cache_writes) {
    enqueue_pipeline_cache_write(PipelineCacheWrite{
        type, handle, version_of(config), std::vector<std::uint8_t>(config.begin(), config.end()), first_frame});
  }
  if (built_here) {
    createdPipelines.fetch_add(1);
    g_pipelineReadyCv.notify_all();
    return handle;
  }
  if (queued_build_here) {
    finish_build_bookkeeping();
    return handle;
  }
  if (wake) g_pipelineQueueCv.notify_one();
  if (!policy.synchronous) return handle;
  std::unique_lock lock{g_pipelineMutex};
  // Shutdown ends the wait too, so the handle can come back without a pipeline behind it.
  g_pipelineReadyCv.wait(lock, [handle] { return g_pipelineThreadEnd.load() || g_pipelines.contains(handle); });
  std::optional<std::uint32_t> lowered;
  // A worker may have stored the pipeline with a later first frame than this request's. With 50
  // stored and 20 requested, 20 is kept and written.
  if (auto it = g_pipelines.find(handle); it != g_pipelines.end() && writes && request_frame < it->second.first_frame) {
    it->second.first_frame = request_frame;
    lowered = request_frame;
  }
  lock.unlock();
  if (lowered) {
    enqueue_pipeline_cache_write(PipelineCacheWrite{type, handle, version_of(config),
                                                    std::vector<std::uint8_t>(config.begin(), config.end()), *lowered});
  }
  return handle;
}

std::uint64_t find_pipeline(ShaderType type, std::span<const std::uint8_t> configBytes, PipelineBuilder&& builder) {
  bool new_entry = false;
  const std::uint64_t handle =
      find_pipeline_impl(type, configBytes, std::move(builder), PipelinePriority::Normal, std::nullopt, &new_entry);
  // Counts just the requests that were newly queued, not those built at once or already known.
  if (type == ShaderType::Native && new_entry && configBytes.size() == sizeof(gxcore::PipelineConfig)) {
    gxcore::PipelineConfig config;
    std::memcpy(&config, configBytes.data(), sizeof config);
    note_gxcore_shader(config, true);
  }
  return handle;
}

bool get_pipeline(std::uint64_t handle, wgpu::RenderPipeline& out) {
  {
    std::lock_guard lock{g_pipelineMutex};
    if (auto it = g_pipelines.find(handle); it != g_pipelines.end()) {
      out = it->second.pipeline;
      return true;
    }
  }
  g_skippedDraws.fetch_add(1);
  return false;
}

bool pipeline_ready(std::uint64_t handle) {
  // With nothing queued or building, the answer is yes without the lock, and the handle itself is
  // not looked up.
  if (queuedPipelines.load() == 0) return true;
  std::lock_guard lock{g_pipelineMutex};
  return g_pipelines.contains(handle);
}

std::uint32_t pipeline_cache_generation() { return g_pipelineCacheGeneration.load(); }

int ubershader_mode() {
  static const int mode = [] {
    const char* value = orlith::environment_text("TAZEL_ORLITH_UBERSHADER");
    // Text that is not a number reads as 0 and turns ubershaders off; without the variable they
    // are on for D3D12 alone.
    if (value != nullptr && *value != '\0') return std::atoi(value);
    return webgpu::g_backendType == static_cast<std::uint32_t>(wgpu::BackendType::D3D12) ? 1 : 0;
  }();
  return mode;
}

void note_ubershader_draw() { g_uberDraws.fetch_add(1); }

// Runs after the compile threads are joined; one still building would put its pipeline back into
// the emptied map.
void reset_registry() {
  // A handle remembered from before the stop must not short-cut the first request after a restart.
  g_lastPipelineRef.store(kAllOnes, std::memory_order_relaxed);
  std::lock_guard lock{g_pipelineMutex};
  g_pipelinesPerFrame = 0;
  g_pipelines.clear();
  g_pipelineQueue.clear();
  g_backgroundPipelineQueue.clear();
  g_pendingPipelines.clear();
}

void note_draw_left_out(std::uint32_t count) { g_leftOutDraws.fetch_add(count); }

}  // namespace orlith::gfx

namespace orlith::gfx::gxcore {
namespace {

// The handles of resident geometry's pipelines, by the hash of their config, for the pipeline cache's
// generation they were asked for in. Recording state, like the rest of it: one thread records at a time.
// Not thread-local, whose destructor on Windows would run after the thread's storage is freed.
std::map<std::uint64_t, std::uint64_t> g_residentHandles;
std::uint32_t g_residentGeneration = 0;

}  // namespace

// Remembers handles so that repeated requests skip the registry and its mutex. A change of
// generation empties the map, since shutdown drops the pipelines and they have to be requested
// anew. The first request is urgent, so it waits for the build.
std::uint64_t resident_pipeline_ref(const PipelineConfig& config) {
  std::map<std::uint64_t, std::uint64_t>& handles = g_residentHandles;
  if (pipeline_cache_generation() != g_residentGeneration) {
    handles.clear();
    g_residentGeneration = pipeline_cache_generation();
  }
  const std::uint64_t key =
      XXH3_64bits_withSeed(&config, sizeof config, static_cast<std::uint64_t>(ShaderType::Native));
  if (auto it = handles.find(key); it != handles.end()) return it->second;
  auto owned = std::make_shared<const PipelineConfig>(config);
  const std::uint64_t handle = find_pipeline_impl(
      ShaderType::Native, {reinterpret_cast<const std::uint8_t*>(&config), sizeof config},
      [owned]() -> wgpu::RenderPipeline {
        const auto create = neighbours().native_create_pipeline;
        return create != nullptr ? create(*owned) : wgpu::RenderPipeline{};
      },
      PipelinePriority::Urgent, std::nullopt, nullptr);
  handles.emplace(key, handle);
  return handle;
}

}  // namespace orlith::gfx::gxcore
