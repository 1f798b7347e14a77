// XF writes: transform-unit memory (matrices and lights) and registers (colour channels, texture
// coordinate generation, viewport, projection).
#include <algorithm>
#include <bit>

#include "base/big_endian.hpp"
#include "renderer/orlith/gx/command_processor.hpp"

namespace orlith::gx::fifo {
namespace {

using sablon::load_be32;

// Ends are exclusive and count 32-bit words. Ten position matrices of 12 words end at 120 and ten
// texture matrices at 240; ten normal matrices of 9 words take 0x5A, twenty post matrices 0xF0 and
// eight lights of 16 words 0x80. These spans must agree with the array sizes in the GX state,
// because the loaders index by them.
constexpr u32 kPosMtxEnd = 120;
constexpr u32 kTexMtxEnd = 240;
constexpr u32 kNrmMtxBase = 0x400;
constexpr u32 kNrmMtxEnd = 0x45A;
constexpr u32 kPostMtxBase = 0x500;
constexpr u32 kPostMtxEnd = 0x5F0;
constexpr u32 kLightBase = 0x600;
constexpr u32 kLightEnd = 0x680;
constexpr u32 kWordsPerMatrix = 12;

constexpr u32 kVertexSpec = 0x1008;
constexpr u32 kNumColors = 0x1009;
constexpr u32 kAmbient0 = 0x100A;
constexpr u32 kMaterial0 = 0x100C;
constexpr u32 kChannelCtrl0 = 0x100E;
constexpr u32 kMatrixIndexA = 0x1018;
constexpr u32 kMatrixIndexB = 0x1019;
constexpr u32 kViewport = 0x101A;
constexpr u32 kProjection = 0x1020;
constexpr u32 kNumTexGens = 0x103F;
constexpr u32 kTexGen0 = 0x1040;
constexpr u32 kPostTexGen0 = 0x1050;
constexpr u32 kViewportWords = 6;
constexpr u32 kProjectionWords = 7;
// The largest 24-bit depth value, 2^24 - 1.
constexpr f32 kDepthMax = 16777215.0f;
// The viewport's origin registers carry this offset in x and y, and `apply_viewport` takes it off
// again.
constexpr f32 kHardwareOrigin = 342.0f;

f32 word_f32(u32 word) { return std::bit_cast<f32>(word); }

// Red is in the top byte: 0xFF0000FF is opaque red, {1, 0, 0, 1}.
Color4 rgba8(u32 word) {
  return {static_cast<f32>(word >> 24) / 255.0f, static_cast<f32>((word >> 16) & 0xFF) / 255.0f,
          static_cast<f32>((word >> 8) & 0xFF) / 255.0f, static_cast<f32>(word & 0xFF) / 255.0f};
}

// Places word k of a matrix-row load at address a + k; words past the row's end are dropped.
template <std::size_t N>
void load_matrix_words(std::array<Mat3x4, N>& matrices, u32 row_base, u32 row_end, u32 address, const u8* values,
                       u32 count) {
  for (u32 k = 0; k < count && address + k < row_end; ++k) {
    // A load may start inside a matrix. For texture matrices, address 133 is word 13: matrix 1,
    // row 0, column 1.
    const u32 word = address + k - row_base;
    matrices[word / kWordsPerMatrix][word % kWordsPerMatrix / 4][word % 4] = word_f32(load_be32(values + 4 * k));
  }
}

void load_pos_matrix_words(u32 address, const u8* values, u32 count) {
  // Stops at the end of the position matrices, so a longer load does not run on into the texture
  // matrices. Address 17 is matrix 1, row 1, column 1.
  for (u32 k = 0; k < count && address + k < kPosMtxEnd; ++k) {
    const u32 word = address + k;
    g_gxState.posNrmMatrices[word / kWordsPerMatrix].pos[word % kWordsPerMatrix / 4][word % 4] =
        word_f32(load_be32(values + 4 * k));
  }
}

// Expects the load to start on a matrix boundary, such as 0x409 for matrix 1: the first value goes
// to element 0, and words past the ninth are dropped. The fourth column is left alone, as normals
// have three.
void load_nrm_matrix(u32 address, const u8* values, u32 count) {
  auto& nrm = g_gxState.posNrmMatrices[(address - kNrmMtxBase) / 9].nrm;
  for (u32 i = 0; i < std::min<u32>(count, 9); ++i) nrm[i / 3][i % 3] = word_f32(load_be32(values + 4 * i));
}

void load_light(u32 address, const u8* values, u32 count) {
  LightState& light = g_gxState.lights[(address - kLightBase) / 16];
  for (u32 k = 0; k < count; ++k) {
    // The low four bits are the register within a light, since the base is a multiple of 16: 0x613
    // is the colour of light 1. Registers 0 to 2 match no branch and are ignored, and a load stops
    // at the light's end instead of entering the next.
    const u32 reg = (address & 15) + k;
    if (reg > 15) break;
    const u32 word = load_be32(values + 4 * k);
    const f32 value = word_f32(word);
    // The colour is four packed bytes, while the other registers read here are floats.
    if (reg == 3) {
      light.color = rgba8(word);
    } else if (reg >= 4 && reg <= 6) {
      light.cosAtt[reg - 4] = value;
    } else if (reg >= 7 && reg <= 9) {
      light.distAtt[reg - 7] = value;
    } else if (reg >= 10 && reg <= 12) {
      light.pos[reg - 10] = value;
    } else if (reg >= 13) {
      light.dir[reg - 13] = value;
    }
  }
}

// Indexed by the five-bit source row. Rows 13 to 31 have no entry and leave the generator's source
// unchanged.
constexpr u32 kTexGenSourceOfRow[] = {0, 1, 19, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

void apply_texgen(u32 index, u32 v) {
  TexGenConfig& gen = g_gxState.texGens[index];
  const u32 kind = (v >> 4) & 7;
  // These kinds take a colour channel as source, so they return before the row field can overwrite
  // it.
  if (kind == 2 || kind == 3) {
    gen.type = kTexGenSrtg;
    gen.embossSrc = static_cast<u8>((v >> 12) & 7);
    gen.src = kind == 2 ? kTexGenSrcColor0 : kTexGenSrcColor1;
    return;
  }
  if (kind == 0) {
    gen.type = (v & 2) ? kTexGenMtx3x4 : kTexGenMtx2x4;
  } else if (kind == 1) {
    // The three-bit light number is added to the first bump type, so light 2 gives `kTexGenBump0`
    // + 2. Kinds 4 to 7 match no branch and keep the previous type.
    gen.type = kTexGenBump0 + ((v >> 15) & 7);
  }
  gen.embossSrc = static_cast<u8>((v >> 12) & 7);
  const u32 row = (v >> 7) & 0x1F;
  if (row < std::size(kTexGenSourceOfRow)) gen.src = kTexGenSourceOfRow[row];
}

void apply_channel_ctrl(u32 channel, u32 v) {
  ColorChannelConfig& config = g_gxState.colorChannelConfigs[channel];
  config.matSrc = v & 1;
  config.lightingEnabled = static_cast<u8>((v >> 1) & 1);
  config.ambSrc = (v >> 6) & 1;
  config.diffFn = (v >> 7) & 3;
  // Bit 10 counts only while bit 9 enables attenuation; otherwise the function is 2, whatever bit
  // 10 says.
  config.attnFn = (v & (1u << 9)) ? (v >> 10) & 1 : 2;
  // The light mask is split in the register: bits 2 to 5 are lights 0 to 3 and bits 11 to 14 are
  // lights 4 to 7. A value of 0x0804 gives 0x11, lights 0 and 4.
  g_gxState.colorChannelStates[channel].lightMask = ((v >> 2) & 0xF) | (((v >> 11) & 0xF) << 4);
}

// Applies one register and returns false for those it does not handle, so that the caller does not
// mark the state dirty for them.
bool apply_register(u32 reg, u32 v) {
  GXState& s = g_gxState;
  if (reg == kNumColors) {
    s.numChans = static_cast<u8>(v & 0xFF);
  } else if (reg == kAmbient0 || reg == kAmbient0 + 1) {
    const u32 channel = reg - kAmbient0;
    // One register sets a colour channel and its alpha partner: 0x100B writes channels 1 and 3.
    s.colorChannelStates[channel].ambColor = s.colorChannelStates[channel + 2].ambColor = rgba8(v);
  } else if (reg == kMaterial0 || reg == kMaterial0 + 1) {
    const u32 channel = reg - kMaterial0;
    s.colorChannelStates[channel].matColor = s.colorChannelStates[channel + 2].matColor = rgba8(v);
  } else if (reg >= kChannelCtrl0 && reg < kChannelCtrl0 + 4) {
    apply_channel_ctrl(reg - kChannelCtrl0, v);
  } else if (reg == kMatrixIndexA) {
    // The index counts matrix rows, three to a matrix, so 6 selects matrix 2. The texture indexes
    // in the next line stay in rows.
    s.currentPosMatrix = (v & 0x3F) / 3;
    for (u32 t = 0; t < 4; ++t) s.texGens[t].mtx = (v >> (6 + 6 * t)) & 0x3F;
  } else if (reg == kMatrixIndexB) {
    // Coordinates 4 to 7 start at bit 0 here, whereas the first register gives its low six bits to
    // the position matrix.
    for (u32 t = 0; t < 4; ++t) s.texGens[4 + t].mtx = (v >> (6 * t)) & 0x3F;
  } else if (reg == kNumTexGens) {
    s.numTexGens = static_cast<u8>(v & 0xFF);
  } else if (reg >= kTexGen0 && reg < kTexGen0 + 8) {
    apply_texgen(reg - kTexGen0, v);
  } else if (reg >= kPostTexGen0 && reg < kPostTexGen0 + 8) {
    TexGenConfig& gen = s.texGens[reg - kPostTexGen0];
    // The offset moves post matrices into a number range of their own, starting at
    // `kFirstPostTexMtx`.
    gen.postMtx = (v & 0x3F) + kFirstPostTexMtx;
    gen.normalize = static_cast<u8>((v >> 8) & 1);
  } else {
    return false;
  }
  return true;
}

void apply_viewport(const u8* values) {
  RetailRaster& raster = machine_raster_state;
  for (u32 i = 0; i < kViewportWords; ++i) raster.viewport[i] = word_f32(load_be32(values + 4 * i));
  raster.viewportValid = true;
  raster.dirty = true;
  const auto [sx, sy, sz, ox, oy, oz] = raster.viewport;
  // The registers hold half sizes and a centre, with y pointing up. With sx 320 and ox 662, left
  // is 662 - 342 - 320 = 0 and width 640; with sy -240 and oy 582, top is 0 and height 480. Depth
  // has its far value in oz and its range in sz, so both at 16777215 give near 0 and far 1.
  set_logical_viewport(webgpu::Viewport{ox - kHardwareOrigin - sx, oy - kHardwareOrigin + sy, 2 * sx, -2 * sy,
                                        std::clamp(oz - sz, 0.0f, kDepthMax) / kDepthMax,
                                        std::clamp(oz, 0.0f, kDepthMax) / kDepthMax});
}

void apply_projection(const u8* values) {
  f32 p[6];
  for (u32 i = 0; i < 6; ++i) p[i] = word_f32(load_be32(values + 4 * i));
  const u32 type = load_be32(values + 24);
  Mat4x4 m{};
  m[0][0] = p[0];
  m[1][1] = p[2];
  m[2][2] = p[4];
  m[2][3] = p[5];
  // Type 1 is orthographic: the offsets are translations in the last column and w stays 1.
  // Otherwise the projection is perspective: the offsets scale with z, and w becomes -z.
  if (type == 1) {
    m[0][3] = p[1];
    m[1][3] = p[3];
    m[3][3] = 1;
  } else {
    m[0][2] = p[1];
    m[1][2] = p[3];
    m[3][2] = -1;
  }
  g_gxState.projection = m;
  g_gxState.projectionType = type;
  // The raster state keeps its own copy with its own dirty flag, so both must be updated together.
  machine_raster_state.projection = m;
  machine_raster_state.projectionValid = true;
  machine_raster_state.dirty = true;
  g_gxState.stateDirty = true;
}

bool within_mirror(u32 address, u32 count) {
  // The whole load must lie in the mirror: one word at 0x1019 does, two do not. The 64-bit sum
  // keeps a large count from wrapping into range.
  return address >= kXfRegisterBase && u64{address} + count <= kXfRegisterBase + kXfMirroredRegisters;
}

}  // namespace

// Routes a load to transform memory by its start address alone; the loaders cut off what passes
// the end of their block. It returns false for addresses in none of the blocks, registers
// included, without marking the state dirty.
bool copy_xf_data(u32 address, const u8* values, u32 count) {
  GXState& s = g_gxState;
  if (address < kPosMtxEnd) {
    load_pos_matrix_words(address, values, count);
  } else if (address < kTexMtxEnd) {
    load_matrix_words(s.texMtxs, kPosMtxEnd, kTexMtxEnd, address, values, count);
  } else if (address >= kNrmMtxBase && address < kNrmMtxEnd) {
    load_nrm_matrix(address, values, count);
  } else if (address >= kPostMtxBase && address < kPostMtxEnd) {
    load_matrix_words(s.postTexMtxs, kPostMtxBase, kPostMtxEnd, address, values, count);
  } else if (address >= kLightBase && address < kLightEnd) {
    load_light(address, values, count);
  } else {
    return false;
  }
  s.stateDirty = true;
  return true;
}

void handle_xf(u32 address, u32 count, const u8* values) {
  if (within_mirror(address, count)) {
    bool unchanged = true;
    for (u32 k = 0; k < count && unchanged; ++k) {
      unchanged = g_gxState.xfRegs[address - kXfRegisterBase + k] == load_be32(values + 4 * k);
    }
    // Returning before the flush lets a repeated register load leave the current batch whole.
    if (unchanged) return;
  }
  // Must precede the first state change, so that draws already batched are not recorded with the
  // new values.
  machine_flush_batch();
  if (copy_xf_data(address, values, count) || address < kXfRegisterBase) return;
  const u64 end = u64{address} + count;
  // The viewport is applied only when one load covers all six of its words. A load starting at
  // 0x1018 has them two words in, at byte 8.
  if (address <= kViewport && end >= kViewport + kViewportWords) apply_viewport(values + 4 * (kViewport - address));
  if (address <= kProjection && end >= kProjection + kProjectionWords) {
    apply_projection(values + 4 * (kProjection - address));
  }
  for (u32 k = 0; k < count; ++k) {
    const u64 reg = u64{address} + k;
    const u32 value = load_be32(values + 4 * k);
    if (reg < kXfRegisterBase + kXfMirroredRegisters) {
      u32& mirror = g_gxState.xfRegs[reg - kXfRegisterBase];
      // An unchanged mirrored register is skipped on its own, even when others in the same load
      // differ. Registers above the mirror, such as the texture generators, are applied each time.
      if (mirror == value) continue;
      mirror = value;
    }
    // The viewport and projection were handled as whole groups above, and the vertex specification
    // needs nothing beyond its mirror entry.
    if (reg == kVertexSpec || (reg >= kViewport && reg < kViewport + kViewportWords) ||
        (reg >= kProjection && reg < kProjection + kProjectionWords)) {
      continue;
    }
    if (apply_register(static_cast<u32>(reg), value)) g_gxState.stateDirty = true;
  }
}

}  // namespace orlith::gx::fifo
