// BP register writes: the rasteriser and pixel-engine half of the GX state (TEV, indirect texturing,
// texture coordinate scales, fog, alpha test, depth and blending, texture maps, TLUT loads, EFB copies).
#include <bit>
#include <cmath>
#include <optional>

#include "renderer/orlith/gx/command_processor.hpp"
#include "renderer/orlith/gx/draw_data.hpp"
#include "renderer/orlith/gx/frame_sink.hpp"
#include "renderer/orlith/gx/guest_address.hpp"
#include "renderer/orlith/gx/log_modules.hpp"
#include "renderer/orlith/gx/tex_buffer_size.hpp"

namespace orlith::gx::fifo {
namespace {

// Register numbers, the top byte of a BP word. Names ending in First start a range that apply()
// tests and the helpers index from.
constexpr u32 kGenMode = 0x00;
constexpr u32 kIndMtxFirst = 0x06;
constexpr u32 kIndMtxLast = 0x0E;
constexpr u32 kIndCmdFirst = 0x10;
constexpr u32 kScissorTL = 0x20;
constexpr u32 kScissorBR = 0x21;
constexpr u32 kLinePointSize = 0x22;
constexpr u32 kIndScale0 = 0x25;
constexpr u32 kIndScale1 = 0x26;
constexpr u32 kIndOrder = 0x27;
constexpr u32 kTevOrderFirst = 0x28;
constexpr u32 kTexCoordScaleFirst = 0x30;
constexpr u32 kZMode = 0x40;
constexpr u32 kBlendMode = 0x41;
constexpr u32 kConstAlpha = 0x42;
constexpr u32 kPeControl = 0x43;
constexpr u32 kCopySrcOrigin = 0x49;
constexpr u32 kCopySrcSize = 0x4A;
constexpr u32 kCopyDst = 0x4B;
constexpr u32 kClearAR = 0x4F;
constexpr u32 kClearGB = 0x50;
constexpr u32 kClearZ = 0x51;
constexpr u32 kCopyExecute = 0x52;
constexpr u32 kScissorOffset = 0x59;
constexpr u32 kTlutSource = 0x64;
constexpr u32 kTlutLoad = 0x65;
constexpr u32 kTevColorFirst = 0xC0;
constexpr u32 kTevRegFirst = 0xE0;
constexpr u32 kFogA = 0xEE;
constexpr u32 kFogBMagnitude = 0xEF;
constexpr u32 kFogBShift = 0xF0;
constexpr u32 kFogC = 0xF1;
constexpr u32 kFogColor = 0xF2;
constexpr u32 kAlphaCompare = 0xF3;
constexpr u32 kKonstFirst = 0xF6;

constexpr f32 kFogBDivisor = 8388638.0f;

// The image1 and image2 words of all eight maps, which handle_bp() stores without ending a batch
// or decoding them.
bool is_tex_image12(u32 reg) { return (reg >= 0x8C && reg <= 0x93) || (reg >= 0xAC && reg <= 0xB3); }

f32 channel(u32 value) { return static_cast<f32>(value) / 255.0f; }
// Shifting left by 21 puts bit 10 in the sign position and the arithmetic shift back extends it.
// 0x0FF gives 1.0 and 0x7FF gives -1/255, so TEV colours can lie outside 0 to 1.
f32 signed11(u32 value) { return static_cast<f32>(static_cast<s32>(value << 21) >> 21) / 255.0f; }
// The same sign extension for indirect matrix elements, with 1024 as one: 0x200 gives 0.5 and
// 0x400 gives -1.0.
f32 signed11_over_1024(u32 value) { return static_cast<f32>(static_cast<s32>(value << 21) >> 21) / 1024.0f; }

// The 20-bit float of the fog A and C registers: sign bit 19, exponent bits 11-18, mantissa bits 0-10.
f32 fog_float(u32 value) {
  const u32 sign = (value >> 19) & 1;
  const u32 exponent = (value >> 11) & 0xFF;
  const u32 mantissa = value & 0x7FF;
  // The exponent has the same width and bias as in a 32-bit float, and the 11 mantissa bits become
  // the top of its 23. 0x3F800 has exponent 127 and no mantissa, which is 1.0.
  return std::bit_cast<f32>(sign << 31 | exponent << 23 | mantissa << 12);
}

// A and B both depend on the shift register, and the three registers may arrive in any order. The
// raw words are therefore kept and both values are worked out again after each of these writes.
void update_fog_ab() {
  FogParams& fog = g_gxState.fog;
  const int shift = static_cast<int>(fog.rawBShift & 31);
  fog.a = std::ldexp(fog_float(fog.rawA & 0xFFFFFF), shift);
  fog.b = std::ldexp(static_cast<f32>(fog.rawBMagnitude & 0xFFFFFF) / kFogBDivisor, shift - 1);
}

void apply_gen_mode(u32 v) {
  GXState& s = g_gxState;
  s.numTexGens = static_cast<u8>(v & 0xF);
  s.numChans = static_cast<u8>((v >> 4) & 7);
  // The stage count is stored minus one, so a zero field still means one TEV stage.
  s.numTevStages = static_cast<u8>(((v >> 10) & 0xF) + 1);
  s.numIndStages = static_cast<u8>((v >> 16) & 7);
  constexpr u32 kCullOfHardware[] = {kCullNone, kCullBack, kCullFront, kCullAll};
  s.cullMode = kCullOfHardware[(v >> 14) & 3];
}

// Three registers fill one matrix, each bringing one column and a piece of the five-bit scale.
// Register 0x0A is 4 past the first, so it sets matrix 1, elements m[2] and m[3], and scale bits
// 2-3.
void apply_ind_matrix(u32 reg, u32 v) {
  IndTexMatrix& m = g_gxState.indTexMtxs[(reg - kIndMtxFirst) / 3];
  const u32 k = (reg - kIndMtxFirst) % 3;
  m.m[2 * k] = signed11_over_1024(v & 0x7FF);
  m.m[2 * k + 1] = signed11_over_1024((v >> 11) & 0x7FF);
  if (k < 2) {
    const u32 shift = 2 * k;
    m.scaleBits = static_cast<u8>((m.scaleBits & ~(3u << shift)) | (((v >> 22) & 3) << shift));
  } else {
    m.scaleBits = static_cast<u8>((m.scaleBits & ~(1u << 4)) | (((v >> 22) & 1) << 4));
  }
  // The scale pieces are kept in scaleBits so that each register can update its own part alone.
  // The exponent is rebuilt each time and runs from -17 to 14; stored bits of 17 mean no scaling.
  m.scaleExp = static_cast<s8>(static_cast<int>(m.scaleBits) - 17);
}

void apply_ind_cmd(u32 stage, u32 v) {
  TevStage& t = g_gxState.tevStages[stage];
  t.indTexStage = v & 3;
  t.indTexFormat = (v >> 2) & 3;
  t.indTexBiasSel = (v >> 4) & 7;
  t.indTexAlphaSel = (v >> 7) & 3;
  t.indTexMtxId = (v >> 9) & 0xF;
  t.indTexWrapS = (v >> 13) & 7;
  t.indTexWrapT = (v >> 16) & 7;
  t.indTexUseOrigLod = static_cast<u8>((v >> 19) & 1);
  t.indTexAddPrev = static_cast<u8>((v >> 20) & 1);
}

// One register serves two neighbouring stages, the second one 12 bits higher up. Bit 6 enables the
// texture; without it the map becomes kNone whatever the map field says. A low half of 0x3C0 means
// map 0, coordinate 0 and channel code 7, which the table turns into 6.
void apply_tev_order(u32 pair, u32 v) {
  constexpr u32 kChannelOfCode[] = {4, 5, 4, 5, 4, 7, 8, 6};
  for (u32 half = 0; half < 2; ++half) {
    TevStage& t = g_gxState.tevStages[2 * pair + half];
    const u32 bits = v >> (12 * half);
    t.texCoordId = (bits >> 3) & 7;
    t.texMapId = (bits & (1u << 6)) ? bits & 7 : kNone;
    t.channelId = kChannelOfCode[(bits >> 7) & 7];
  }
}

void apply_tex_coord_scale(u32 reg, u32 v) {
  TexCoordScale& scale = g_gxState.texCoordScales[(reg - kTexCoordScaleFirst) / 2];
  // Even registers hold the S half and odd ones the T half; the line and point offset bits exist
  // only in the S word. The scale is kept as sent, one less than the size given to
  // GXSetTexCoordScaleManually().
  if ((reg & 1) == 0) {
    scale.scaleS = static_cast<u16>(v & 0xFFFF);
    scale.biasS = static_cast<u8>((v >> 16) & 1);
    scale.cylWrapS = static_cast<u8>((v >> 17) & 1);
    scale.lineOffset = static_cast<u8>((v >> 18) & 1);
    scale.pointOffset = static_cast<u8>((v >> 19) & 1);
  } else {
    scale.scaleT = static_cast<u16>(v & 0xFFFF);
    scale.biasT = static_cast<u8>((v >> 16) & 1);
    scale.cylWrapT = static_cast<u8>((v >> 17) & 1);
  }
}

void apply_blend_mode(u32 v) {
  GXState& s = g_gxState;
  s.colorUpdate = (v >> 3) & 1;
  s.alphaUpdate = (v >> 4) & 1;
  s.blendDstFactor = (v >> 5) & 7;
  s.blendSrcFactor = (v >> 8) & 7;
  s.logicOp = (v >> 12) & 0xF;
  // The mode bits can be set together, so their order decides: bit 11 wins over bit 0, which wins
  // over bit 1. 0x803 gives mode 3, 0x003 gives 1 and 0x002 gives 2.
  s.blendMode = (v & (1u << 11)) ? 3 : (v & 1) ? 1 : (v & 2) ? 2 : 0;
}

void apply_combiner_op(TevOp& op, u32 v) {
  op.outReg = (v >> 22) & 3;
  op.clamp = static_cast<u8>((v >> 19) & 1);
  const u32 bias = (v >> 16) & 3;
  // A bias field of 3 is no bias but marks a compare operation. The scale bits then pick the kind
  // of compare: a scale field of 1 with bit 18 set gives kTevFirstCompareOp + 3. Bias and scale
  // are zeroed so that none are left from an earlier arithmetic setup.
  if (bias != 3) {
    op.op = (v >> 18) & 1;
    op.bias = bias;
    op.scale = (v >> 20) & 3;
  } else {
    op.op = kTevFirstCompareOp + 2 * ((v >> 20) & 3) + ((v >> 18) & 1);
    op.bias = 0;
    op.scale = 0;
  }
}

void apply_tev_combiner(u32 reg, u32 v) {
  TevStage& t = g_gxState.tevStages[(reg - kTevColorFirst) / 2];
  // Even registers set the colour combiner and odd ones the alpha combiner of the same stage.
  // Alpha inputs are only three bits wide, which leaves the low four bits for the swap table
  // selectors.
  if ((reg & 1) == 0) {
    t.colorA = (v >> 12) & 0xF;
    t.colorB = (v >> 8) & 0xF;
    t.colorC = (v >> 4) & 0xF;
    t.colorD = v & 0xF;
    apply_combiner_op(t.colorOp, v);
  } else {
    t.alphaA = (v >> 13) & 7;
    t.alphaB = (v >> 10) & 7;
    t.alphaC = (v >> 7) & 7;
    t.alphaD = (v >> 4) & 7;
    t.tevSwapRas = v & 3;
    t.tevSwapTex = (v >> 2) & 3;
    apply_combiner_op(t.alphaOp, v);
  }
}

void apply_tev_register(u32 reg, u32 v) {
  const u32 n = (reg - kTevRegFirst) / 2;
  const bool red_alpha = (reg & 1) == 0;
  // Constant colours and TEV colours share these registers, and bit 23 tells them apart. Constants
  // are unsigned bytes, TEV colours signed 11-bit values. Even registers carry red and alpha, odd
  // ones blue and green: 0xE3 with 0x8FF000 sets green of constant 1 to 1.0 and blue to 0.
  if (v & (1u << 23)) {
    Color4& k = g_gxState.kColors[n];
    (red_alpha ? k[0] : k[2]) = channel(v & 0xFF);
    (red_alpha ? k[3] : k[1]) = channel((v >> 12) & 0xFF);
  } else {
    Color4& c = g_gxState.tevColors[n];
    (red_alpha ? c[0] : c[2]) = signed11(v & 0x7FF);
    (red_alpha ? c[3] : c[1]) = signed11((v >> 12) & 0x7FF);
  }
}

// Each register does two unrelated jobs: the low four bits are half of a swap table entry, the
// rest are constant selectors for two stages. Register 0xF9 has k = 3, so it sets blue and alpha
// of entry 1 and the selectors of stages 6 and 7.
void apply_konst(u32 reg, u32 v) {
  const u32 k = reg - kKonstFirst;
  TevSwapEntry& swap = g_gxState.tevSwapTable[k / 2];
  if ((k & 1) == 0) {
    swap.r = v & 3;
    swap.g = (v >> 2) & 3;
  } else {
    swap.b = v & 3;
    swap.a = (v >> 2) & 3;
  }
  g_gxState.tevStages[2 * k].kcSel = (v >> 4) & 0x1F;
  g_gxState.tevStages[2 * k].kaSel = (v >> 9) & 0x1F;
  g_gxState.tevStages[2 * k + 1].kcSel = (v >> 14) & 0x1F;
  g_gxState.tevStages[2 * k + 1].kaSel = (v >> 19) & 0x1F;
}

// Map of a texture register and which of its words it is, or nothing for registers outside them.
struct TexRegister {
  u32 map;
  u32 word;  // 0 mode0, 1 mode1, 2 image0, 3 image1, 4 image2, 5 image3, 6 tlut
};
std::optional<TexRegister> tex_register(u32 reg) {
  // Four maps for each word, seven words in a block: 0xA9 is 9 past 0xA0, which gives map 9 % 4 +
  // 4 = 5 and word 9 / 4 = 2, image0.
  if (reg >= 0x80 && reg <= 0x9B) return TexRegister{(reg - 0x80) % 4, (reg - 0x80) / 4};
  if (reg >= 0xA0 && reg <= 0xBB) return TexRegister{(reg - 0xA0) % 4 + 4, (reg - 0xA0) / 4};
  return std::nullopt;
}

void apply_tex_register(TexRegister tex, u32 word, u32 v) {
  GXState& s = g_gxState;
  GXTexObj_& obj = s.texObjs[tex.map];
  switch (tex.word) {
    case 0: obj.mode0 = word; break;
    case 1: obj.mode1 = word; break;
    case 2:
      obj.image0 = word;
      obj.width = (v & 0x3FF) + 1;
      obj.height = ((v >> 10) & 0x3FF) + 1;
      // -1 tells readers to take the format from the image0 bits, as GXLoadTexObj() does. A new
      // image0 or image3 word also drops the host pointer and identity, because they belonged to
      // the previous texture.
      obj.format = -1;
      obj.data = nullptr;
      obj.id = 0;
      obj.generation = 0;
      obj.flags = kObjNoStableIdentity;
      break;
    case 5:
      obj.image3 = word;
      obj.data = nullptr;
      obj.id = 0;
      obj.generation = 0;
      obj.flags = kObjNoStableIdentity;
      break;
    case 6:
      s.mapTlutBound[tex.map] = 1;
      s.mapTlutTmem[tex.map] = static_cast<u16>(v & 0x3FF);
      s.mapTlutFormat[tex.map] = (v >> 10) & 3;
      break;
    default: return;
  }
  // Set here and not through apply(), since words that change nothing return before this point.
  s.stateDirty = true;
}

// Loads a palette from guest memory into the entry for its texture memory offset. Sizes count
// blocks of 32 bytes, or 16 entries of two bytes: 16 blocks are 512 bytes and 256 entries. If the
// address does not resolve, the earlier entry stays as it was.
void load_tlut(u32 word, u32 v) {
  GXState& s = g_gxState;
  const u32 offset = v & 0x3FF;
  const u32 blocks = (v >> 10) & 0x7FF;
  const u32 source = s.bpRegs[kTlutSource];
  if (blocks != 0) {
    const u8* host = nullptr;
    // The source register counts in units of 32 bytes. The mask also removes the register number
    // from the top: 0x64001000 becomes address 0x00020000.
    u32 available = 0;
    if (trelk::resolve_guest_address((source << 5) & 0x1FFFFFE0, blocks * 32, trelk::AddressSpace::Physical,
                                     trelk::ResourceKind::Tlut, &host, &available)) {
      GXTlutObj_& tlut = s.tmemTluts[offset];
      tlut.tlutReg = word;
      tlut.loadReg = source;
      tlut.numEntries = static_cast<u16>(16 * blocks);
      tlut.data = host;
      // The high bit sets these ids apart from the ones GXInitTlutObj() counts up from 1. The
      // generation changes on every load, since the bytes may differ at the same offset, and skips
      // 0 when it wraps.
      tlut.id = offset | 0x80000000u;
      tlut.generation = tlut.generation + 1 == 0 ? 1 : tlut.generation + 1;
      tlut.flags &= static_cast<u8>(~kObjNoStableIdentity);
    }
  }
  if (offset <= 19) {
    s.tlutObjs[offset].loadReg = source;
    // Here the same bits are read as an entry count minus one, the way GXLoadTlut() packs them.
    s.tlutObjs[offset].numEntries = static_cast<u16>(((v >> 10) & 0x3FF) + 1);
  }
}

u32 copy_texture_format(u32 v) {
  // The format number is split: bits 4-6 are its low three bits and bit 3 is its top bit. A word
  // of 0x30 gives 3, which becomes format 35, or 3 when the intensity bit 15 is set.
  const u32 f = ((v >> 4) & 7) | (v & 8);
  const bool intensity = (v >> 15) & 1;
  constexpr u32 kFormats[] = {32, 1, 34, 35, 4, 5, 6, 39, 40, 41, 42, 43, 44, 6, 6, 6};
  constexpr u32 kIntensityFormats[] = {0, 1, 2, 3, 4, 5, 6, 39, 1, 41, 42, 43, 44, 6, 6, 6};
  if (f == 11 && g_gxState.pixelFormat == 3) return GX_TF_Z16;
  return intensity ? kIntensityFormats[f] : kFormats[f];
}

void execute_copy(u32 v) {
  EfbCopyState& copy = g_gxState.efbCopy;
  if (v & (1u << 14)) {
    kFifoLog.warn("STUB: display copy is not implemented");
    return;
  }
  // A write to the destination register is masked to 29 bits and cannot produce this value, so it
  // marks a destination that did not come from that register. Format, size and host pointer are
  // then left as they stand.
  if (copy.dstAddress != 0xFFFFFFFF) {
    copy.texFormat = copy_texture_format(v);
    u32 width = std::max(copy.srcWidth, 1u);
    u32 height = std::max(copy.srcHeight, 1u);
    // Bit 9 halves the copy, rounding up so that an odd edge is kept: 5 pixels become 3.
    if (v & (1u << 9)) {
      width = (width + 1) / 2;
      height = (height + 1) / 2;
    }
    copy.dstWidth = width;
    copy.dstHeight = height;
    copy.copyRequested = true;
    u32 size = 1;
    if (width <= 0xFFFF && height <= 0xFFFF)
      size = std::max(tex_buffer_size(width, height, copy.texFormat, false, 0), 1u);
    const u8* host = nullptr;
    u32 available = 0;
    if (trelk::resolve_guest_address(copy.dstAddress, size, trelk::AddressSpace::Physical,
                                     trelk::ResourceKind::CopyDestination, &host, &available)) {
      copy.dstHost = const_cast<u8*>(host);
    }
  }
  if (copy.dstHost == nullptr) {
    kFifoLog.warn("Skipping GXCopyTex with unresolved destination");
    return;
  }
  frame_sink().copy_texture(copy.dstHost, (v >> 11) & 1);
}

// Applies an accepted register word to the decoded state.
void apply(u32 reg, u32 word) {
  GXState& s = g_gxState;
  const u32 v = word & 0xFFFFFF;
  // Says whether the draw state must be rebuilt. Branches that only record copy settings, run an
  // action or mark their own state clear it, as do registers not decoded here.
  bool dirty = true;
  if (reg == kGenMode) {
    apply_gen_mode(v);
  } else if (reg >= kIndMtxFirst && reg <= kIndMtxLast) {
    apply_ind_matrix(reg, v);
  } else if (reg >= kIndCmdFirst && reg < kIndCmdFirst + 16) {
    apply_ind_cmd(reg - kIndCmdFirst, v);
  } else if (reg == kScissorTL || reg == kScissorBR || reg == kScissorOffset) {
    machine_raster_state.dirty = true;
    dirty = false;
  } else if (reg == kLinePointSize) {
    s.lineWidth = static_cast<u8>(v & 0xFF);
    s.pointSize = static_cast<u8>((v >> 8) & 0xFF);
    s.lineTexOffset = (v >> 16) & 7;
    s.pointTexOffset = (v >> 19) & 7;
    s.lineHalfAspect = (v >> 22) & 1;
  } else if (reg == kIndScale0 || reg == kIndScale1) {
    const u32 first = reg == kIndScale0 ? 0 : 2;
    for (u32 i = 0; i < 2; ++i) {
      s.indStages[first + i].scaleS = (v >> (8 * i)) & 0xF;
      s.indStages[first + i].scaleT = (v >> (8 * i + 4)) & 0xF;
    }
  } else if (reg == kIndOrder) {
    for (u32 n = 0; n < 4; ++n) {
      s.indStages[n].texMap = (v >> (6 * n)) & 7;
      s.indStages[n].texCoord = (v >> (6 * n + 3)) & 7;
    }
  } else if (reg >= kTevOrderFirst && reg < kTevOrderFirst + 8) {
    apply_tev_order(reg - kTevOrderFirst, v);
  } else if (reg >= kTexCoordScaleFirst && reg < kTexCoordScaleFirst + 16) {
    apply_tex_coord_scale(reg, v);
  } else if (reg == kZMode) {
    s.depthCompare = v & 1;
    s.depthFunc = (v >> 1) & 7;
    s.depthUpdate = (v >> 4) & 1;
  } else if (reg == kBlendMode) {
    apply_blend_mode(v);
  } else if (reg == kConstAlpha) {
    // 0xFFFFFFFF means that no constant alpha is written; real values stay within 0 to 255.
    s.dstAlpha = (v & (1u << 8)) ? v & 0xFF : 0xFFFFFFFF;
    // The pixel format depends on this register and on PE control, so a write to either one
    // decodes it again with the stored value of the other.
    s.pixelFormat = decode_pixel_fmt(s.bpRegs[kPeControl], word);
  } else if (reg == kPeControl) {
    s.pixelFormat = decode_pixel_fmt(word, s.bpRegs[kConstAlpha]);
    s.zFormat = (v >> 3) & 7;
    s.zCompareBeforeTexture = (v >> 6) & 1;
  } else if (reg == kCopySrcOrigin) {
    s.efbCopy.srcLeft = v & 0x3FF;
    s.efbCopy.srcTop = (v >> 10) & 0x3FF;
    dirty = false;
  } else if (reg == kCopySrcSize) {
    s.efbCopy.srcWidth = (v & 0x3FF) + 1;
    s.efbCopy.srcHeight = ((v >> 10) & 0x3FF) + 1;
    dirty = false;
  } else if (reg == kCopyDst) {
    s.efbCopy.dstAddress = (v << 5) & 0x1FFFFFFF;
    dirty = false;
  } else if (reg == kClearAR) {
    s.clearColor[0] = channel(v & 0xFF);
    s.clearColor[3] = channel((v >> 8) & 0xFF);
  } else if (reg == kClearGB) {
    s.clearColor[2] = channel(v & 0xFF);
    s.clearColor[1] = channel((v >> 8) & 0xFF);
  } else if (reg == kClearZ) {
    s.clearDepth = v;
  } else if (reg == kCopyExecute) {
    execute_copy(v);
    dirty = false;
  } else if (reg == kTlutLoad) {
    load_tlut(word, v);
    dirty = false;
  } else if (const auto tex = tex_register(reg)) {
    apply_tex_register(*tex, word, v);
    dirty = false;
  } else if (reg >= kTevColorFirst && reg < kTevColorFirst + 32) {
    apply_tev_combiner(reg, v);
  } else if (reg >= kTevRegFirst && reg < kTevRegFirst + 8) {
    apply_tev_register(reg, v);
  } else if (reg == kFogA) {
    s.fog.rawA = word;
    update_fog_ab();
  } else if (reg == kFogBMagnitude) {
    s.fog.rawBMagnitude = word;
    update_fog_ab();
  } else if (reg == kFogBShift) {
    s.fog.rawBShift = word;
    update_fog_ab();
  } else if (reg == kFogC) {
    s.fog.type = (v >> 21) & 7;
    s.fog.c = fog_float(v);
  } else if (reg == kFogColor) {
    s.fog.color = {channel((v >> 16) & 0xFF), channel((v >> 8) & 0xFF), channel(v & 0xFF), 1.0f};
  } else if (reg == kAlphaCompare) {
    s.alphaCompare.ref0 = v & 0xFF;
    s.alphaCompare.ref1 = (v >> 8) & 0xFF;
    s.alphaCompare.comp0 = (v >> 16) & 7;
    s.alphaCompare.comp1 = (v >> 19) & 7;
    s.alphaCompare.op = (v >> 22) & 3;
  } else if (reg >= kKonstFirst && reg < kKonstFirst + 8) {
    apply_konst(reg, v);
  } else {
    dirty = false;
  }
  if (dirty) s.stateDirty = true;
}

}  // namespace

// Formats 0 to 3 stand for themselves and 5 becomes 7. Format 4 is refined by bits 9-10 of the
// second register: subtypes 1 and 2 give 5 and 6, others stay 4. Formats 6 and 7 are logged and
// treated as 0.
u32 decode_pixel_fmt(u32 pe_control, u32 color_mode1) {
  const u32 f = pe_control & 7;
  if (f <= 3) return f;
  if (f == 5) return 7;
  if (f == 4) {
    const u32 subtype = (color_mode1 >> 9) & 3;
    if (subtype == 1) return 5;
    if (subtype == 2) return 6;
    if (subtype == 3) kFifoLog.warn("command_processor: unsupported cmode1 pixel subtype {}", subtype);
    return 4;
  }
  kFifoLog.warn("command_processor: unsupported PE pixel format {}", f);
  return 0;
}

// Entry point for every BP word. It applies the write mask, drops repeats, ends the current batch
// and then decodes the value.
void handle_bp(u32 word) {
  GXState& s = g_gxState;
  const u32 reg = word >> 24;
  if (reg == kBpMaskRegister) {
    s.bpRegs[kBpMaskRegister] = word & kFullBpMask;
    return;
  }
  const u32 mask = s.bpRegs[kBpMaskRegister];
  // The mask holds for one write only. With mask 0x0000FF, a stored 0x123456 and a new 0xABCDEF
  // the result is 0x1234EF, and the next write replaces all bits again.
  s.bpRegs[kBpMaskRegister] = kFullBpMask;
  const u32 old = s.bpRegs[reg] & kFullBpMask;
  const u32 value = ((word & mask) | (old & ~mask)) & kFullBpMask;
  const u32 accepted = reg << 24 | value;

  // Asked before the repeat test, so the sink sees repeated writes as well.
  const bool taken_over = frame_sink().retail_bp(reg, value);
  // bpValid keeps a first write from passing as a repeat just because it equals the initial
  // contents. Copy and palette load are actions, so the same word has to run again.
  if (machine_mirrors.bpValid[reg] && s.bpRegs[reg] == accepted && reg != kCopyExecute && reg != kTlutLoad) {
    if (taken_over && !is_tex_image12(reg)) {
      machine_flush_batch();
      s.bpRegs[reg] = accepted;
    }
    return;
  }
  machine_mirrors.bpValid[reg] = 1;
  if (is_tex_image12(reg)) {
    s.bpRegs[reg] = accepted;
    return;
  }
  // Vertices already batched belong to the old state and must go out before the register changes.
  machine_flush_batch();
  s.bpRegs[reg] = accepted;
  // The sink has dealt with this write; the raw value is stored but the decoded state is left
  // alone.
  if (taken_over) return;
  apply(reg, accepted);
}

}  // namespace orlith::gx::fifo
