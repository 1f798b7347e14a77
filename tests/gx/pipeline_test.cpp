/*
 * Creates render pipelines on the fixture's GPU device from keys that are random, out of range or
 * stale, and checks which ones are turned away. random_pipeline joins a shader key from RandomKey
 * to random fixed-function fields, and refused asks the source builder whether it rejects the
 * shader half. Device errors are collected through gpu.take_errors, so a refusal can be told from
 * a failed creation. The recording layer answers a bad key with an exception, while the create
 * functions return an empty pipeline.
 */
#include "renderer/orlith/gx/pipeline.hpp"

#include <cstring>

#include "gpu_fixture.hpp"
#include "random_shader_key.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/gx/shader/shader_module.hpp"

namespace sablon::test {
namespace {

namespace gx = orlith::gx;

using PipelineTest = GxGpuTest;

// Fixed-function halves of the key within the widths the decoder stores.
gx::PipelineConfig random_pipeline(RandomKey& shaders, std::mt19937& rng) {
  const auto pick = [&](u32 lo, u32 hi) { return std::uniform_int_distribution<u32>{lo, hi}(rng); };
  gx::PipelineConfig config = gx::default_pipeline_config();
  config.sampleCount = pick(0, 1) != 0 ? 4 : 1;
  config.shaderConfig = shaders.next();
  config.depthFunc = pick(0, 7);
  config.cullMode = pick(0, 3);
  config.blendMode = pick(0, 3);
  config.blendSrcFactor = pick(0, 7);
  config.blendDstFactor = pick(0, 7);
  config.logicOp = pick(0, 15);
  // About half the keys take all ones, a value outside the 0 to 255 of a real alpha.
  config.dstAlpha = pick(0, 1) != 0 ? 0xFFFFFFFF : pick(0, 255);
  // Runs from -10 to 10 in steps of 0.01, and the slope from -5 to 5 in steps of 0.1.
  config.depthBias = static_cast<f32>(pick(0, 2000)) / 100.0f - 10.0f;
  config.depthBiasSlope = static_cast<f32>(pick(0, 100)) / 10.0f - 5.0f;
  config.depthCompare = static_cast<u8>(pick(0, 1));
  config.depthUpdate = static_cast<u8>(pick(0, 1));
  config.alphaUpdate = static_cast<u8>(pick(0, 1));
  config.colorUpdate = static_cast<u8>(pick(0, 1));
  return config;
}

bool refused(const gx::ShaderConfig& config) {
  try {
    gx::build_shader_source(config);
    return false;
  } catch (const gx::ShaderKeyError&) {
    return true;
  }
}

TEST_F(PipelineTest, EveryRandomKeyMakesAValidPipeline) {
  RandomKey shaders{7};
  std::mt19937 rng{11};
  u32 built = 0;
  for (u32 i = 0; i < 120; ++i) {
    const gx::PipelineConfig config = random_pipeline(shaders, rng);
    // random_pipeline has already advanced both generators, so skipping here leaves the later keys
    // unchanged.
    if (refused(config.shaderConfig)) continue;
    const wgpu::RenderPipeline pipeline = gx::create_pipeline(config);
    const std::vector<std::string> errors = gpu.take_errors();
    ASSERT_TRUE(errors.empty()) << "key " << i << ": " << errors.front();
    EXPECT_TRUE(static_cast<bool>(pipeline));
    ++built;
  }
  // Without this floor the test would pass even if the builder refused every key.
  EXPECT_GT(built, 60u);
}

TEST_F(PipelineTest, RefusedProgramGivesNoPipelineAndNoDeviceError) {
  gx::PipelineConfig config = gx::default_pipeline_config();
  config.sampleCount = 1;
  config.shaderConfig.fogType = 1;  // reserved; the vertex also lacks a position
  EXPECT_FALSE(static_cast<bool>(gx::create_pipeline(config)));
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(PipelineTest, StoredKeysOutsideTheBuildersRangeAreNotCompiled) {
  RandomKey shaders{3};
  std::mt19937 rng{5};
  gx::PipelineConfig config;
  // Draws until the builder accepts the shader half, so the refusals below can only stem from the
  // one field changed there.
  do {
    config = random_pipeline(shaders, rng);
  } while (refused(config.shaderConfig));
  config.version = gx::kPipelineConfigVersion;
  EXPECT_TRUE(static_cast<bool>(gx::create_stored_pipeline(&config)));
  gx::PipelineConfig damaged = config;
  damaged.shaderConfig.tevStageCount = 17;
  EXPECT_FALSE(static_cast<bool>(gx::create_stored_pipeline(&damaged)));
  // The cache loader asks first and skips such a row altogether.
  EXPECT_TRUE(gx::stored_pipeline_config_usable(&config));
  EXPECT_FALSE(gx::stored_pipeline_config_usable(&damaged));
  // Starts again from the accepted key, leaving the version as the only difference.
  damaged = config;
  damaged.version = gx::kPipelineConfigVersion - 1;
  EXPECT_FALSE(static_cast<bool>(gx::create_stored_pipeline(&damaged)));
  EXPECT_TRUE(gpu.take_errors().empty());
}

TEST_F(PipelineTest, RecordingAKeyWithAReservedValueFailsTheSession) {
  gx::PipelineConfig config = gx::default_pipeline_config();
  config.sampleCount = 1;
  config.shaderConfig.attrs[GX_VA_POS] = {.type = GX_DIRECT, .count = 3, .compType = GX_F32};
  config.shaderConfig.vertexStride = 12;
  EXPECT_NE(orlith::gfx::pipeline_ref(config), 0u);
  // The same key was accepted just above, so the throw is down to this field alone.
  config.shaderConfig.fogType = 9;
  EXPECT_THROW(orlith::gfx::pipeline_ref(config), std::runtime_error);
  // Refused every time, not only the first.
  EXPECT_THROW(orlith::gfx::pipeline_ref(config), std::runtime_error);
}

}  // namespace
}  // namespace sablon::test
