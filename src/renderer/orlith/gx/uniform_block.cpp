/*
 * Appends the GX state to a byte vector in one fixed order, skipping the optional groups that the
 * shader information or channel members rule out. Nothing records offsets, so a member added,
 * dropped or moved here shifts all that follow and must be matched in the shader's declaration.
 * The state is read at the moment of packing and marked as no longer dirty at the end.
 */
#include "renderer/orlith/gx/uniform_block.hpp"

#include <algorithm>
#include <cmath>

#include "renderer/orlith/gx/gpu_objects.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/state.hpp"

namespace orlith::gx {
namespace {

constexpr f32 kTexOffsets[] = {0.0f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f};

// Texture offsets 6 and 7 fit the register field but name no entry of the table; they offset by one.
f32 tex_offset(u32 selector) { return selector < std::size(kTexOffsets) ? kTexOffsets[selector] : 1.0f; }

class Packer {
 public:
  explicit Packer(std::vector<u8>& out) : out_(out) {}
  // Copies the value's raw bytes and adds no alignment, so a type with padding or pointers does
  // not belong here, and members must be ordered so that they align by themselves.
  template <typename T>
  void put(const T& value) {
    const auto* bytes = reinterpret_cast<const u8*>(&value);
    out_.insert(out_.end(), bytes, bytes + sizeof value);
  }
  void vec4(f32 a, f32 b, f32 c, f32 d) {
    const f32 v[4] = {a, b, c, d};
    put(v);
  }

 private:
  std::vector<u8>& out_;
};

}  // namespace

void pack_uniform(const ShaderConfig& config, const ShaderInfo& info, const UniformInputs& inputs,
                  std::vector<u8>& out) {
  GXState& s = g_gxState;
  out.clear();
  Packer p{out};
  p.put(inputs.vtxStart);
  p.put(s.currentPosMatrix);
  p.put(s.renderViewport.width);
  p.put(s.renderViewport.height);
  p.put(s.logicalViewport.width);
  p.put(s.logicalViewport.height);
  p.put(s.alphaCompare.ref0);
  p.put(s.alphaCompare.ref1);
  for (const gfx::Range& range : inputs.ranges) p.put(range.offset);
  const u32 mode = info.primitive_mode();
  if (mode != 0) {
    const bool points = mode == static_cast<u32>(PrimitiveMode::Points);
    // Bit k is set when texture coordinate k is to be offset for this primitive; coordinates 0 and
    // 2 give 0b101, or 5.
    u32 mask = 0;
    for (u32 k = 0; k < 8; ++k) {
      if (points ? s.texCoordScales[k].pointOffset : s.texCoordScales[k].lineOffset) mask |= 1u << k;
    }
    // Sizes are in sixths of a pixel, so a register value of 6 becomes 1.0.
    p.put(static_cast<f32>(points ? s.pointSize : s.lineWidth) / 6.0f);
    p.put(!points && s.lineHalfAspect ? 0.5f : 1.0f);
    p.put(tex_offset(points ? s.pointTexOffset : s.lineTexOffset));
    p.put(mask);
  }
  p.put(s.projection);
  // Positions and normals are split here, so that the ten position and ten texture matrices lie in
  // one run of twenty, with the normals after them.
  for (const auto& m : s.posNrmMatrices) p.put(m.pos);
  for (const auto& m : s.texMtxs) p.put(m);
  for (const auto& m : s.posNrmMatrices) p.put(m.nrm);
  for (u32 r = 0; r < 4; ++r) {
    if (info.loadsTevReg & (1u << r)) p.put(s.tevColors[r]);
  }
  if (info.lighting_enabled()) {
    p.put(s.lights);
    // Four u32 masks fill exactly 16 bytes, which keeps the following vectors aligned.
    for (u32 c = 0; c < 4; ++c) p.put(s.colorChannelStates[c].lightMask);
  }
  for (u32 c = 0; c < 2; ++c) {
    if ((info.sampledColorChannels & (1u << c)) == 0) continue;
    const ChannelColorMembers m = channel_color_members(config, c);
    if (m.ambient) p.put(s.colorChannelStates[c].ambColor);
    if (m.material) p.put(s.colorChannelStates[c].matColor);
    // The alpha half of channel c is stored two places on, so channel 1 reads its alpha colours
    // from index 3.
    if (m.alphaAmbient) p.put(s.colorChannelStates[c + 2].ambColor);
    if (m.alphaMaterial) p.put(s.colorChannelStates[c + 2].matColor);
  }
  for (u32 k = 0; k < 4; ++k) {
    if (info.sampledKColors & (1u << k)) p.put(s.kColors[k]);
  }
  if (info.usesPTTexMtx != 0) p.put(s.postTexMtxs);
  if (info.uses_fog()) {
    p.put(s.fog.color);
    p.vec4(s.fog.a, s.fog.b, s.fog.c, 0);
  }
  for (const auto& scale : s.texCoordScales) {
    // The registers hold the size minus one: 255 stands for 256.
    p.vec4(static_cast<f32>(scale.scaleS) + 1, static_cast<f32>(scale.scaleT) + 1, 0, 0);
  }
  if (info.usesIndMtx != 0) {
    for (const auto& m : s.indTexMtxs) {
      p.vec4(m.m[0], m.m[1], m.m[2], m.m[3]);
      // The exponent becomes a factor, so -1 gives 0.5 and 2 gives 4.
      p.vec4(m.m[4], m.m[5], std::ldexp(1.0f, m.scaleExp), 0);
    }
  }
  for (u32 j = 0; j < 8; ++j) {
    if ((info.sampledTextures & (1u << j)) == 0) continue;
    const GXTexObj_& obj = s.texObjs[j];
    const u32 width = trelk::texture_width(obj);
    const u32 height = trelk::texture_height(obj);
    // Bits 9 to 16 are a signed count of 1/32 levels: 0xF0 is -16, a bias of -0.5.
    f32 bias = static_cast<f32>(static_cast<s8>((obj.mode0 >> 9) & 0xFF)) * 0.03125f;
    if (enableLodBias && inputs.arbitraryMips[j]) {
      // Rendering 1280x960 for a logical 640x480 gives scale 2, so a bound texture of the guest's
      // own width gets log2(2) = +1 level, and one twice as wide gets 0. The lower bounds keep a
      // zero-sized viewport or texture from causing a division by zero.
      const f32 scale = std::min(s.renderViewport.height / std::max(1.0f, s.logicalViewport.height),
                                 s.renderViewport.width / std::max(1.0f, s.logicalViewport.width));
      const f32 texture_scale = static_cast<f32>(inputs.boundTextureWidth[j]) / static_cast<f32>(std::max(1u, width));
      bias += std::log2(scale / std::max(0.001f, texture_scale));
    }
    p.vec4(static_cast<f32>(width), static_cast<f32>(height), bias, 0);
  }
  s.stateDirty = false;
}

}  // namespace orlith::gx
