// What the frame core asks of the pipeline registry: handles for configurations, compiled pipelines, and
// the per-packet bookkeeping. The pipeline cache defines these.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>
#include <utility>

#include "renderer/orlith/frame/command.hpp"

namespace orlith::gfx {

using PipelineBuilder = std::function<wgpu::RenderPipeline()>;

enum class PipelinePriority : std::uint8_t {
  Background = 0,
  Normal = 1,
  Urgent = 2,
};

// The handle of a configuration (XXH3-64 of its bytes seeded with the kind). A new configuration keeps the
// builder and has the pipeline created on a compile thread or at once.
std::uint64_t find_pipeline(ShaderType type, std::span<const std::uint8_t> configBytes, PipelineBuilder&& builder);
template <typename Config>
std::uint64_t find_pipeline(ShaderType type, const Config& config, PipelineBuilder&& builder) {
  // Configurations carry explicit zero padding, so their bytes are their identity.
  return find_pipeline(type, std::span{reinterpret_cast<const std::uint8_t*>(&config), sizeof(Config)},
                       std::move(builder));
}
// True with the pipeline when it is ready (an empty pipeline when its build failed).
bool get_pipeline(std::uint64_t handle, wgpu::RenderPipeline& out);
std::uint32_t pipeline_cache_generation();
void begin_pipeline_frame();
void end_pipeline_frame();
void initialize_pipeline_cache();
void shutdown_pipeline_cache();

extern std::atomic<std::uint32_t> queuedPipelines;
extern std::atomic<std::uint32_t> createdPipelines;

}  // namespace orlith::gfx
