/*
 * Works out from a shader configuration what its shader will use: sampled coordinates, textures,
 * colour channels, registers and matrices, kept as bit masks, and the byte size of the uniform
 * block. build_shader_info goes through the TEV stages twice, first for operands and then for
 * indirect texturing, and afterwards adds what the sampled coordinates need in turn. Much of the
 * size is counted from the finished masks, so a step that sets bits in a mask must come before the
 * one that counts them.
 */
#include "renderer/orlith/gx/shader_info.hpp"

#include <bit>

namespace orlith::gx {
namespace {

constexpr u32 kBaseUniformSize = 1600;
constexpr u32 kLineUniformSize = 16;
constexpr u32 kLightsUniformSize = 656;
// Twenty matrices of three 16-byte vectors: 20 * 3 * 16 = 960. The whole table is counted as soon
// as one matrix is used.
constexpr u32 kPostMatricesUniformSize = 960;
constexpr u32 kFogUniformSize = 32;
constexpr u32 kTexCoordScalesSize = 128;
constexpr u32 kIndirectMatricesSize = 96;
constexpr u32 kVec4 = 16;
constexpr u32 kPostMatrixCount = 20;

// An index of 32 or more gives an empty mask, as shifting a 32-bit value that far is undefined.
u32 bit(u32 index) { return index < 32 ? 1u << index : 0; }

// Reading tracks colour and alpha halves of the TEV registers apart: an input that reads a half no
// earlier operation wrote needs the register's initial value from the uniform block.
struct RegisterUse {
  u32 colorWritten = 0;
  u32 alphaWritten = 0;
  u32 loads = 0;

