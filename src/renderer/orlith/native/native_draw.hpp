// What the frame core carries and calls of the native draw path: its pipeline configuration, one recorded
// native draw, the batch and in-between records, and the few functions the native path defines for the
// frame core to call.
#pragma once

#include <webgpu/webgpu_cpp.h>

#include <array>
#include <cstdint>

#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/native/shader_key.hpp"

namespace orlith::gfx::gxcore {

inline constexpr std::uint32_t kPipelineConfigVersion = 13;

enum PipelineVariant : std::uint32_t {
  kVariantGenerated = 0,
  kVariantDepthPrepass = 1,
  kVariantUber = 2,
};

// Hashed whole and stored whole as a blob: the builder zero-fills it first.
struct PipelineConfig {
  std::uint32_t version = kPipelineConfigVersion;
  gxnative::gxcore::PipelineKey pipeline_key{};
  std::array<std::uint8_t, 2> reserved{};
  std::uint32_t sample_count = 1;
  std::uint32_t variant = kVariantGenerated;
};
static_assert(sizeof(PipelineConfig) == 872);

struct ResidentGeometry;

struct DrawData {
  std::uint64_t pipeline = 0;
  std::uint64_t depthPipeline = 0;  // 0: no depth pre-pass
  Range vertexRange;
  Range indexRange;
  Range vertexUniform;
  Range interpUniform;   // blended constants of step 0, traced draws only
  Range interpVertices;  // blended vertices of step 0, traced draws only
  std::int32_t interpJob = -1;
  Range pixelUniform;
  std::uint32_t indexCount = 0;
  std::uint64_t textureBindGroup = 0;
  std::uint8_t hasPixelUniform = 0;
  std::uint8_t stepVertices = 0;  // vertices differ per in-between step; never merged
  std::uint64_t uberPipeline = 0;
  Range uberUniform;
  std::uint64_t uberBindGroup = 0;
  std::int32_t firstBatchDraw = -1;
  std::uint32_t batchDrawCount = 1;
  const ResidentGeometry* residentGeometry = nullptr;
};

// Encodes one native draw or batch on the render worker; may throw std::runtime_error for a resident draw.
void render(const DrawData& data, const wgpu::RenderPassEncoder& pass);
// Forgets what the native path has bound in the current pass.
void reset_pass_state();
// Returns once the interpolation helper has finished every queued job.
void wait_interp_jobs();
void shutdown();
wgpu::RenderPipeline create_pipeline(const PipelineConfig& config);

}  // namespace orlith::gfx::gxcore

namespace orlith::gfx {

inline constexpr std::size_t kMaxInterpSteps = 7;

// One member of a batch: its index count and its base vertex within the batch.
struct BatchDraw {
  std::uint32_t indexCount = 0;
  std::uint32_t baseVertex = 0;
};

// What the interpolation helper produced for one draw: per step, blended vertex constants, vertices and
// pixel constants.
struct InterpRanges {
  std::array<Range, kMaxInterpSteps> vertexUniform{};
  std::array<Range, kMaxInterpSteps> vertices{};
  std::array<Range, kMaxInterpSteps> pixelUniform{};
};

}  // namespace orlith::gfx
