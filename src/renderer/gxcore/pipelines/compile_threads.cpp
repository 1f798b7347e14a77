/*
 * Turns queued pipeline requests into built pipelines, on worker threads or, on the WebGPU
 * backend, at the end of a frame under a per-frame budget. pipeline_worker serves both modes: it
 * picks an entry under g_pipelineMutex, builds it unlocked, then stores it and wakes waiters. The
 * choice favours ubershaders known from the cache and holds back entries whose ubershader variant
 * is still being built. stop_compile_threads joins the workers before the shared queues are
 * cleared.
 */
#include <xxhash.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "renderer/gxcore/pipelines/registry_state.hpp"
#include "renderer/orlith/environment_text.hpp"
#include "renderer/orlith/frame/neighbours.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"

namespace orlith::gfx {

std::array<std::int8_t, 2> g_uberShaderState{0, 0};
std::array<bool, 2> g_uberShaderKnown{false, false};
bool g_cacheQueued = false;

namespace {

using Clock = std::chrono::steady_clock;

// A variant goes from none to building to built, guarded by g_pipelineMutex; index 0 is the
// variant without dual source, index 1 the one with it.
constexpr std::int8_t kUberNone = 0;
constexpr std::int8_t kUberBuilding = 1;
constexpr std::int8_t kUberBuilt = 2;

constexpr std::uint32_t kMaxThreads = 16;
constexpr std::uint32_t kDefaultMaxThreads = 4;

std::vector<std::thread> g_pipelineThreads;
absl::flat_hash_set<std::uint64_t> g_uberStates;
absl::flat_hash_set<std::uint64_t> g_gxcoreShaders;
std::mutex g_gxcoreShaderMutex;
std::atomic<std::uint32_t> g_newShaders{0};
std::atomic<std::uint32_t> g_newStates{0};

std::int8_t state_of(std::int8_t variant) {
  const std::int8_t state = g_uberShaderState[static_cast<std::size_t>(variant)];
  return state == kUberBuilding || state == kUberBuilt ? state : kUberNone;
}

// Pass 0 takes the first entry of an ubershader variant known from the cache, pass 1 ordinary
// entries (-1) and those whose variant is built, pass 2 the first entry of an unknown variant once
// the cache is queued and no variant is building. While variant 0 is building, another entry of
// variant 0 fits no pass and waits.
bool qualifies(const PendingPipeline& entry, int pass) {
  const std::int8_t v = entry.uber_variant;
  const bool uber = v == 0 || v == 1;
  switch (pass) {
    case 0: return uber && state_of(v) == kUberNone && g_uberShaderKnown[static_cast<std::size_t>(v)];
    case 1: return v == -1 || (uber && state_of(v) == kUberBuilt);
    default:
      return uber && state_of(v) == kUberNone && !g_uberShaderKnown[static_cast<std::size_t>(v)] && g_cacheQueued &&
             state_of(0) != kUberBuilding && state_of(1) != kUberBuilding;
  }
}

// Under the lock: the queue and position of the entry to build next.
std::optional<std::pair<std::deque<PendingPipeline>*, std::deque<PendingPipeline>::iterator>> choose() {
  // The pass is the outer loop, so a background entry that fits pass 0 goes ahead of a foreground
  // entry that fits pass 1.
  for (int pass = 0; pass < 3; ++pass) {
    for (auto* queue : {&g_pipelineQueue, &g_backgroundPipelineQueue}) {
      for (auto it = queue->begin(); it != queue->end(); ++it) {
        if (qualifies(*it, pass)) return std::pair{queue, it};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::size_t compile_thread_count() { return g_pipelineThreads.size(); }

void pipeline_worker() {
  for (;;) {
    if (!g_hasPipelineThread && g_pipelinesPerFrame >= kInlineBudget) return;
    std::unique_lock lock{g_pipelineMutex};
    if (g_hasPipelineThread) {
      // Waits for an entry that qualifies, not just for a filled queue, since entries may be held
      // back until an ubershader is built.
      g_pipelineQueueCv.wait(lock, [] { return g_pipelineThreadEnd.load() || choose().has_value(); });
    } else if (!choose()) {
      return;
    }
    if (g_pipelineThreadEnd.load()) return;
    // The lock has been held since the check above, so choose() still finds an entry.
    auto [queue, it] = *choose();
    PendingPipeline entry = std::move(*it);
    queue->erase(it);
    const std::int8_t v = entry.uber_variant;
    const bool uber = v == 0 || v == 1;
    // Marked before unlocking, so no other worker starts a first build of the same variant.
    if (uber && state_of(v) == kUberNone) g_uberShaderState[static_cast<std::size_t>(v)] = kUberBuilding;
    lock.unlock();

    wgpu::RenderPipeline pipeline = entry.create();

    lock.lock();
    g_pipelines.try_emplace(entry.hash, CompiledPipeline{std::move(pipeline), entry.first_frame});
    // The handle stays pending during the build, which keeps find_pipeline_impl from queueing it a
    // second time.
    g_pendingPipelines.erase(entry.hash);
    const bool report_cached = !g_cacheLoadReported && g_pendingPipelines.empty();
    if (report_cached) g_cacheLoadReported = true;
    bool notify_queue = false;
    if (uber && state_of(v) != kUberBuilt) {
      g_uberShaderState[static_cast<std::size_t>(v)] = kUberBuilt;
      notify_queue = true;
    }
    lock.unlock();
    // Several held-back entries may qualify now, so every worker is woken.
    if (notify_queue) g_pipelineQueueCv.notify_all();
    if (!g_hasPipelineThread) ++g_pipelinesPerFrame;
    finish_build_bookkeeping();
    if (report_cached) {
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_cacheLoadStart).count();
      std::fprintf(stderr, "[pipelines] the %zu cached pipelines were compiled %.0f ms after start (%zu threads)\n",
                   g_cacheLoadCount, ms, g_pipelineThreads.size());
    }
  }
}

std::uint32_t compile_threads_for(bool deviceLock, std::uint32_t hardwareThreads, const char* variable) {
  // Without the device lock one thread alone may touch the device.
  if (!deviceLock) return 1;
  // 8 hardware threads give 2, 32 give 8 capped to 4, and 3 or an unknown count of 0 give 1. The
  // variable's text overrides that: "24" is capped to 16, while "abc" or "-2" keeps the computed
  // count.
  std::uint32_t count = hardwareThreads > 3 ? std::min(hardwareThreads / 4, kDefaultMaxThreads) : 1;
  if (variable != nullptr) {
    const long wanted = std::strtol(variable, nullptr, 10);
    if (wanted > 0) count = static_cast<std::uint32_t>(std::min<long>(wanted, kMaxThreads));
  }
  return std::max(count, 1u);
}

void start_compile_threads() {
  if (webgpu::g_backendType == static_cast<std::uint32_t>(wgpu::BackendType::WebGPU)) {
    g_hasPipelineThread = false;
    return;
  }
  // Set before the first thread starts, because a worker that reads false takes the inline path
  // and returns.
  g_hasPipelineThread = true;
  const std::uint32_t count = compile_threads_for(webgpu::g_deviceLock, std::thread::hardware_concurrency(),
                                                  orlith::environment_text("ORLITH_PIPELINE_THREADS"));
  for (std::uint32_t i = 0; i < count; ++i) g_pipelineThreads.emplace_back(pipeline_worker);
  PipelineLog.info("Pipeline compile threads: {}", count);
}

void stop_compile_threads() {
  if (!g_pipelineThreads.empty()) {
    {
      std::lock_guard lock{g_pipelineMutex};
      // Set under the mutex, so a worker between testing its condition and going to sleep cannot
      // miss it.
      g_pipelineThreadEnd.store(true);
    }
    g_pipelineQueueCv.notify_all();
    g_pipelineReadyCv.notify_all();
    for (std::thread& thread : g_pipelineThreads) thread.join();
    g_pipelineThreads.clear();
  }
  g_hasPipelineThread = false;
}

void reset_uber_state() {
  std::lock_guard lock{g_pipelineMutex};
  g_cacheQueued = false;
  g_uberShaderKnown = {false, false};
  g_uberShaderState = {kUberNone, kUberNone};
  g_uberStates.clear();
}

// Hashes the shader key alone, so configs that differ just in other state count as one shader.
// With count false the shader is merely remembered, as for cached configs, and its later states
// count as known.
void note_gxcore_shader(const gxcore::PipelineConfig& config, bool count) {
  const std::uint64_t key = XXH3_64bits_withSeed(&config.pipeline_key.shader, sizeof config.pipeline_key.shader, 0);
  bool inserted = false;
  {
    std::lock_guard lock{g_gxcoreShaderMutex};
    inserted = g_gxcoreShaders.insert(key).second;
  }
  if (!count) return;
  (inserted ? g_newShaders : g_newStates).fetch_add(1);
}

void queue_ubershader_state(const gxcore::PipelineConfig& config) {
  if (ubershader_mode() == 0 || config.variant != gxcore::kVariantGenerated) return;
  gxcore::PipelineConfig uber = config;
  // The rest of the state is kept, so generated shaders that agree in it and in dual_source share
  // one ubershader pipeline; the set below drops repeats.
  uber.pipeline_key.shader = gxnative::gxcore::ShaderKey{};
  uber.pipeline_key.shader.alpha_comp0 = 7;
  uber.pipeline_key.shader.alpha_comp1 = 7;
  uber.pipeline_key.shader.dual_source = config.pipeline_key.shader.dual_source;
  uber.variant = gxcore::kVariantUber;
  const std::uint64_t key = XXH3_64bits_withSeed(&uber, sizeof uber, 0);
  if (!g_uberStates.insert(key).second) return;
  // The builder may run after this call returns, so it owns a copy of the config.
  auto owned = std::make_shared<const gxcore::PipelineConfig>(uber);
  find_pipeline_impl(
      ShaderType::Native, {reinterpret_cast<const std::uint8_t*>(&uber), sizeof uber},
      [owned]() -> wgpu::RenderPipeline {
        const auto create = neighbours().native_create_pipeline;
        return create != nullptr ? create(*owned) : wgpu::RenderPipeline{};
      },
      PipelinePriority::Background, 0, nullptr);
}

void begin_pipeline_frame() {
  if (!g_hasPipelineThread) g_pipelinesPerFrame = 0;
  static Clock::time_point last = Clock::now();
  static std::uint64_t last_skipped = 0, last_left_out = 0, last_uber = 0;
  const Clock::time_point now = Clock::now();
  if (now - last <= std::chrono::nanoseconds{999'999'999}) return;
  last = now;
  const std::uint64_t skipped = g_skippedDraws.load();
  const std::uint64_t left_out = g_leftOutDraws.load();
  // Leaves the old totals in place, so ubershader draws and new shaders gather up until the next
  // report.
  if (skipped == last_skipped && left_out == last_left_out) return;
  const std::uint64_t uber = g_uberDraws.load();
  const std::uint32_t new_shaders = g_newShaders.exchange(0);
  const std::uint32_t new_states = g_newStates.exchange(0);
  std::size_t pending = 0;
  {
    std::lock_guard lock{g_pipelineMutex};
    pending = g_pendingPipelines.size();
  }
  std::fprintf(stderr,
               "[pipelines] %llu draws left out while their pipelines compiled, %llu drawn with the ubershader (%u new "
               "shaders, %u known shaders in a new state; %zu still compiling)\n",
               static_cast<unsigned long long>(left_out - last_left_out),
               static_cast<unsigned long long>(uber - last_uber), new_shaders, new_states, pending);
  last_skipped = skipped;
  last_uber = uber;
  last_left_out = left_out;
}

void end_pipeline_frame() {
  if (!g_hasPipelineThread) pipeline_worker();
}

}  // namespace orlith::gfx
