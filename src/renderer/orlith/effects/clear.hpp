// Clears of selected EFB channels drawn as one full-target triangle: the pipeline key, one recorded clear,
// the pipeline builder and the encoding of a clear into a pass.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <cstdint>

namespace orlith::gfx::clear {

inline constexpr std::uint32_t kConfigVersion = 2;

// Hashed bytewise and stored as its 12 raw bytes, so every byte is defined.
struct PipelineConfig {
  std::uint32_t configVersion = kConfigVersion;
  std::uint32_t sampleCount = 1;
  bool colorWrite = true;
  bool alphaWrite = true;
  bool depthWrite = true;
  std::uint8_t padding = 0;
};
static_assert(sizeof(PipelineConfig) == 12);

struct DrawData {
  std::uint64_t pipelineHandle = 0;
  wgpu::Color clearColor{0, 0, 0, 0};  // becomes the blend constant
  float clearDepth = 0;                // both ends of the viewport depth range
};

wgpu::RenderPipeline create_pipeline(const PipelineConfig& config);

// Changes viewport, scissor, blend constant and pipeline; callers reset their cached pass state after it.
void render(const DrawData& data, const wgpu::RenderPassEncoder& pass, const wgpu::Extent3D& targetSize);

}  // namespace orlith::gfx::clear
