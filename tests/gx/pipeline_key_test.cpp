/*
 * Checks the path from GX state to pipeline key, from key to shader info, and from both to the
 * packed uniform block. Tests either set the global state and build a key from it, or edit a
 * default shader configuration directly. The shader info decides which inputs the block carries
 * and how much room is reserved, so packing needs the info built from the same configuration. The
 * fixture resets the global state before each test.
 */
#include <cstring>
#include <random>

#include "gx_fixture.hpp"
#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/gx/pipeline_config.hpp"
#include "renderer/orlith/gx/shader_info.hpp"
#include "renderer/orlith/gx/uniform_block.hpp"

namespace sablon::test {
namespace {

using orlith::gx::g_gxState;
using orlith::gx::PipelineConfig;
namespace gx = orlith::gx;

// Reads the global state at the moment of the call, so a test has to finish its state changes
// first. Starting from the default key gives every field a value before the state is applied.
PipelineConfig key_for(u32 primitive, u32 format = 0) {
  PipelineConfig config = gx::default_pipeline_config();
  gx::populate_pipeline_config(config, primitive, format, 1);
  return config;
}

// Compares raw bytes, padding included, so equal keys need every byte to be determined and not
// just equal fields.
bool same_bytes(const PipelineConfig& a, const PipelineConfig& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

using PipelineKeyTest = GxTest;

TEST_F(PipelineKeyTest, DrawWithoutAttributesKeepsEveryAttributeAbsent) {
  const PipelineConfig config = key_for(GX_TRIANGLES);
  EXPECT_EQ(config.version, 19u);
  EXPECT_EQ(config.shaderConfig.vertexStride, 0u);
  const u8 absent[8] = {0, 0xFF, 0xFF, 0, 0, 0, 1, 0};
  for (const auto& attr : config.shaderConfig.attrs) EXPECT_EQ(std::memcmp(&attr, absent, 8), 0);
}

TEST_F(PipelineKeyTest, AttributeOffsetsFollowTheVertexLayout) {
  GxStream s;
  // Position direct f32 XYZ, normal as 16-bit three-index NBT, colour 0 8-bit index.
  s.vertex_descriptor(1u << 9 | 3u << 11 | 2u << 13, 0)
      .vertex_format(0, 1u | 4u << 1 | 1u << 9 | 3u << 10 | 1u << 31 | 1u << 13 | 5u << 14)
      .array_stride(2, 4);
  fifo_process(s);
  const PipelineConfig config = key_for(GX_TRIANGLES);
  const auto& attrs = config.shaderConfig.attrs;
  EXPECT_EQ(attrs[GX_VA_POS].offset, 0u);
  EXPECT_EQ(attrs[GX_VA_POS].count, 3u);
  EXPECT_EQ(attrs[GX_VA_NRM].offset, 12u);
  EXPECT_EQ(attrs[GX_VA_NRM].nbt3, 1u);
  EXPECT_EQ(attrs[GX_VA_CLR0].offset, 18u);
  EXPECT_EQ(attrs[GX_VA_CLR0].arrayStride, 4u);
  EXPECT_EQ(attrs[GX_VA_CLR0].arrayLittleEndian, 1u);  // no array base was set: the default flag
  // Each offset is the sum of what precedes it: the position takes 3 * 4 = 12 bytes, the normal
  // three 16-bit indices, 6 bytes, and the colour one index byte, so 12 + 6 + 1 = 19.
  EXPECT_EQ(config.shaderConfig.vertexStride, 19u);
}

TEST_F(PipelineKeyTest, DrawsDifferingOnlyInUnreadStateShareAKey) {
  g_gxState.alphaCompare = {4, 10, 1, 7, 20};
  const PipelineConfig first = key_for(GX_TRIANGLES);
  // Only the two reference values change here, while the comparisons and the operation stay, so
  // the key has to stay as well. A reference that reached the key would cost a new pipeline for
  // each value.
  g_gxState.alphaCompare.ref0 = 99;
  g_gxState.alphaCompare.ref1 = 3;
  g_gxState.colorChannelConfigs[0].ambSrc = 1;  // the channel is unlit
  EXPECT_TRUE(same_bytes(first, key_for(GX_TRIANGLES)));
  // Both comparisons are code 7, always, so the test passes with operation 3 as with operation 0.
  // Storing 0 lets such equivalent settings share one key.
  g_gxState.alphaCompare = {7, 0, 3, 7, 0};
  EXPECT_EQ(key_for(GX_TRIANGLES).shaderConfig.alphaCompare.op, 0u);
}

TEST_F(PipelineKeyTest, LinesAndPointsAreNeverCulledAndTakeTheBackFaceBias) {
  g_gxState.cullMode = gx::kCullFront;
  g_gxState.depthBias = 1;
  g_gxState.depthBiasFrontCull = 2;
  // Although the state culls front faces, points get cull mode 0 and the bias of 1. The triangles
  // below keep the culling and therefore take the front-cull bias of 2.
  const PipelineConfig points = key_for(GX_POINTS);
  EXPECT_EQ(points.cullMode, 0u);
  EXPECT_EQ(points.depthBias, 1.0f);
  EXPECT_EQ(points.shaderConfig.primitiveMode, 3u);
  const PipelineConfig triangles = key_for(GX_TRIANGLES);
  EXPECT_EQ(triangles.cullMode, gx::kCullFront);
  EXPECT_EQ(triangles.depthBias, 2.0f);
}

TEST_F(PipelineKeyTest, CountsBeyondTheRecordsAreClamped) {
  // Both counts exceed what the key has room for, eight generators and four indirect stages.
  // Unclamped, they would lead later loops past the end of those arrays.
  g_gxState.numTexGens = 200;
  g_gxState.numIndStages = 7;
  const PipelineConfig config = key_for(GX_TRIANGLES);
  EXPECT_EQ(config.shaderConfig.texGenCount, 8u);
  EXPECT_EQ(config.shaderConfig.indStageCount, 4u);
}

// A key with a single stage whose D inputs are given. Most callers pass 8 and 7, texture colour
// and zero alpha, so that the stage really reads its texture.
gx::ShaderConfig one_stage(u32 color_d, u32 alpha_d) {
  gx::ShaderConfig config = gx::default_pipeline_config().shaderConfig;
  config.tevStageCount = 1;
  config.tevStages[0].colorD = color_d;
  config.tevStages[0].alphaD = alpha_d;
  return config;
}

TEST_F(PipelineKeyTest, ShaderInfoOfAnEmptyKey) {
  const auto info = gx::build_shader_info(gx::default_pipeline_config().shaderConfig, 256);
  EXPECT_EQ(info.sampledTexCoords | info.sampledTextures | info.sampledColorChannels, 0u);
  EXPECT_EQ(info.uniformSize, 1792u);  // 1600 + 128, rounded up to 256
}

TEST_F(PipelineKeyTest, TevRegisterHalvesAreTrackedApart) {
  // Stage 0 writes REG0's colour; stage 1 reads REG0's alpha, which nothing wrote: REG0 is loaded.
  gx::ShaderConfig config = gx::default_pipeline_config().shaderConfig;
  config.tevStageCount = 2;
  config.tevStages[0].colorOp.outReg = 1;
  config.tevStages[0].alphaOp.outReg = 0;
  config.tevStages[1].alphaD = 1;  // REG0 alpha
  auto info = gx::build_shader_info(config, 16);
  // Bit 1 of the mask stands for REG0, the register numbered 1 in the outputs above.
  EXPECT_NE(info.loadsTevReg & 2, 0u);
  // Read as colour instead, REG0 needs no initial value.
  config.tevStages[1].alphaD = 7;
  config.tevStages[1].colorD = 2;
  // The info is a result computed from the configuration, so it has to be built again after the
  // edit.
  info = gx::build_shader_info(config, 16);
  // Stage 0 writes the colour half before stage 1 reads it, so no starting value has to be loaded.
  EXPECT_EQ(info.loadsTevReg & 2, 0u);
  EXPECT_NE(info.writesTevReg & 2, 0u);
}

TEST_F(PipelineKeyTest, BumpTexgenPullsInItsSourceAndLighting) {
  gx::ShaderConfig config = one_stage(8, 7);
  config.tevStages[0].texMapId = 0;
  config.tevStages[0].texCoordId = 0;
  config.texGens[0].type = gx::kTexGenBump0 + 1;
  config.texGens[0].embossSrc = 3;
  const auto info = gx::build_shader_info(config, 16);
  // Coordinate 0 is the one the stage uses, bit 0; coordinate 3 is never named by a stage and
  // enters only as the emboss source, bit 3.
  EXPECT_EQ(info.sampledTexCoords, 0b1001u);
  EXPECT_TRUE(info.lighting_enabled());
}

TEST_F(PipelineKeyTest, PostMatricesAboveTheLastAreIdentity) {
  gx::ShaderConfig config = one_stage(8, 7);
  config.tevStages[0].texMapId = 0;
  config.tevStages[0].texCoordId = 0;
  for (u32 post : {124u, 126u, 127u}) {
    config.texGens[0].postMtx = post;
    EXPECT_EQ(gx::build_shader_info(config, 16).usesPTTexMtx, 0u) << post;
  }
  // Post matrices start at 64 and take three rows each: 64 + 57 = 121 is number 19, the last one.
  // The values tried above lie beyond it and therefore mark no matrix as used.
  config.texGens[0].postMtx = 64 + 3 * 19;
  EXPECT_EQ(gx::build_shader_info(config, 16).usesPTTexMtx, 1u << 19);
}

TEST_F(PipelineKeyTest, PackedBlockFitsTheReservedSizeForRandomKeys) {
  // The fixed seed gives the same keys on every run, so the trial number in a failure is enough to
  // find the key again.
  std::mt19937 rng(5);
  std::vector<u8> block;
  for (int trial = 0; trial < 2000; ++trial) {
    gx::ShaderConfig config = gx::default_pipeline_config().shaderConfig;
    config.primitiveMode = static_cast<u8>(rng() % 4);
    config.fogType = static_cast<u8>(rng() % 3);
    // The modulus is one more than the largest count, so both 0 and the full 16 stages occur.
    config.tevStageCount = rng() % 17;
    config.indStageCount = rng() % 5;
    for (auto& stage : config.tevStages) {
      stage.colorA = rng() % 16, stage.colorB = rng() % 16, stage.colorC = rng() % 16, stage.colorD = rng() % 16;
      stage.alphaA = rng() % 8, stage.alphaB = rng() % 8, stage.alphaC = rng() % 8, stage.alphaD = rng() % 8;
      stage.colorOp.outReg = rng() % 4;
      stage.alphaOp.outReg = rng() % 4;
      stage.kcSel = rng() % 32, stage.kaSel = rng() % 32;
      // About one stage in three gets 0xFF, no texture map, so that keys with and without sampling
      // are both covered.
      stage.texMapId = rng() % 3 ? rng() % 8 : 0xFF;
      stage.texCoordId = rng() % 8;
      stage.channelId = rng() % 10;
      stage.indTexStage = rng() % 4;
      stage.indTexMtxId = rng() % 12;
      stage.indTexWrapS = rng() % 7;
      stage.indTexAddPrev = static_cast<u8>(rng() % 2);
    }
    for (auto& channel : config.colorChannels) {
      channel.lightingEnabled = static_cast<u8>(rng() % 2);
      channel.ambSrc = rng() % 2;
      channel.matSrc = rng() % 2;
    }
    for (auto& gen : config.texGens) {
      gen.type = rng() % 11;
      gen.src = rng() % 22;
      gen.postMtx = 64 + rng() % 64;
      gen.embossSrc = static_cast<u8>(rng() % 8);
    }
    for (auto& ind : config.indStages) ind.texCoord = rng() % 8, ind.texMap = rng() % 8;
    const auto info = gx::build_shader_info(config, 256);
    gx::pack_uniform(config, info, gx::UniformInputs{}, block);
    // At least 16 bytes of the reservation have to remain beyond the packed data. The vector is
    // shared by all trials, and its size is meaningful only because packing starts it over each
    // time.
    ASSERT_LE(block.size() + 16, info.uniformSize) << trial;
    ASSERT_EQ(info.uniformSize % 256, 0u);
  }
}

TEST_F(PipelineKeyTest, TextureSizeAndBiasCloseTheBlock) {
  // Map 2 from registers: no width override, image width field 639; LOD bias field -32 (-1.0).
  auto& obj = g_gxState.texObjs[2];
  obj.width = 0;
  obj.height = 0;
  obj.image0 = 639 | 99u << 10;
  obj.mode0 = 0xE0u << 9;
  g_gxState.renderViewport.width = 1280;
  g_gxState.renderViewport.height = 960;
  gx::ShaderConfig config = one_stage(8, 7);
  config.tevStages[0].texMapId = 2;
  config.tevStages[0].texCoordId = 0;
  const auto info = gx::build_shader_info(config, 16);
  // Map 2 has to be the only one sampled, because the helper below reads the last 16 bytes of the
  // block as that map's size and bias.
  ASSERT_EQ(info.sampledTextures, 1u << 2);
  const auto last_vec4 = [&](const gx::UniformInputs& inputs) {
    std::vector<u8> block;
    gx::pack_uniform(config, info, inputs, block);
    std::array<f32, 4> v{};
    std::memcpy(v.data(), block.data() + block.size() - 16, 16);
    return v;
  };
  EXPECT_EQ(last_vec4({}), (std::array<f32, 4>{640, 100, -1, 0}));
  // Hand-made levels in a 320-texel texture drawn at twice the logical size: log2(2 / 0.5) more.
  gx::UniformInputs scaled;
  // With the logical width of 640 the bound texture has half the texels, 320 / 640 = 0.5.
  scaled.boundTextureWidth[2] = 320;
  scaled.arbitraryMips[2] = true;
  // The register's -1 plus log2(2 / 0.5) = 2 gives 1.
  EXPECT_EQ(last_vec4(scaled)[2], 1.0f);
  // This switch is global, so it is set back below. The check between uses EXPECT, which carries
  // on after a failure and so still reaches the restoring line.
  gx::enableLodBias = false;
  EXPECT_EQ(last_vec4(scaled)[2], -1.0f);
  gx::enableLodBias = true;
}

TEST_F(PipelineKeyTest, LineBlockCarriesWidthAspectAndOffsets) {
  g_gxState.lineWidth = 12;
  g_gxState.lineHalfAspect = true;
  g_gxState.lineTexOffset = 7;  // past the table: one whole texel
  g_gxState.texCoordScales[2].lineOffset = 1;
  gx::ShaderConfig config = gx::default_pipeline_config().shaderConfig;
  config.primitiveMode = 1;
  const auto info = gx::build_shader_info(config, 16);
  std::vector<u8> block;
  gx::pack_uniform(config, info, gx::UniformInputs{}, block);
  // The line data starts at byte 80, after the parts summed here: three floats, then the mask at
  // byte 92. A change to the block's leading layout has to be repeated in this sum.
  constexpr std::size_t kLineBlock = 4 + 4 + 8 + 8 + 8 + 48;
  f32 line[3];
  u32 mask;
  std::memcpy(line, block.data() + kLineBlock, 12);
  std::memcpy(&mask, block.data() + kLineBlock + 12, 4);
  // The width is in sixths of a pixel, so 12 becomes 2.0.
  EXPECT_EQ(line[0], 2.0f);
  EXPECT_EQ(line[1], 0.5f);
  EXPECT_EQ(line[2], 1.0f);
  // Bit 2, because only texture coordinate 2 has its line offset switched on.
  EXPECT_EQ(mask, 0b100u);
  EXPECT_FALSE(g_gxState.stateDirty);
}

}  // namespace
}  // namespace sablon::test
