// The pipeline registry's state, shared by the request path, the compile threads and the pipeline cache.
// Everything but the atomics is guarded by g_pipelineMutex.
#pragma once

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/logger.hpp"
#include "renderer/orlith/native/native_draw.hpp"

namespace orlith::gfx {

inline constexpr Module PipelineLog{"orlith::gfx::pipeline_cache"};
inline constexpr std::uint32_t kInlineBudget = 5;

struct CompiledPipeline {
  wgpu::RenderPipeline pipeline;
  std::uint32_t first_frame = 0;
};

struct PendingPipeline {
  std::uint64_t hash = 0;
  std::uint32_t first_frame = 0;
  PipelineBuilder create;
  std::int8_t uber_variant = -1;
};

extern absl::flat_hash_map<std::uint64_t, CompiledPipeline> g_pipelines;
extern std::deque<PendingPipeline> g_pipelineQueue;
extern std::deque<PendingPipeline> g_backgroundPipelineQueue;
extern absl::flat_hash_set<std::uint64_t> g_pendingPipelines;
extern std::mutex g_pipelineMutex;
extern std::condition_variable g_pipelineQueueCv;
extern std::condition_variable g_pipelineReadyCv;
extern bool g_hasPipelineThread;
extern std::atomic<bool> g_pipelineThreadEnd;
extern std::uint64_t g_pipelinesPerFrame;
extern std::atomic<std::uint32_t> g_pipelineCacheGeneration;
extern std::atomic<std::uint64_t> g_skippedDraws;
extern std::atomic<std::uint64_t> g_leftOutDraws;
extern std::atomic<std::uint64_t> g_uberDraws;

// Uber-shader scheduling (locked).
extern std::array<std::int8_t, 2> g_uberShaderState;
extern std::array<bool, 2> g_uberShaderKnown;
extern bool g_cacheQueued;
// The report of the stored pipelines built at start (locked).
extern std::size_t g_cacheLoadCount;
extern std::chrono::steady_clock::time_point g_cacheLoadStart;
extern bool g_cacheLoadReported;

std::uint64_t find_pipeline_impl(ShaderType type, std::span<const std::uint8_t> config, PipelineBuilder&& builder,
                                 PipelinePriority priority, std::optional<std::uint32_t> frame, bool* newEntry);
std::optional<PendingPipeline> take_pending_pipeline(std::uint64_t handle);
bool pipeline_ready(std::uint64_t handle);
int ubershader_mode();
void note_ubershader_draw();
void note_draw_left_out(std::uint32_t count);
std::int8_t uber_variant_of(ShaderType type, std::span<const std::uint8_t> config);
// After a build finished outside a request: counters, prune check, waiters.
void finish_build_bookkeeping();
// Empties the registry at stop.
void reset_registry();

// Compile threads and the inline runner.
void start_compile_threads();
void stop_compile_threads();
void reset_uber_state();
void pipeline_worker();
void note_gxcore_shader(const gxcore::PipelineConfig& config, bool count);
void queue_ubershader_state(const gxcore::PipelineConfig& config);
std::size_t compile_thread_count();
// How many compile threads a start makes: a quarter of the hardware threads, at most 4, unless the variable
// ORLITH_PIPELINE_THREADS (its value given here) asks for up to 16; 1 without the device lock.
std::uint32_t compile_threads_for(bool deviceLock, std::uint32_t hardwareThreads, const char* variable);

// The pipeline cache hand-off and its prune flag.
struct PipelineCacheWrite {
  ShaderType type = ShaderType::Clear;
  std::uint64_t hash = 0;
  std::uint32_t version = 0;
  std::vector<std::uint8_t> config;
  std::uint32_t first_frame = 0;
};
void enqueue_pipeline_cache_write(PipelineCacheWrite&& write);
extern std::atomic<bool> g_cachePrunePending;

}  // namespace orlith::gfx

namespace orlith::gfx::gxcore {
std::uint64_t resident_pipeline_ref(const PipelineConfig& config);
}
