/*
 * Pins the values that freshly made plans, passes, packets and clear configurations start with, so
 * that a changed default shows up here. Two of the records are compared as raw bytes, which also
 * fixes their member order and layout.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "renderer/orlith/effects/clear.hpp"
#include "renderer/orlith/frame/caches.hpp"
#include "renderer/orlith/frame/command.hpp"
#include "renderer/orlith/frame/frame_core.hpp"
#include "renderer/orlith/frame/frame_interp.hpp"
#include "renderer/orlith/frame/frame_packet.hpp"
#include "renderer/orlith/frame/pipeline_registry.hpp"
#include "renderer/orlith/frame/recording.hpp"
#include "renderer/orlith/frame/render_worker.hpp"
#include "renderer/orlith/frame/staging.hpp"
#include "renderer/orlith/gpu/gpu_state.hpp"
#include "renderer/orlith/gx/retail_hooks.hpp"
#include "renderer/orlith/native/draw_plan.hpp"
#include "renderer/orlith/native/efb_copy_command.hpp"

namespace {

// The flag passed to make_default_plan decides the colour channel count: true gives 1, false gives
// 0.
TEST(NativeRecords, DefaultPlanAlwaysPassesAlphaAndSamplesWithRepeatAndLinear) {
  const gxnative::gxcore::DrawPlan plan = gxnative::gxcore::make_default_plan(true);
  EXPECT_EQ(plan.pipeline_key.shader.alpha_comp0, 7);
  EXPECT_EQ(plan.pipeline_key.shader.alpha_comp1, 7);
  EXPECT_EQ(plan.pipeline_key.shader.has_color0, 1);
  EXPECT_EQ(plan.pipeline_key.shader.num_color_chans, 1);
  const std::uint8_t expected[8] = {1, 1, 1, 1, 1, 0, 0xFF, 0};
  // Compares the first eight bytes of each sampler, so reordering its members fails here even if
  // their values stay the same.
  for (const auto& sampler : plan.samplers) EXPECT_EQ(std::memcmp(&sampler, expected, 8), 0);
  EXPECT_EQ(gxnative::gxcore::make_default_plan(false).pipeline_key.shader.num_color_chans, 0);
}

TEST(FrameRecords, ANewPassStoresAndClearsAndIsSizedZeroByOne) {
  const orlith::gfx::RenderPass pass;
  EXPECT_EQ(pass.size.width, 0u);
  EXPECT_EQ(pass.size.height, 1u);
  EXPECT_EQ(pass.sampleCount, 1u);
  EXPECT_EQ(pass.resolveFormat, 6u);
  EXPECT_EQ(pass.colorStoreOp, 1u);
  EXPECT_EQ(pass.depthStoreOp, 1u);
  EXPECT_TRUE(pass.clearColorFlag && pass.clearDepthFlag && pass.depthOps);
  EXPECT_FALSE(pass.sealed || pass.observable || pass.offscreen);
  // A packet that nothing has filled yet already reports its vertex storage as owned.
  const orlith::gfx::FramePacket packet;
  EXPECT_EQ(packet.interpSteps, 1u);
  EXPECT_TRUE(packet.verts.owned());
}

// Copying the object representation takes in padding too. A gap without a set value could differ
// between two equal configurations, which would break hashing or comparing them as bytes.
TEST(FrameRecords, ClearConfigurationBytesAreFullyDefined) {
  orlith::gfx::clear::PipelineConfig config;
  std::uint8_t bytes[sizeof config];
  std::memcpy(bytes, &config, sizeof config);
  const std::uint8_t expected[12] = {2, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 0};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
}

}  // namespace