  void read(u32 reg, bool alpha_half) {
    const u32 written = alpha_half ? alphaWritten : colorWritten;
    if ((written & bit(reg)) == 0) loads |= bit(reg);
  }
};

u32 channel_index(u32 channel_id) {
  return channel_id == GX_COLOR1 || channel_id == GX_ALPHA1 || channel_id == GX_COLOR1A1 ? 1 : 0;
}

void sample_texture(ShaderInfo& info, const TevStage& stage) {
  if (stage.texMapId == kNone) return;
  info.sampledTexCoords |= bit(stage.texCoordId);
  info.sampledTextures |= bit(stage.texMapId);
}

void sample_raster(ShaderInfo& info, const TevStage& stage) {
  const u32 c = stage.channelId;
  if (c == kNone || c == GX_COLOR_ZERO || c == GX_ALPHA_BUMP || c == GX_ALPHA_BUMPN) return;
  info.sampledColorChannels |= bit(channel_index(c));
}

// indTexStage indexes indStages directly, so callers must have checked it against the indirect
// stage count. The three id ranges all name matrices 0 to 2: ids 2, 6 and 10 each set bit 1.
void mark_indirect_stage(ShaderInfo& info, const ShaderConfig& config, const TevStage& stage) {
  const u32 s = stage.indTexStage;
  const IndStageConfig& ind = config.indStages[s];
  info.sampledTexCoords |= bit(ind.texCoord);
  info.sampledTextures |= bit(ind.texMap);
  info.sampledIndTextures |= bit(ind.texMap);
  info.sampledIndStages |= bit(s);
  const u32 id = stage.indTexMtxId;
  if (id >= 1 && id <= 3) info.usesIndMtx |= bit(id - 1);
  if (id >= 5 && id <= 7) info.usesIndMtx |= bit(id - 5);
  if (id >= 9 && id <= 11) info.usesIndMtx |= bit(id - 9);
}

void add_coord(ShaderInfo& info, u32 coord) {
  if (coord != kNone) info.sampledTexCoords |= bit(coord);
}
void add_map(ShaderInfo& info, u32 map) {
  if (map != kNone) info.sampledTextures |= bit(map);
}

}  // namespace

// Alpha settings lie two entries after the colour ones. A member is true when that colour comes
// from a register rather than the vertex, and so needs a place in the uniform block; ambient
// colours also need lighting to be on.
ChannelColorMembers channel_color_members(const ShaderConfig& config, u32 channel) {
  const ColorChannelConfig& color = config.colorChannels[channel];
  const ColorChannelConfig& alpha = config.colorChannels[channel + 2];
  return {color.lightingEnabled != 0 && color.ambSrc == 0, color.matSrc == 0,
          alpha.lightingEnabled != 0 && alpha.ambSrc == 0, alpha.matSrc == 0};
}

ShaderInfo build_shader_info(const ShaderConfig& config, u32 uniform_alignment) {
  ShaderInfo info;
  const u32 mode = config.primitiveMode & 3;
  u32 size = kBaseUniformSize;
  if (mode != 0) {
    // Bits 2 and 3 carry the primitive mode. This assigns the whole field, so it must come before
    // the other flags are or-ed in.
    info.flags = static_cast<u8>(mode << 2);
    size += kLineUniformSize;
  }
  for (u32 a = 0; a < kAttrCount; ++a) {
    const u32 type = config.attrs[a].type;
    if (type == GX_INDEX8 || type == GX_INDEX16 || (type == GX_DIRECT && a < GX_VA_POS)) info.indexedAttrs |= bit(a);
  }

  const u32 stages = std::min<u32>(config.tevStageCount, 16);
  bool lighting = false;
  if (stages != 0) {
    RegisterUse regs;
    for (u32 i = 0; i < stages; ++i) {
      const TevStage& stage = config.tevStages[i];
      for (u32 input : {stage.colorA, stage.colorB, stage.colorC, stage.colorD}) {
        if (input <= 7) {
          // Even selectors name the colour half and odd ones the alpha half: 5 is the alpha of
          // register 2.
          regs.read(input / 2, (input & 1) != 0);
        } else if (input == 8 || input == 9) {
          sample_texture(info, stage);
        } else if (input == 10 || input == 11) {
          sample_raster(info, stage);
        } else if (input == 14 && stage.kcSel >= 12 && stage.kcSel <= 31) {
          // Selectors 12 to 31 run through the four registers in turn, so 13 and 17 both mean
          // register 1.
          info.sampledKColors |= bit(stage.kcSel % 4);
        }
      }
      // Marked only after the colour inputs were read, because a stage that reads the register it
      // writes sees the earlier value.
      regs.colorWritten |= bit(stage.colorOp.outReg & 3);
      for (u32 input : {stage.alphaA, stage.alphaB, stage.alphaC, stage.alphaD}) {
        if (input <= 3) {
          regs.read(input, true);
        } else if (input == 4) {
          sample_texture(info, stage);
        } else if (input == 5) {
          sample_raster(info, stage);
        } else if (input == 6 && stage.kaSel >= 16 && stage.kaSel <= 31) {
          info.sampledKColors |= bit(stage.kaSel % 4);
        }
      }
      // A register first reached by an alpha write keeps its initial colour half.
      const u32 alpha_out = bit(stage.alphaOp.outReg & 3);
      if (((regs.colorWritten | regs.alphaWritten) & alpha_out) == 0) regs.loads |= alpha_out;
      regs.alphaWritten |= alpha_out;
    }
    // The fragment takes both halves of PREV after the last stage.
    regs.read(0, false);
    regs.read(0, true);
    info.writesTevReg = regs.colorWritten | regs.alphaWritten;
    info.loadsTevReg = regs.loads;

    for (u32 i = 0; i < stages; ++i) {
      const TevStage& stage = config.tevStages[i];
      if (stage.indTexStage >= std::min<u32>(config.indStageCount, kMaxIndStages)) continue;
      if (stage.indTexMtxId != 0) {
        add_coord(info, stage.texCoordId);
        add_map(info, stage.texMapId);
        mark_indirect_stage(info, config, stage);
        continue;
      }
      if (stage.indTexWrapS != 0 || stage.indTexWrapT != 0) {
        add_coord(info, stage.texCoordId);
        if (stage.indTexAddPrev) add_map(info, stage.texMapId);
      } else if (stage.indTexAddPrev) {
        add_coord(info, stage.texCoordId);
        add_map(info, stage.texMapId);
      }
      if (stage.channelId == GX_ALPHA_BUMP || stage.channelId == GX_ALPHA_BUMPN) {
        mark_indirect_stage(info, config, stage);
      }
    }

    for (u32 i = 0; i < kMaxTexGens; ++i) {
      if ((info.sampledTexCoords & bit(i)) == 0) continue;
      const u32 type = config.texGens[i].type;
      if (type >= kTexGenBump0 && type < kTexGenSrtg) {
        // A bump generator also depends on its source coordinate and on the lights, even when no
        // colour channel is lit.
        info.sampledTexCoords |= bit(config.texGens[i].embossSrc);
        lighting = true;
      }
    }
    // A separate pass, so that coordinates added above as bump sources also bring in the colour
    // channel they derive from.
    for (u32 i = 0; i < kMaxTexGens; ++i) {
      if ((info.sampledTexCoords & bit(i)) == 0) continue;
      if (config.texGens[i].src == kTexGenSrcColor0) info.sampledColorChannels |= 1;
      if (config.texGens[i].src == kTexGenSrcColor1) info.sampledColorChannels |= 2;
    }
  }

  size += kVec4 * static_cast<u32>(std::popcount(info.loadsTevReg));
  for (u32 c = 0; c < 2; ++c) {
    if ((info.sampledColorChannels & bit(c)) == 0) continue;
    if (config.colorChannels[c].lightingEnabled || config.colorChannels[c + 2].lightingEnabled) lighting = true;
  }
  if (lighting) {
    info.flags |= kLightingEnabled;
    size += kLightsUniformSize;
  }
  for (u32 c = 0; c < 2; ++c) {
    if ((info.sampledColorChannels & bit(c)) == 0) continue;
    const ChannelColorMembers m = channel_color_members(config, c);
    // A channel with lighting off and both material colours from registers adds two vectors, 32
    // bytes.
    size += kVec4 * (u32{m.ambient} + m.material + m.alphaAmbient + m.alphaMaterial);
  }
  for (u32 i = 0; i < kMaxTexGens; ++i) {
    if ((info.sampledTexCoords & bit(i)) == 0) continue;
    const u32 post = config.texGens[i].postMtx;
    // Post-matrix ids 124-127 name no matrix of memory; they act as the identity.
    if (post < kFirstPostTexMtx || post >= kFirstPostTexMtx + 3 * kPostMatrixCount) continue;
    // Post-matrix ids advance by three per matrix, so an id six past the first sets bit 2.
    info.usesPTTexMtx |= bit((post - kFirstPostTexMtx) / 3);
  }
  if (info.usesPTTexMtx != 0) size += kPostMatricesUniformSize;
  size += kVec4 * static_cast<u32>(std::popcount(info.sampledKColors));
  if (config.fogType != 0) {
    info.flags |= kUsesFog;
    size += kFogUniformSize;
  }
  size += kVec4 * static_cast<u32>(std::popcount(info.sampledTextures));
  size += kTexCoordScalesSize + (info.usesIndMtx != 0 ? kIndirectMatricesSize : 0);
  const u32 align = uniform_alignment == 0 ? 1 : uniform_alignment;
  // Rounds up to the alignment, which must be a power of two for the mask to work: with 256, the
  // smallest size of 1600 + 128 = 1728 becomes 1792.
  info.uniformSize = (size + align - 1) & ~(align - 1);
  return info;
}

}  // namespace orlith::gx
