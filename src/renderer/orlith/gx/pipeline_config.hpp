// The pipeline key of a GX draw: the shader key (attribute layout, TEV, channels, texgens, alpha test,
// indirect stages) and the fixed-function state a render pipeline bakes in. Both records are hashed and
// stored as raw bytes, so every byte, pad bytes included, is fixed here and always written.
#pragma once

#include <array>
#include <cstddef>

#include "base/types.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/records.hpp"

namespace orlith::gx {

inline constexpr u32 kPipelineConfigVersion = 19;
inline constexpr u32 kMaxTexGens = 8;
inline constexpr u32 kMaxIndStages = 4;

struct AttrConfig {
  u8 type = 0;
  u8 count = 0xFF;
  u8 compType = 0xFF;
  u8 offset = 0;
  u8 arrayStride = 0;
  u8 frac = 0;
  u8 arrayLittleEndian = 1;
  u8 nbt3 = 0;
};
static_assert(sizeof(AttrConfig) == 8);

enum class PrimitiveMode : u8 { Triangles = 0, Lines = 1, LineStrip = 2, Points = 3 };

struct ShaderConfig {
  u8 fogType = 0;
  u8 vertexStride = 0;
  u8 primitiveMode = 0;
  u8 texGenCount = 0;
  std::array<AttrConfig, kAttrCount> attrs{};
  std::array<std::array<u32, 4>, 4> tevSwapTable{{{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}}};
  std::array<TevStage, 16> tevStages{};
  u32 tevStageCount = 0;
  std::array<ColorChannelConfig, 4> colorChannels{};
  std::array<TexGenConfig, 8> texGens{};
  AlphaCompareConfig alphaCompare{};
  std::array<IndStageConfig, 4> indStages{};
  u32 indStageCount = 0;
};
static_assert(sizeof(ShaderConfig) == 2720);
static_assert(offsetof(ShaderConfig, attrs) == 4 && offsetof(ShaderConfig, tevSwapTable) == 212);
static_assert(offsetof(ShaderConfig, tevStages) == 276 && offsetof(ShaderConfig, tevStageCount) == 2388);
static_assert(offsetof(ShaderConfig, colorChannels) == 2392 && offsetof(ShaderConfig, texGens) == 2472);
static_assert(offsetof(ShaderConfig, alphaCompare) == 2632 && offsetof(ShaderConfig, indStages) == 2652);

struct PipelineConfig {
  u32 version = 0;
  u32 sampleCount = 0;
  ShaderConfig shaderConfig;
  u32 depthFunc = 0;
  u32 cullMode = 0;
  u32 blendMode = 0;
  u32 blendSrcFactor = 0;
  u32 blendDstFactor = 0;
  u32 logicOp = 0;
  u32 dstAlpha = 0;
  f32 depthBias = 0;
  f32 depthBiasSlope = 0;
  f32 depthBiasClamp = 0;
  u8 depthCompare = 0;
  u8 depthUpdate = 0;
  u8 alphaUpdate = 0;
  u8 colorUpdate = 0;
};
static_assert(sizeof(PipelineConfig) == 2772);
static_assert(offsetof(PipelineConfig, depthFunc) == 2728 && offsetof(PipelineConfig, depthCompare) == 2768);

// The defaults every key starts from, with every byte, padding included, defined.
PipelineConfig default_pipeline_config();

// Fills a key holding the defaults from the GX state for one draw; `sample_count` is the render target's.
void populate_pipeline_config(PipelineConfig& config, u32 primitive, u32 format, u32 sample_count);

}  // namespace orlith::gx
