// Plain records shared by the GX state, the pipeline key, the programming interface and the texture
// caches. The five stage records are copied byte for byte into hashed and stored pipeline keys, so
// their layouts, pad bytes included, are fixed here.
#pragma once

#include <cstddef>

#include "base/types.hpp"

namespace orlith::gx {

struct TevOp {
  u32 op = 0;
  u32 bias = 0;
  u32 scale = 0;
  u32 outReg = 0;  // 0 PREV, 1-3 REG0-REG2
  u8 clamp = 1;
  u8 pad[3] = {};
};
static_assert(sizeof(TevOp) == 20);

// An operation of 8 or more is a comparison: 8 + 2 x compare scale + compare-op bit; its bias and
// scale are 0.
inline constexpr u32 kTevFirstCompareOp = 8;
inline constexpr u32 kNone = 0xFF;

struct TevStage {
  u32 colorA = 15, colorB = 15, colorC = 15, colorD = 15;
  u32 alphaA = 7, alphaB = 7, alphaC = 7, alphaD = 7;
  TevOp colorOp;
  TevOp alphaOp;
  u32 kcSel = 0;
  u32 kaSel = 0;
  u32 texCoordId = kNone;
  u32 texMapId = kNone;
  u32 channelId = kNone;
  u32 tevSwapRas = 0;
  u32 tevSwapTex = 0;
  u32 indTexStage = 0;
  u32 indTexFormat = 0;
  u32 indTexBiasSel = 0;
  u32 indTexAlphaSel = 0;
  u32 indTexMtxId = 0;
  u32 indTexWrapS = 0;
  u32 indTexWrapT = 0;
  u8 indTexUseOrigLod = 0;
  u8 indTexAddPrev = 0;
  u8 pad[2] = {};
};
static_assert(sizeof(TevStage) == 132);
static_assert(offsetof(TevStage, colorOp) == 32 && offsetof(TevStage, alphaOp) == 52);
static_assert(offsetof(TevStage, kcSel) == 72 && offsetof(TevStage, indTexUseOrigLod) == 128);

struct ColorChannelConfig {
  u32 matSrc = 0;
  u32 ambSrc = 0;
  u32 diffFn = 0;
  u32 attnFn = 2;
  u8 lightingEnabled = 0;
  u8 pad[3] = {};
};
static_assert(sizeof(ColorChannelConfig) == 20);

struct TexGenConfig {
  u32 type = 1;
  u32 src = 21;
  u32 mtx = 60;
  u32 postMtx = 125;
  u8 normalize = 0;
  u8 embossSrc = 0;
  u8 pad[2] = {};
};
static_assert(sizeof(TexGenConfig) == 20);

struct AlphaCompareConfig {
  u32 comp0 = 7;
  u32 ref0 = 0;
  u32 op = 0;
  u32 comp1 = 7;
  u32 ref1 = 0;
};
static_assert(sizeof(AlphaCompareConfig) == 20);

struct IndStageConfig {
  u32 texCoord = 0;
  u32 texMap = 0;
  u32 scaleS = 0;
  u32 scaleT = 0;
};
static_assert(sizeof(IndStageConfig) == 16);

}  // namespace orlith::gx

// Texture and palette objects. A data address below 0x10000 counts as unresolved.
inline constexpr u64 kFirstHostAddress = 0x10000;

inline constexpr u8 kTexObjMipmapped = 1u << 0;
inline constexpr u8 kTexObjDirectColor = 1u << 1;
inline constexpr u8 kObjNoStableIdentity = 1u << 7;

struct GXTexObj_ {
  u32 mode0 = 0;
  u32 mode1 = 0;
  u32 image0 = 0xFFFFFFFF;
  u32 image3 = 0;
  u64 userData = 0;
  const u8* data = nullptr;
  u32 width = 0;
  u32 height = 0;
  s32 format = -1;
  u32 tlutSlot = 0;
  u32 id = 0;
  u32 generation = 0;
  u8 flags = 0;
};

struct GXTlutObj_ {
  u32 tlutReg = 0;
  u32 loadReg = 0;
  u16 numEntries = 0;
  const u8* data = nullptr;
  u32 format = 0;
  u32 id = 0;
  u32 generation = 0;
  u8 flags = 0;
};
using GXTlutObj = GXTlutObj_;
using GXTexObj = GXTexObj_;

// True when the pair (id, generation) names the object's contents, so that caches may keep it.
inline bool has_stable_identity(u32 id, u8 flags) { return id != 0 && (flags & kObjNoStableIdentity) == 0; }
