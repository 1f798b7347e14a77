// The GX vocabulary shared by the programming interface, the command decoder, the draw path and the
// shader generator. The numbers are the encodings of the register fields that carry them, so none may
// be renumbered. Every enumeration travels as an unsigned 32-bit value.
#pragma once

#include "base/types.hpp"

enum GXAttr : u32 {
  GX_VA_PNMTXIDX = 0,
  GX_VA_TEX0MTXIDX = 1,
  GX_VA_TEX1MTXIDX = 2,
  GX_VA_TEX2MTXIDX = 3,
  GX_VA_TEX3MTXIDX = 4,
  GX_VA_TEX4MTXIDX = 5,
  GX_VA_TEX5MTXIDX = 6,
  GX_VA_TEX6MTXIDX = 7,
  GX_VA_TEX7MTXIDX = 8,
  GX_VA_POS = 9,
  GX_VA_NRM = 10,
  GX_VA_CLR0 = 11,
  GX_VA_CLR1 = 12,
  GX_VA_TEX0 = 13,
  GX_VA_TEX1 = 14,
  GX_VA_TEX2 = 15,
  GX_VA_TEX3 = 16,
  GX_VA_TEX4 = 17,
  GX_VA_TEX5 = 18,
  GX_VA_TEX6 = 19,
  GX_VA_TEX7 = 20,
  GX_POS_MTX_ARRAY = 21,
  GX_NRM_MTX_ARRAY = 22,
  GX_TEX_MTX_ARRAY = 23,
  GX_LIGHT_ARRAY = 24,
  GX_VA_NBT = 25,
  GX_VA_NULL = 255,
};
inline constexpr u32 kAttrCount = 26;
// Attributes 0-20 are the ones a vertex can carry.
inline constexpr u32 kVertexAttrCount = 21;

enum GXAttrType : u32 { GX_NONE = 0, GX_DIRECT = 1, GX_INDEX8 = 2, GX_INDEX16 = 3 };

enum GXCompCnt : u32 {
  GX_POS_XY = 0,
  GX_POS_XYZ = 1,
  GX_NRM_XYZ = 0,
  GX_NRM_NBT = 1,
  GX_NRM_NBT3 = 2,
  GX_CLR_RGB = 0,
  GX_CLR_RGBA = 1,
  GX_TEX_S = 0,
  GX_TEX_ST = 1,
};

enum GXCompType : u32 {
  GX_U8 = 0,
  GX_S8 = 1,
  GX_U16 = 2,
  GX_S16 = 3,
  GX_F32 = 4,
  GX_RGB565 = 0,
  GX_RGB8 = 1,
  GX_RGBX8 = 2,
  GX_RGBA4 = 3,
  GX_RGBA6 = 4,
  GX_RGBA8 = 5,
};

enum GXChannelID : u32 {
  GX_COLOR0 = 0,
  GX_COLOR1 = 1,
  GX_ALPHA0 = 2,
  GX_ALPHA1 = 3,
  GX_COLOR0A0 = 4,
  GX_COLOR1A1 = 5,
  GX_COLOR_ZERO = 6,
  GX_ALPHA_BUMP = 7,
  GX_ALPHA_BUMPN = 8,
  GX_COLOR_NULL = 255,
};

enum GXPrimitive : u32 {
  GX_QUADS = 0x80,
  GX_TRIANGLES = 0x90,
  GX_TRIANGLESTRIP = 0x98,
  GX_TRIANGLEFAN = 0xA0,
  GX_LINES = 0xA8,
  GX_LINESTRIP = 0xB0,
  GX_POINTS = 0xB8,
};

enum GXTexFmt : u32 {
  GX_TF_I4 = 0,
  GX_TF_I8 = 1,
  GX_TF_IA4 = 2,
  GX_TF_IA8 = 3,
  GX_TF_RGB565 = 4,
  GX_TF_RGB5A3 = 5,
  GX_TF_RGBA8 = 6,
  GX_TF_C4 = 8,
  GX_TF_C8 = 9,
  GX_TF_C14X2 = 10,
  GX_TF_CMPR = 14,
  GX_TF_Z8 = 17,
  GX_TF_Z16 = 19,
  GX_TF_Z24X8 = 22,
  GX_CTF_R4 = 32,
  GX_CTF_RA4 = 34,
  GX_CTF_RA8 = 35,
  GX_CTF_YUVA8 = 38,
  GX_CTF_A8 = 39,
  GX_CTF_R8 = 40,
  GX_CTF_G8 = 41,
  GX_CTF_B8 = 42,
  GX_CTF_RG8 = 43,
  GX_CTF_GB8 = 44,
  GX_CTF_Z4 = 48,
  GX_CTF_Z8M = 57,
  GX_CTF_Z8L = 58,
  GX_CTF_Z16L = 60,
  GX_TF_R8_PC = 65,
  GX_TF_RG8_PC = 67,
  GX_TF_RGBA8_PC = 70,
  GX_TF_BC1_PC = 78,
};

enum GXTlutFmt : u32 { GX_TL_IA8 = 0, GX_TL_RGB565 = 1, GX_TL_RGB5A3 = 2 };

namespace orlith::gx {

// Matrix identifiers: below 64 an identifier times four is a word address of matrix memory.
inline constexpr u32 kIdentityTexMtx = 60;
inline constexpr u32 kFirstPostTexMtx = 64;
inline constexpr u32 kIdentityPostTexMtx = 125;

// Texture coordinate generation functions.
inline constexpr u32 kTexGenMtx3x4 = 0;
inline constexpr u32 kTexGenMtx2x4 = 1;
inline constexpr u32 kTexGenBump0 = 2;
inline constexpr u32 kTexGenSrtg = 10;

// Texture coordinate generation sources.
inline constexpr u32 kTexGenSrcPosition = 0;
inline constexpr u32 kTexGenSrcNormal = 1;
inline constexpr u32 kTexGenSrcBinormal = 2;
inline constexpr u32 kTexGenSrcTangent = 3;
inline constexpr u32 kTexGenSrcTex0 = 4;
inline constexpr u32 kTexGenSrcTexCoord0 = 12;
inline constexpr u32 kTexGenSrcColor0 = 19;
inline constexpr u32 kTexGenSrcColor1 = 20;
inline constexpr u32 kTexGenSrcNone = 21;

// Cull modes as the state holds them (the generation-mode register swaps 1 and 2).
inline constexpr u32 kCullNone = 0;
inline constexpr u32 kCullFront = 1;
inline constexpr u32 kCullBack = 2;
// Cull mode 3 (all faces) is kCullAll of the recorded draw record.

// Number of components of an attribute with a given count, and bytes per component for a type. Both
// end the process on a pair no vertex format can carry: callers pass only values read from fields of
// the right width for the attribute.
u32 comp_cnt_count(u32 attr, u32 cnt);
u32 comp_type_size(u32 attr, u32 type);

// The same pairs as the two functions above, answered without ending the process: nothing for a pair
// they would refuse. Readers of guest-written formats use these.
bool attr_pair_valid(u32 attr, u32 cnt, u32 type);

}  // namespace orlith::gx
