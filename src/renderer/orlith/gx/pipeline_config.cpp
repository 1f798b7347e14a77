/*
 * Builds the key that selects a pipeline for a draw: default_pipeline_config gives a fully defined
 * starting record, and populate_pipeline_config overlays the current g_gxState on it. Keys are
 * compared and hashed as bytes, so state that cannot affect the draw is left at its default or
 * normalised, letting equal draws share one pipeline. The fill step does not reset what it skips,
 * so it must be given a key that still holds the defaults.
 */
#include "renderer/orlith/gx/pipeline_config.hpp"

#include <algorithm>
#include <cstring>

#include "renderer/orlith/gx/state.hpp"

namespace orlith::gx {

PipelineConfig default_pipeline_config() {
  // Zero the bytes first so that padding inside the records is zero too, then assign the defaults.
  PipelineConfig config;
  std::memset(static_cast<void*>(&config), 0, sizeof config);
  const PipelineConfig defaults{};
  // The zeroing also wiped the non-zero member defaults, such as an attribute count of 0xFF, so
  // these are put back.
  config.shaderConfig.attrs = defaults.shaderConfig.attrs;
  config.shaderConfig.tevSwapTable = defaults.shaderConfig.tevSwapTable;
  for (auto& stage : config.shaderConfig.tevStages) {
    std::memset(static_cast<void*>(&stage), 0, sizeof stage);
    stage.colorA = stage.colorB = stage.colorC = stage.colorD = 15;
    stage.alphaA = stage.alphaB = stage.alphaC = stage.alphaD = 7;
    stage.colorOp.clamp = 1;
    stage.alphaOp.clamp = 1;
    stage.texCoordId = stage.texMapId = stage.channelId = kNone;
  }
  for (auto& channel : config.shaderConfig.colorChannels) channel.attnFn = 2;
  for (auto& gen : config.shaderConfig.texGens) {
    gen.type = kTexGenMtx2x4;
    gen.src = kTexGenSrcNone;
    gen.mtx = kIdentityTexMtx;
    gen.postMtx = kIdentityPostTexMtx;
  }
  config.shaderConfig.alphaCompare.comp0 = 7;
  config.shaderConfig.alphaCompare.comp1 = 7;
  return config;
}

void populate_pipeline_config(PipelineConfig& config, u32 primitive, u32 format, u32 sample_count) {
  const GXState& s = g_gxState;
  ShaderConfig& shader = config.shaderConfig;
  // Keeps the index within the eight vertex formats; 9 selects format 1.
  format &= 7;
  shader.fogType = static_cast<u8>(s.fog.type & 0xFF);

  u32 stride = 0;
  // Walks the attributes in index order, and stride is the running byte offset. With a direct
  // position of three 4-byte components, then an 8-bit indexed NBT3 normal and a 16-bit indexed
  // colour, the offsets are 0, 12 and 15 and the stride is 17.
  for (u32 a = 0; a < kVertexAttrCount; ++a) {
    const u32 t = s.vtxDescs[a] & 3;
    if (t == GX_NONE) continue;
    const VtxAttrFmt& fmt = s.vtxFmts[format][a];
    AttrConfig& attr = shader.attrs[a];
    const bool nbt3 = a == GX_VA_NRM && fmt.cnt == GX_NRM_NBT3;
    attr.type = static_cast<u8>(t);
    attr.count = static_cast<u8>(comp_cnt_count(a, fmt.cnt));
    attr.compType = static_cast<u8>(fmt.type & 0xFF);
    attr.frac = fmt.frac;
    attr.offset = static_cast<u8>(stride);
    attr.nbt3 = nbt3 ? 1 : 0;
    // Array stride and byte order matter only to indexed attributes; for direct ones they are set
    // to 0 so that leftover array state does not split the key.
    attr.arrayStride = t >= GX_INDEX8 ? s.arrays[a].stride : 0;
    attr.arrayLittleEndian = t >= GX_INDEX8 && s.arrays[a].littleEndian ? 1 : 0;
    if (t == GX_DIRECT) {
      stride += attr.count * comp_type_size(a, fmt.type);
    } else {
      // NBT3 carries a separate index for normal, binormal and tangent, hence three times the
      // index size.
      stride += (t == GX_INDEX8 ? 1 : 2) * (nbt3 ? 3 : 1);
    }
  }
  shader.vertexStride = static_cast<u8>(stride);
  const PrimitiveMode mode = primitive == GX_LINES       ? PrimitiveMode::Lines
                             : primitive == GX_LINESTRIP ? PrimitiveMode::LineStrip
                             : primitive == GX_POINTS    ? PrimitiveMode::Points
                                                         : PrimitiveMode::Triangles;
  // Replaces the low two bits only; the upper bits of the field keep what the key held.
  shader.primitiveMode = static_cast<u8>((shader.primitiveMode & ~3u) | static_cast<u8>(mode));

  for (u32 i = 0; i < 4; ++i) {
    const TevSwapEntry& e = s.tevSwapTable[i];
    shader.tevSwapTable[i] = {e.r, e.g, e.b, e.a};
  }
  // Only active stages are copied. Those past the count keep their defaults, so stale stage state
  // does not produce a new key.
  const u32 stages = std::min<u32>(s.numTevStages, 16);
  std::copy_n(s.tevStages.begin(), stages, shader.tevStages.begin());
  shader.tevStageCount = stages;
  const u32 ind_stages = std::min<u32>(s.numIndStages, kMaxIndStages);
  std::copy_n(s.indStages.begin(), ind_stages, shader.indStages.begin());
  shader.indStageCount = ind_stages;

  for (u32 c = 0; c < 4; ++c) {
    const ColorChannelConfig& from = s.colorChannelConfigs[c];
    ColorChannelConfig& to = shader.colorChannels[c];
    if (from.lightingEnabled) {
      to = from;
    } else {
      // An unlit channel keeps just its material source, so draws that differ only in unused light
      // settings share a key.
      to = ColorChannelConfig{};
      to.matSrc = from.matSrc;
    }
  }
  shader.texGenCount = static_cast<u8>(std::min<u32>(s.numTexGens, kMaxTexGens));
  std::copy_n(s.texGens.begin(), shader.texGenCount, shader.texGens.begin());

  if (s.alphaCompare.comp0 != 7 || s.alphaCompare.comp1 != 7) {
    shader.alphaCompare.comp0 = s.alphaCompare.comp0;
    shader.alphaCompare.op = s.alphaCompare.op;
    shader.alphaCompare.comp1 = s.alphaCompare.comp1;
    // Reference values stay out of the key, so changing a threshold alone does not need another
    // pipeline.
    shader.alphaCompare.ref0 = 0;
    shader.alphaCompare.ref1 = 0;
  }

  // Lines and points are expanded to triangles, so the guest's cull mode is not applied to them.
  // The depth bias below follows this adjusted mode, not the raw state.
  config.cullMode = mode != PrimitiveMode::Triangles ? kCullNone : s.cullMode;
  const bool front = config.cullMode == kCullFront;
  config.depthBias = front ? s.depthBiasFrontCull : s.depthBias;
  config.depthBiasSlope = front ? s.depthBiasSlopeScaleFrontCull : s.depthBiasSlopeScale;
  config.depthBiasClamp = s.depthBiasClamp;
  config.sampleCount = sample_count;
  // stored_pipeline_config_usable compares this number, so stored keys of another version are not
  // compiled.
  config.version = kPipelineConfigVersion;
  config.depthFunc = s.depthFunc;
  config.blendMode = s.blendMode;
  config.blendSrcFactor = s.blendSrcFactor;
  config.blendDstFactor = s.blendDstFactor;
  config.logicOp = s.logicOp;
  config.dstAlpha = s.dstAlpha;
  config.depthCompare = s.depthCompare;
  config.depthUpdate = s.depthUpdate;
  config.alphaUpdate = s.alphaUpdate;
  config.colorUpdate = s.colorUpdate;
}

}  // namespace orlith::gx
