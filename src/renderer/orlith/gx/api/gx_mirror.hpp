// The programming interface's mirror of the register words it has built, and the command framing
// through which every call appends big-endian commands to the library's FIFO buffer (or to the display
// list being captured). Shared by the interface's units only.
#pragma once

#include <array>

#include "base/types.hpp"

namespace orlith::gx::api {

inline constexpr u32 kDirtySuTexRegs = 0x01;
inline constexpr u32 kDirtyBpMask = 0x02;
inline constexpr u32 kDirtyGenMode = 0x04;
inline constexpr u32 kDirtyVcd = 0x08;
inline constexpr u32 kDirtyVat = 0x10;

struct GXData {
  u16 bpWritePending = 0;
  u32 vtxDescLow = 0;
  u32 vtxDescHigh = 0;
  std::array<u32, 8> vtxFmtWordA{};
  std::array<u32, 8> vtxFmtWordB{};
  std::array<u32, 8> vtxFmtWordC{};
  u32 linePointSizeWord = 0;
  u32 matrixIndexWord0 = 0;
  u32 matrixIndexWord1 = 0;
  std::array<u32, 2> ambientColorWords{};
  std::array<u32, 2> materialColorWords{};
  std::array<u32, 8> texCoordScaleWordsS{};
  std::array<u32, 8> texCoordScaleWordsT{};
  u8 manualScaleMask = 0;
  u32 scissorWord0 = 0;
  u32 scissorWord1 = 0;
  std::array<u32, 8> tevOrderWords{};
  u32 indOrderWord = 0;
  u32 indTexMapMaskWord = 0;
  u32 indScaleWord0 = 0;
  u32 indScaleWord1 = 0;
  std::array<u32, 16> tevColorWords{};
  std::array<u32, 16> tevAlphaWords{};
  std::array<u32, 8> tevKonstWords{};
  u32 blendModeWord = 0;
  u32 constAlphaWord = 0;
  u32 depthModeWord = 0;
  u32 peControlWord = 0;
  u32 copyControlWord = 0;
  u32 genModeWord = 0;
  std::array<u32, 8> texImage0Words{};
  std::array<u32, 8> texMode0Words{};
  std::array<u32, 16> tevTexMaps{};
  u32 normalAttrType = 0;
  u8 normalPresent = 0;
  u8 nbtPresent = 0;
  u32 projectionKind = 0;
  std::array<f32, 6> projectionParams{};
  f32 viewportLeft = 0, viewportTop = 0, viewportWidth = 0, viewportHeight = 0, viewportNear = 0, viewportFar = 0;
  u8 dirtyVtxFmtMask = 0;
  u32 dirtyGroups = 0;
};

extern GXData sGXData;
extern GXData* __gx;

// Command framing.
void write_bp(u32 word);
void write_cp(u8 reg, u32 value);
void write_xf(u32 address, u32 value);
void write_xf_block_header(u32 address, u32 count);
void write_private(u16 subcommand);

// Replaces the bits of a field in a mirror word.
constexpr u32 set_field(u32 word, u32 position, u32 bits, u32 value) {
  const u32 mask = (bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)) << position;
  return (word & ~mask) | ((value << position) & mask);
}

}  // namespace orlith::gx::api
