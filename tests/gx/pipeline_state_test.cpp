/*
 * Checks how a pipeline key and a texture object's register words translate into WebGPU depth,
 * blend and sampler state, and which keys the range check accepts. The functions under test take
 * all their input as arguments, so no GX fixture or device is needed. Each test edits a default
 * key or builds register words, then compares single fields of the result.
 */
#include "renderer/orlith/gx/pipeline_state.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace {

namespace gx = orlith::gx;

// Takes a plain function pointer, so only lambdas without captures can be passed.
gx::PipelineConfig config_with(void (*edit)(gx::PipelineConfig&)) {
  gx::PipelineConfig config = gx::default_pipeline_config();
  edit(config);
  return config;
}

TEST(PipelineState, DepthIsReversed) {
  auto config = config_with([](gx::PipelineConfig& c) {
    c.depthCompare = 0;
    c.depthUpdate = 1;
  });
  // With the depth comparison off nothing is written, even though the update flag is set.
  EXPECT_FALSE(gx::depth_state(config, true).writes);
  config.depthCompare = 1;
  config.depthFunc = 1;
  // Function code 1 is less; with near and far exchanged it has to become greater.
  EXPECT_EQ(gx::depth_state(config, true).compare, wgpu::CompareFunction::Greater);
  constexpr s32 kMin = std::numeric_limits<s32>::min(), kMax = std::numeric_limits<s32>::max();
  // Reversed depth flips the sign of the bias, and fractions round away from zero, so that a small
  // bias such as 0.2 becomes -1 and does not vanish. Huge values stop at the integer limits and
  // NaN gives 0, because converting such floats to an integer directly is undefined in C++.
  for (auto [bias, expected] : {std::pair{0.2f, -1},
                                {-0.2f, 1},
                                {0.0f, 0},
                                {2.0f, -2},
                                {1e30f, kMin},
                                {-1e30f, kMax},
                                {std::numeric_limits<f32>::quiet_NaN(), 0}}) {
    config.depthBias = bias;
    EXPECT_EQ(gx::depth_state(config, true).bias, expected) << bias;
  }
  config.depthBiasClamp = 0.5f;
  EXPECT_EQ(gx::depth_state(config, false).clamp, 0.0f);
}

TEST(PipelineState, LogicOperationsAndDestinationAlpha) {
  auto config = config_with([](gx::PipelineConfig& c) { c.blendMode = 2; });
  // Logic operations are expressed through blend factors: 3 copies the source, 5 keeps the
  // destination and 0 clears. Code 6, exclusive or, has no equivalent in factors and yields the
  // same as a copy.
  for (auto [op, src, dst] : {std::tuple{3u, wgpu::BlendFactor::One, wgpu::BlendFactor::Zero},
                              {5u, wgpu::BlendFactor::Zero, wgpu::BlendFactor::One},
                              {0u, wgpu::BlendFactor::Zero, wgpu::BlendFactor::Zero},
                              {6u, wgpu::BlendFactor::One, wgpu::BlendFactor::Zero}}) {
    config.logicOp = op;
    const auto state = gx::blend_state(config);
    EXPECT_EQ(state.color.srcFactor, src) << op;
    EXPECT_EQ(state.color.dstFactor, dst) << op;
  }
  config.dstAlpha = 0x80;
  EXPECT_EQ(gx::blend_state(config).alpha.srcFactor, wgpu::BlendFactor::Constant);
  config.blendMode = 3;
  // Subtract mode means destination minus source, which WebGPU calls reverse subtract.
  EXPECT_EQ(gx::blend_state(config).color.operation, wgpu::BlendOperation::ReverseSubtract);
}

GXTexObj_ texture(u32 min_code, u32 mode1, u32 aniso) {
  GXTexObj_ obj;
  // Wrap mode 1 for S and 3 for T, a linear magnification filter at bit 4, the minification code
  // from bit 5 and the anisotropy code from bit 19.
  obj.mode0 = 1u << 4 | min_code << 5 | aniso << 19 | 1u | 3u << 2;
  obj.mode1 = mode1;
  return obj;
}

