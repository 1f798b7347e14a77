// The whole emulated GX state of the GX path, one process-global record. The command stream decoder
// is its only regular writer (the programming interface reaches it through the FIFO buffer it drains);
// draw recording, texture resolution and EFB copies read it.
#pragma once

#include <absl/container/flat_hash_map.h>

#include <array>

#include "base/types.hpp"
#include "renderer/orlith/frame/range.hpp"
#include "renderer/orlith/gpu/viewport.hpp"
#include "renderer/orlith/gx/enums.hpp"
#include "renderer/orlith/gx/records.hpp"
#include "renderer/orlith/textures/texture_ref.hpp"

namespace orlith::gx {

using Mat3x4 = std::array<std::array<f32, 4>, 3>;
using Mat4x4 = std::array<std::array<f32, 4>, 4>;
using Color4 = std::array<f32, 4>;

struct PosNrmMatrix {
  Mat3x4 pos{};
  Mat3x4 nrm{};
};

struct FogParams {
  u32 type = 0;
  f32 a = 0;
  f32 b = 0.5f;
  f32 c = 0;
  Color4 color{};
  u32 rawA = 0;
  u32 rawBMagnitude = 0;
  u32 rawBShift = 0;
};

struct ColorChannelState {
  Color4 matColor{};
  Color4 ambColor{};
  u32 lightMask = 0;
};

struct LightState {
  std::array<f32, 4> pos{};
  std::array<f32, 4> dir{};
  Color4 color{};
  std::array<f32, 4> cosAtt{};
  std::array<f32, 4> distAtt{};
};

struct TexCoordScale {
  u16 scaleS = 0;
  u16 scaleT = 0;
  u8 biasS = 0;
  u8 biasT = 0;
  u8 cylWrapS = 0;
  u8 cylWrapT = 0;
  u8 lineOffset = 0;
  u8 pointOffset = 0;
};

struct VtxAttrFmt {
  u32 cnt = 0;
  u32 type = 0;
  u8 frac = 0;
};

struct TevSwapEntry {
  u32 r = 0, g = 1, b = 2, a = 3;
};

struct IndTexMatrix {
  std::array<f32, 6> m{};  // column pairs (ma, mb), (mc, md), (me, mf) as the registers carry them
  s8 scaleExp = 0;
  u8 scaleBits = 0;
};

struct VertexArray {
  const u8* data = nullptr;
  u32 size = 0;  // bytes reachable from data
  u8 stride = 0;
  bool littleEndian = true;
  gfx::Range cachedRange;
};

struct EfbCopyState {
  u32 srcLeft = 0, srcTop = 0, srcWidth = 0, srcHeight = 0;
  u32 texFormat = 0;
  u32 dstWidth = 0, dstHeight = 0;
  bool copyRequested = false;
  u8* dstHost = nullptr;
  u32 dstAddress = 0xFFFFFFFF;
};

// A texture map's bound GPU texture and the texture object it was resolved from, with `format` replaced
// by the format the bound texture really has.
struct TextureBind {
  gfx::TextureHandle texture;
  GXTexObj_ texObj;
};

inline constexpr u32 kBpMaskRegister = 0xFE;
inline constexpr u32 kFullBpMask = 0xFFFFFF;
inline constexpr u32 kXfRegisterBase = 0x1000;
inline constexpr u32 kXfMirroredRegisters = 26;  // 0x1000-0x1019
inline constexpr u32 kNoVertexFormat = 8;

struct GXState {
  std::array<PosNrmMatrix, 10> posNrmMatrices{};
  u32 currentPosMatrix = 0;
  Mat4x4 projection{};
  u32 projectionType = 0;
  FogParams fog;
  u32 cullMode = kCullBack;
  u8 lineWidth = 0;
  u8 pointSize = 0;
  u32 lineTexOffset = 0;
  u32 pointTexOffset = 0;
  bool lineHalfAspect = false;
  u32 blendMode = 0;
  u32 blendSrcFactor = 4;
  u32 blendDstFactor = 5;
  u32 logicOp = 0;
  u32 depthFunc = 3;
  Color4 clearColor{0, 0, 0, 1};
  u32 clearDepth = 0xFFFFFF;
  u32 pixelFormat = 0;
  u32 zFormat = 0;
  bool zCompareBeforeTexture = false;
  u32 dstAlpha = 0;
  AlphaCompareConfig alphaCompare;
  std::array<Color4, 4> tevColors{};
  std::array<Color4, 4> kColors{};
  std::array<ColorChannelConfig, 4> colorChannelConfigs{};
  std::array<ColorChannelState, 4> colorChannelStates{};
  std::array<LightState, 8> lights{};
  std::array<TevStage, 16> tevStages{};
  std::array<TextureBind, 8> boundTextures{};
  std::array<GXTexObj_, 8> texObjs{};
  std::array<GXTlutObj_, 20> tlutObjs{};
  std::array<GXTlutObj_, 1024> tmemTluts{};
  std::array<u8, 8> mapTlutBound{};
  std::array<u16, 8> mapTlutTmem{};
  std::array<u32, 8> mapTlutFormat{};
  webgpu::Viewport logicalViewport{0, 0, 640, 480, 0, 1};
  webgpu::Viewport renderViewport{0, 0, 640, 480, 0, 1};
  gfx::ClipRect logicalScissor{0, 0, 640, 480};
  gfx::ClipRect renderScissor{0, 0, 640, 480};
  std::array<Mat3x4, 10> texMtxs{};
  std::array<Mat3x4, 20> postTexMtxs{};
  std::array<TexGenConfig, 8> texGens{};
  std::array<TexCoordScale, 8> texCoordScales{};
  u16 lastVtxSize = 0;
  u32 lastVtxFmt = kNoVertexFormat;
  std::array<u32, kAttrCount> vtxDescs{};
  std::array<std::array<VtxAttrFmt, kAttrCount>, 8> vtxFmts{};
  std::array<TevSwapEntry, 4> tevSwapTable{{{0, 1, 2, 3}, {0, 0, 0, 3}, {1, 1, 1, 3}, {2, 2, 2, 3}}};
  std::array<IndStageConfig, 4> indStages{};
  std::array<IndTexMatrix, 3> indTexMtxs{};
  std::array<VertexArray, kAttrCount> arrays{};
  EfbCopyState efbCopy;
  // The latest EFB-copy texture made at each destination, with the number of copies made into it.
  struct CopyTextureRef {
    gfx::TextureHandle texture;
    u32 count = 0;
  };
  struct CopyTextureKey {
    const u8* destination = nullptr;
    u32 width = 0;
    u32 height = 0;
    u32 format = 0;
    bool operator==(const CopyTextureKey&) const = default;
    template <typename H>
    friend H AbslHashValue(H h, const CopyTextureKey& k) {
      return H::combine(std::move(h), k.destination, k.width, k.height, k.format);
    }
  };
  absl::flat_hash_map<const u8*, CopyTextureRef> copyTexturesByPointer;
  absl::flat_hash_map<CopyTextureKey, CopyTextureRef> copyTextures;
  bool depthCompare = true;
  bool depthUpdate = true;
  bool colorUpdate = true;
  bool alphaUpdate = true;
  u8 numChans = 0;
  u8 numIndStages = 0;
  u8 numTevStages = 0;
  u8 numTexGens = 0;
  bool stateDirty = true;
  std::array<u32, 256> bpRegs = initial_bp_regs();
  std::array<u32, kXfMirroredRegisters> xfRegs{};
  f32 depthBias = 0;
  f32 depthBiasSlopeScale = 0;
  f32 depthBiasFrontCull = 0;
  f32 depthBiasSlopeScaleFrontCull = 0;
  f32 depthBiasClamp = 0;

  static constexpr std::array<u32, 256> initial_bp_regs() {
    std::array<u32, 256> regs{};
    regs[kBpMaskRegister] = kFullBpMask;
    return regs;
  }
};

extern GXState g_gxState;

inline bool same_viewport(const webgpu::Viewport& a, const webgpu::Viewport& b) {
  return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height && a.znear == b.znear &&
         a.zfar == b.zfar;
}

// Puts every field back to its default; for the start of a new session and for tests.
void reset_gx_state();

}  // namespace orlith::gx
