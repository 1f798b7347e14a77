/*
 * Maps the fields of a GX pipeline key and the mode registers of a texture object to WebGPU state,
 * mostly through constant tables indexed by the GX encoding. The builders do not call one another
 * and may run in any order. What they share is one flag that limits a warning. A key read from
 * storage has to pass pipeline_config_in_range first: the blend and depth builders mask their
 * table indices, but the shader half of the key is not masked here.
 */
#include "renderer/orlith/gx/pipeline_state.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include "renderer/orlith/gx/log_modules.hpp"

namespace orlith::gx {
namespace {

using wgpu::BlendFactor;
using wgpu::BlendOperation;
using wgpu::CompareFunction;

// Indexed by the GX comparison. With near at 1, less and greater trade places: index 3,
// less-or-equal, gives GreaterEqual. The symmetric comparisons stay as they are.
constexpr CompareFunction kReversedCompare[] = {
    CompareFunction::Never, CompareFunction::Greater,  CompareFunction::Equal,     CompareFunction::GreaterEqual,
    CompareFunction::Less,  CompareFunction::NotEqual, CompareFunction::LessEqual, CompareFunction::Always,
};
// Entries 2 and 3 are where the two factor tables part: a source factor there reads the
// destination color, a destination factor the source color.
constexpr BlendFactor kSourceFactors[] = {
    BlendFactor::Zero,     BlendFactor::One,
    BlendFactor::Dst,      BlendFactor::OneMinusDst,
    BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
    BlendFactor::DstAlpha, BlendFactor::OneMinusDstAlpha,
};
constexpr BlendFactor kDestinationFactors[] = {
    BlendFactor::Zero,     BlendFactor::One,
    BlendFactor::Src,      BlendFactor::OneMinusSrc,
    BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha,
    BlendFactor::DstAlpha, BlendFactor::OneMinusDstAlpha,
};

constexpr u32 kLogicClear = 0;
constexpr u32 kLogicCopy = 3;
constexpr u32 kLogicNoop = 5;

// Set by the first unsupported logic operation and not cleared afterwards. Testing it with
// exchange lets one thread log even if several arrive together; later operations, different ones
// too, stay silent.
std::atomic<bool> s_loggedLogicOp{false};

// Hardware minification codes to GX filters: 0 near, 1 linear, 2 near-mip-near, 3 linear-mip-near,
// 4 near-mip-linear, 5 linear-mip-linear.
constexpr u32 kGxFilterOfCode[] = {0, 2, 4, 0, 1, 3, 5, 0};

struct Filters {
  wgpu::FilterMode min;
  wgpu::MipmapFilterMode mip;
  bool mipmapped;
};
constexpr Filters kFilters[] = {
    {wgpu::FilterMode::Nearest, wgpu::MipmapFilterMode::Nearest, false},
    {wgpu::FilterMode::Linear, wgpu::MipmapFilterMode::Nearest, false},
    {wgpu::FilterMode::Nearest, wgpu::MipmapFilterMode::Nearest, true},
    {wgpu::FilterMode::Linear, wgpu::MipmapFilterMode::Nearest, true},
    {wgpu::FilterMode::Nearest, wgpu::MipmapFilterMode::Linear, true},
    {wgpu::FilterMode::Linear, wgpu::MipmapFilterMode::Linear, true},
};

// Wrap value 3 fits the field but names no mode; it clamps.
wgpu::AddressMode address_mode(u32 wrap) {
  if (wrap == 1) return wgpu::AddressMode::Repeat;
  if (wrap == 2) return wgpu::AddressMode::MirrorRepeat;
  return wgpu::AddressMode::ClampToEdge;
}

wgpu::BlendComponent component(BlendOperation op, BlendFactor src, BlendFactor dst) {
  wgpu::BlendComponent c;
  c.operation = op;
  c.srcFactor = src;
  c.dstFactor = dst;
  return c;
}

// Component counts as the key stores them, by attribute.
bool attr_config_in_range(u32 attr, const AttrConfig& c) {
  if (c.type > 3) return false;
  if (c.type == 0) return true;
  if (attr >= kVertexAttrCount) return false;
  const bool count_ok = attr == GX_VA_POS    ? c.count == 2 || c.count == 3
                        : attr == GX_VA_NRM  ? c.count == 3 || c.count == 9
                        : attr >= GX_VA_TEX0 ? c.count == 1 || c.count == 2
                                             : c.count == 1;
  const bool is_color = attr == GX_VA_CLR0 || attr == GX_VA_CLR1;
  // Attributes below GX_VA_POS skip the component type test. Colors have one encoding more than
  // the numeric attributes, hence 5 against 4.
  const bool type_ok = attr < GX_VA_POS || c.compType <= (is_color ? 5 : 4);
  return count_ok && type_ok && c.frac < 32 && (c.nbt3 == 0 || (attr == GX_VA_NRM && c.count == 9));
}

// Rounded away from zero. A stored key can carry any bits here: values past the integer range saturate
// and a NaN gives no bias.
s32 depth_bias_units(f32 bias) {
  // Has to come first: a NaN fails both range comparisons below and would reach the integer cast,
  // which is undefined for it.
  if (std::isnan(bias)) return 0;
  constexpr f32 kLimit = 2147483520.0f;  // the largest f32 below 2^31
  if (bias >= kLimit) return std::numeric_limits<s32>::max();
  if (bias <= -2147483648.0f) return std::numeric_limits<s32>::min();
  // Floor below zero and ceil above it push a fraction outward: 0.25 gives 1, -1.5 gives -2, and 0
  // stays 0.
  return static_cast<s32>(bias < 0 ? std::floor(bias) : std::ceil(bias));
}

}  // namespace

DepthState depth_state(const PipelineConfig& config, bool core_features) {
  DepthState state;
  // Without depth testing the defaults stand, Always and no writes, so depthUpdate counts only
  // while depthCompare is set.
  if (config.depthCompare) {
    state.writes = config.depthUpdate != 0;
    state.compare = kReversedCompare[config.depthFunc & 7];
  }
  // The sign flips before the rounding, to follow the reversed depth: a key value of 1.5 becomes
  // -1.5 and then -2.
  state.bias = depth_bias_units(-config.depthBias);
  state.slopeScale = -config.depthBiasSlope;
  state.clamp = core_features ? config.depthBiasClamp : 0;
  return state;
}

wgpu::BlendState blend_state(const PipelineConfig& config) {
  wgpu::BlendState state;
  switch (config.blendMode) {
    case 1:
      state.color = component(BlendOperation::Add, kSourceFactors[config.blendSrcFactor & 7],
                              kDestinationFactors[config.blendDstFactor & 7]);
      break;
    case 2:
      // Logic operations are expressed as factors: no-op keeps 1 x destination, clear multiplies
      // both sides by 0, and copy keeps 1 x source.
      if (config.logicOp == kLogicNoop) {
        state.color = component(BlendOperation::Add, BlendFactor::Zero, BlendFactor::One);
      } else if (config.logicOp == kLogicClear) {
        state.color = component(BlendOperation::Add, BlendFactor::Zero, BlendFactor::Zero);
      } else {
        // Logic operations without a blend equivalent draw as copies.
        if (config.logicOp != kLogicCopy && !s_loggedLogicOp.exchange(true)) {
          kGxLog.warn("unsupported logic op {}", config.logicOp);
        }
        state.color = component(BlendOperation::Add, BlendFactor::One, BlendFactor::Zero);
      }
      break;
    case 3: state.color = component(BlendOperation::ReverseSubtract, BlendFactor::One, BlendFactor::One); break;
    default: state.color = component(BlendOperation::Add, BlendFactor::One, BlendFactor::Zero); break;
  }
  // 0xFFFFFFFF means that no destination alpha is set, so alpha follows the color equation.
  // Otherwise the result is source alpha times the blend constant. This state names just the
  // factor; in WebGPU the constant itself is set on the render pass.
  state.alpha = config.dstAlpha == 0xFFFFFFFF
                    ? state.color
                    : component(BlendOperation::Add, BlendFactor::Constant, BlendFactor::Zero);
  return state;
}

wgpu::ColorWriteMask color_write_mask(const PipelineConfig& config) {
  wgpu::ColorWriteMask mask = wgpu::ColorWriteMask::None;
  if (config.alphaUpdate) mask = mask | wgpu::ColorWriteMask::Alpha;
  if (config.colorUpdate)
    mask = mask | wgpu::ColorWriteMask::Red | wgpu::ColorWriteMask::Green | wgpu::ColorWriteMask::Blue;
  return mask;
}

wgpu::CullMode cull_mode(u32 mode) {
  if (mode == 2) return wgpu::CullMode::Back;
  if (mode == 1 || mode == 3) return wgpu::CullMode::Front;
  return wgpu::CullMode::None;
}

// Wrap modes, filters and anisotropy come from mode0, the LOD limits from mode1 in sixteenths of a
// level (0x28 is 2.5). The branches on the flags keep one rule: where anisotropy stays above 1,
// all three filters are linear, as WebGPU demands.
wgpu::SamplerDescriptor sampler_descriptor(const GXTexObj_& obj, BoundTextureFlags flags, u32 max_anisotropy) {
  wgpu::SamplerDescriptor desc;
  desc.label = "Generated Filtering Sampler";
  // The register code goes through two tables: 6 becomes GX filter 5, linear within and between
  // levels. Codes 3 and 7 fall back to filter 0, nearest without mips.
  const Filters filters = kFilters[kGxFilterOfCode[(obj.mode0 >> 5) & 7]];
  desc.minFilter = filters.min;
  desc.mipmapFilter = filters.mip;
  desc.magFilter = (obj.mode0 & (1u << 4)) ? wgpu::FilterMode::Linear : wgpu::FilterMode::Nearest;
  desc.lodMinClamp = static_cast<f32>(obj.mode1 & 0xFF) / 16.0f;
  desc.lodMaxClamp = static_cast<f32>((obj.mode1 >> 8) & 0xFF) / 16.0f;
  // A guest minimum above its maximum would make an invalid sampler; the range closes at the maximum.
  desc.lodMinClamp = std::min(desc.lodMinClamp, desc.lodMaxClamp);
  const u32 configured = std::max(max_anisotropy, 1u);
  const u32 aniso_field = (obj.mode0 >> 19) & 3;
  // With 16 configured, field 1 gives 8 and field 2 gives 16. The floor of 1 matters when 1 is
  // configured, since 1 / 2 is 0 and WebGPU rejects that.
  u32 anisotropy = aniso_field == 1 ? std::max(configured / 2, 1u) : aniso_field == 2 ? configured : 1;
  auto all_linear = [&] {
    desc.minFilter = desc.magFilter = wgpu::FilterMode::Linear;
    desc.mipmapFilter = wgpu::MipmapFilterMode::Linear;
  };
  if (flags.replacement) {
    desc.lodMinClamp = 0;
    desc.lodMaxClamp = 1000;
    if (flags.arbitraryMips) {
      anisotropy = 1;
    } else if (filters.mipmapped && anisotropy > 1) {
      all_linear();
    } else if (!filters.mipmapped) {
      anisotropy = 1;
    }
  } else if (!filters.mipmapped) {
    // Both limits at 0 confine sampling to the base level, since the chosen filter has no mips.
    desc.lodMinClamp = desc.lodMaxClamp = 0;
    anisotropy = 1;
  } else if (flags.arbitraryMips) {
    anisotropy = 1;
  } else if (anisotropy > 1) {
    all_linear();
  }
  desc.maxAnisotropy = static_cast<u16>(std::min<u32>(anisotropy, 0xFFFF));
  desc.addressModeU = address_mode(obj.mode0 & 3);
  desc.addressModeV = address_mode((obj.mode0 >> 2) & 3);
  desc.addressModeW = wgpu::AddressMode::Repeat;
  return desc;
}

// Stages, generators and channels are checked in full, beyond the counts in use, so idle slots
// must hold legal values too; a default TevStage does. The depth bias is not tested because
// depth_bias_units accepts any bits.
bool pipeline_config_in_range(const PipelineConfig& config) {
  if (config.depthFunc > 7 || config.blendSrcFactor > 7 || config.blendDstFactor > 7 || config.blendMode > 3 ||
      config.cullMode > 3 || config.logicOp > 15) {
    return false;
  }
  const ShaderConfig& s = config.shaderConfig;
  if (s.tevStageCount > 16 || s.indStageCount > kMaxIndStages || s.texGenCount > kMaxTexGens ||
      (s.primitiveMode & ~3u) != 0) {
    return false;
  }
  for (u32 a = 0; a < kAttrCount; ++a) {
    if (!attr_config_in_range(a, s.attrs[a])) return false;
  }
  for (const auto& row : s.tevSwapTable) {
    for (u32 v : row) {
      if (v > 3) return false;
    }
  }
  auto coord_ok = [](u32 v) { return v < 8 || v == kNone; };
  for (const TevStage& t : s.tevStages) {
    if (t.colorA > 15 || t.colorB > 15 || t.colorC > 15 || t.colorD > 15 || t.alphaA > 7 || t.alphaB > 7 ||
        t.alphaC > 7 || t.alphaD > 7) {
      return false;
    }
    for (const TevOp& op : {t.colorOp, t.alphaOp}) {
      // Legal operations are 0, 1 and the comparisons 8 to 15; the gap from 2 to 7 is refused.
      if (op.op > 15 || (op.op > 1 && op.op < 8) || op.bias > 2 || op.scale > 3 || op.outReg > 3) return false;
    }
    if (t.kcSel > 31 || t.kaSel > 31 || !coord_ok(t.texCoordId) || !coord_ok(t.texMapId) ||
        (t.channelId > GX_ALPHA_BUMPN && t.channelId != kNone) || t.tevSwapRas > 3 || t.tevSwapTex > 3 ||
        t.indTexStage > 3 || t.indTexFormat > 3 || t.indTexBiasSel > 7 || t.indTexAlphaSel > 3 || t.indTexMtxId > 11 ||
        t.indTexWrapS > 7 || t.indTexWrapT > 7) {
      return false;
    }
  }
  for (const ColorChannelConfig& c : s.colorChannels) {
    if (c.matSrc > 1 || c.ambSrc > 1 || c.diffFn > 3 || c.attnFn > 3) return false;
  }
  for (const TexGenConfig& g : s.texGens) {
    if (g.type > kTexGenSrtg || g.src > kTexGenSrcNone || g.mtx > 63 || g.postMtx < kFirstPostTexMtx ||
        g.postMtx > 127 || g.embossSrc > 7) {
      return false;
    }
  }
  if (s.alphaCompare.comp0 > 7 || s.alphaCompare.comp1 > 7 || s.alphaCompare.op > 3) return false;
  for (const IndStageConfig& i : s.indStages) {
    if (i.texCoord > 7 || i.texMap > 7 || i.scaleS > 15 || i.scaleT > 15) return false;
  }
  return true;
}

}  // namespace orlith::gx