TEST(PipelineState, SamplerFiltersFollowTheHardwareCodes) {
  // The code splits in two: 4 is added for linear minification, and the remainder is 1 for nearest
  // and 2 for linear mipmaps. A remainder of 0 means no mipmaps.
  const std::tuple<u32, wgpu::FilterMode, wgpu::MipmapFilterMode> cases[] = {
      {1, wgpu::FilterMode::Nearest, wgpu::MipmapFilterMode::Nearest},
      {2, wgpu::FilterMode::Nearest, wgpu::MipmapFilterMode::Linear},
      {5, wgpu::FilterMode::Linear, wgpu::MipmapFilterMode::Nearest},
      {6, wgpu::FilterMode::Linear, wgpu::MipmapFilterMode::Linear},
  };
  for (auto [code, min, mip] : cases) {
    const auto desc = gx::sampler_descriptor(texture(code, 0x8000, 0), {}, 16);
    EXPECT_EQ(desc.minFilter, min) << code;
    EXPECT_EQ(desc.mipmapFilter, mip) << code;
  }
  // Wrap value 3 clamps; no mipmaps means a single level.
  const auto plain = gx::sampler_descriptor(texture(4, 0x8000, 0), {}, 16);
  EXPECT_EQ(plain.addressModeU, wgpu::AddressMode::Repeat);
  EXPECT_EQ(plain.addressModeV, wgpu::AddressMode::ClampToEdge);
  // The register allows a maximum LOD of 0x80 / 16 = 8, but filter code 4 has no mipmaps, so the
  // range is held at 0.
  EXPECT_EQ(plain.lodMaxClamp, 0.0f);
  // A minimum LOD above the maximum closes the range at the maximum.
  const auto inverted = gx::sampler_descriptor(texture(6, 0x20 | 0x10u << 8, 0), {}, 16);
  // The minimum is 0x20 / 16 = 2.0 and the maximum 0x10 / 16 = 1.0. WebGPU rejects a sampler whose
  // minimum exceeds its maximum, so both end at 1.0.
  EXPECT_EQ(inverted.lodMinClamp, 1.0f);
  EXPECT_EQ(inverted.lodMaxClamp, 1.0f);
  // Anisotropic mipmapped slots filter linearly, unless their levels are hand-made.
  const auto aniso = gx::sampler_descriptor(texture(1, 0x8000, 2), {}, 16);
  EXPECT_EQ(aniso.maxAnisotropy, 16);
  // Filter code 1 alone would give nearest filtering, but WebGPU requires linear filters whenever
  // anisotropy is above 1.
  EXPECT_EQ(aniso.minFilter, wgpu::FilterMode::Linear);
  EXPECT_EQ(aniso.mipmapFilter, wgpu::MipmapFilterMode::Linear);
  EXPECT_EQ(gx::sampler_descriptor(texture(1, 0x8000, 2), {false, true}, 16).maxAnisotropy, 1);
  // Anisotropy code 2 takes the full limit of 16 passed in, and code 1 half of it.
  EXPECT_EQ(gx::sampler_descriptor(texture(1, 0x8000, 1), {}, 16).maxAnisotropy, 8);
  EXPECT_EQ(gx::sampler_descriptor(texture(4, 0, 0), {true, false}, 16).lodMaxClamp, 1000.0f);
}

TEST(PipelineState, StoredKeysOutsideTheBuildersRangesAreRefused) {
  EXPECT_TRUE(gx::pipeline_config_in_range(gx::default_pipeline_config()));
  // Each entry damages a single place in an otherwise default key, so the index printed on failure
  // names the rule that let it through. Many values are the first one past the range, such as 17
  // stages where 16 are allowed.
  void (*const damaged[])(gx::PipelineConfig&) = {
      [](gx::PipelineConfig& c) { c.depthFunc = 8; },
      [](gx::PipelineConfig& c) { c.blendSrcFactor = 9; },
      [](gx::PipelineConfig& c) { c.cullMode = 4; },
      [](gx::PipelineConfig& c) { c.shaderConfig.tevStageCount = 17; },
      [](gx::PipelineConfig& c) { c.shaderConfig.texGenCount = 9; },
      [](gx::PipelineConfig& c) { c.shaderConfig.tevStages[3].colorA = 16; },
      [](gx::PipelineConfig& c) { c.shaderConfig.tevStages[0].texMapId = 8; },
      [](gx::PipelineConfig& c) { c.shaderConfig.tevStages[0].channelId = 9; },
      [](gx::PipelineConfig& c) { c.shaderConfig.tevSwapTable[1][2] = 4; },
      [](gx::PipelineConfig& c) { c.shaderConfig.texGens[0].postMtx = 128; },
      [](gx::PipelineConfig& c) { c.shaderConfig.indStages[0].texMap = 8; },
      [](gx::PipelineConfig& c) { c.shaderConfig.attrs[GX_VA_POS] = {1, 4, 4, 0, 0, 0, 0, 0}; },
      [](gx::PipelineConfig& c) { c.shaderConfig.attrs[GX_VA_CLR0] = {1, 1, 6, 0, 0, 0, 0, 0}; },
      [](gx::PipelineConfig& c) { c.shaderConfig.attrs[22] = {1, 1, 0, 0, 0, 0, 0, 0}; },
  };
  for (std::size_t i = 0; i < std::size(damaged); ++i) {
    EXPECT_FALSE(gx::pipeline_config_in_range(config_with(damaged[i]))) << i;
  }
  // The counterpart to the refusals: a position of three components and a normal of nine, the NBT
  // form, are both accepted, so the check does not simply refuse every key with attributes.
  EXPECT_TRUE(gx::pipeline_config_in_range(config_with([](gx::PipelineConfig& c) {
    c.shaderConfig.attrs[GX_VA_POS] = {1, 3, 4, 0, 0, 0, 0, 0};
    c.shaderConfig.attrs[GX_VA_NRM] = {3, 9, 3, 12, 6, 14, 0, 1};
  })));
}

}  // namespace
