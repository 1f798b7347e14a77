// Pixel-engine calls: fog, blending, write masks, dithering, destination alpha, depth, pixel format
// and the field controls.
#include <bit>
#include <cmath>

#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/log_modules.hpp"

using namespace orlith::gx::api;

namespace {

// Turns fog, blend, depth and pixel format settings into BP words that are written immediately.
// Settings that share a register are edited in its mirror word and sent whole, so a call leaves
// its neighbours' bits intact; fog and the field mask are built from the arguments alone. Changing
// the pixel format can also alter the general mode word, which is only marked dirty here.
constexpr f32 kFogBScale = 8388638.0f;

// Bits 12-31 of the single-precision encoding moved down to bits 0-19 (low mantissa bits dropped).
u32 fog_float20(f32 value) { return std::bit_cast<u32>(value) >> 12; }

u32 fog_color_word(GXColor color) { return 0xF2000000u | u32{color.r} << 16 | u32{color.g} << 8 | color.b; }

}  // namespace

// Derives the a, b and c coefficients, with b scaled towards 0.5 to 1 and its power of two kept in
// shift. GXInit's start 0, end 1, near 0.1 and far 1 give b = 1.111, halved once to 0.556; shift
// is 2 and a = 0.111 is divided by 4. Equal planes would divide by zero, so they get fixed values.
void GXSetFog(u32 type, f32 start_z, f32 end_z, f32 near_z, f32 far_z, GXColor color) {
  f32 a;
  f32 b;
  f32 c;
  s32 shift;
  if (near_z == far_z || start_z == end_z) {
    a = 0;
    b = 0.5f;
    c = 0;
    shift = 1;
  } else {
    a = (near_z * far_z) / ((far_z - near_z) * (end_z - start_z));
    b = far_z / (far_z - near_z);
    c = start_z / (end_z - start_z);
    // Halving infinity, or doubling zero or a negative number, would never end the loops below.
    if (b > 0 && std::isfinite(b)) {
      s32 e = 0;
      while (b > 1) {
        b *= 0.5f;
        ++e;
      }
      while (b < 0.5f) {
        b *= 2;
        --e;
      }
      shift = e + 1;
    } else {
      shift = 1;
    }
  }
  // The modulo keeps the shift count in 0-31, the range C++ defines for a 32-bit value.
  const f32 divisor = static_cast<f32>(static_cast<s32>(1u << (static_cast<u32>(shift) % 32)));
  a /= divisor;
  write_bp(0xEE000000u | fog_float20(a));
  write_bp(0xEF000000u | (static_cast<u32>(static_cast<s64>(b * kFogBScale)) & 0xFFFFFF));
  write_bp(0xF0000000u | (static_cast<u32>(shift) & 0xFFFFFF));
  // c occupies bits 0-19, leaving the fog type to start at bit 21.
  write_bp(0xF1000000u | ((fog_float20(c) | type << 21) & 0xFFFFFF));
  write_bp(fog_color_word(color));
  __gx->bpWritePending = 1;
}

void GXSetFogColor(GXColor color) {
  write_bp(fog_color_word(color));
  __gx->bpWritePending = 1;
}

// Packs ten 12-bit entries into five registers, two per word; entries 2 and 3 go to 0xEA. The
// table is read only when enabled, so a null table is fine otherwise.
void GXSetFogRangeAdj(u8 enable, u16 center, const u16* table) {
  if (enable) {
    for (u32 i = 0; i < 10; i += 2) {
      write_bp((0xE9u + i / 2) << 24 | (table[i] & 0xFFFu) | (table[i + 1] & 0xFFFu) << 12);
    }
  }
  // Bit 10 carries the enable flag, so center must be at most 681 for the sum to stay below it.
  write_bp(0xE8000000u | set_field(u32{center} + 342, 10, 1, enable));
  __gx->bpWritePending = 1;
}

void GXSetBlendMode(u32 type, u32 src_factor, u32 dst_factor, u32 logic_op) {
  u32 word = __gx->blendModeWord;
  // Type 3 sets the ordinary blend bit as well as bit 11, while type 2 sets only bit 1. Bits 2-4
  // belong to dithering and the write masks and are left alone.
  word = set_field(word, 0, 1, type == 1 || type == 3);
  word = set_field(word, 1, 1, type == 2);
  word = set_field(word, 11, 1, type == 3);
  word = set_field(word, 5, 3, dst_factor);
  word = set_field(word, 8, 3, src_factor);
  word = set_field(word, 12, 4, logic_op);
  __gx->blendModeWord = word;
  write_bp(word);
  __gx->bpWritePending = 1;
}

namespace {

void set_blend_bit(u32 bit, u8 enable) {
  __gx->blendModeWord = set_field(__gx->blendModeWord, bit, 1, enable);
  write_bp(__gx->blendModeWord);
  __gx->bpWritePending = 1;
}

}  // namespace

void GXSetColorUpdate(u8 enable) { set_blend_bit(3, enable); }
void GXSetAlphaUpdate(u8 enable) { set_blend_bit(4, enable); }
void GXSetDither(u8 enable) { set_blend_bit(2, enable); }

void GXSetDstAlpha(u8 enable, u8 alpha) {
  // Only bits 0-8 change; bits 9-10 hold the format detail stored by GXSetPixelFmt.
  __gx->constAlphaWord = set_field(set_field(__gx->constAlphaWord, 0, 8, alpha), 8, 1, enable);
  write_bp(__gx->constAlphaWord);
  __gx->bpWritePending = 1;
}

void GXSetZMode(u8 compare, u32 func, u8 update) {
  u32 word = set_field(__gx->depthModeWord, 0, 1, compare);
  word = set_field(word, 1, 3, func);
  word = set_field(word, 4, 1, update);
  __gx->depthModeWord = word;
  write_bp(word);
  __gx->bpWritePending = 1;
}

void GXSetZCompLoc(u8 before_texture) {
  __gx->peControlWord = set_field(__gx->peControlWord, 6, 1, before_texture);
  write_bp(__gx->peControlWord);
  __gx->bpWritePending = 1;
}

void GXSetPixelFmt(u32 pixel_format, u32 z_format) {
  if (pixel_format > 7) orlith::gx::kGxLog.fatal("GXSetPixelFmt: unsupported pixel format {}", pixel_format);
  // Formats 4, 5 and 6 share code 4 and are told apart by the two bits written further down. The
  // range check comes first because the table has eight entries.
  constexpr u32 kCodes[] = {0, 1, 2, 3, 4, 4, 4, 5};
  const u32 code = kCodes[pixel_format];
  const u32 word = set_field(set_field(__gx->peControlWord, 0, 3, code), 3, 3, z_format);
  // An unchanged word is not resent. The general mode bit cannot go stale, since format 2 is the
  // only one with code 2 and switching to or from it always changes the word.
  if (word != __gx->peControlWord) {
    __gx->peControlWord = word;
    write_bp(word);
    __gx->genModeWord = set_field(__gx->genModeWord, 9, 1, pixel_format == 2);
    __gx->dirtyGroups |= kDirtyGenMode;
  }
  // Kept outside the comparison above because moving from format 4 to 5 leaves the control word
  // unchanged and alters only these bits.
  if (code == 4) {
    __gx->constAlphaWord = set_field(__gx->constAlphaWord, 9, 2, pixel_format & 3);
    write_bp(__gx->constAlphaWord);
  }
  __gx->bpWritePending = 1;
}

void GXSetFieldMask(u8 odd, u8 even) {
  write_bp(0x44000000u | (u32{odd} << 1 | even));
  __gx->bpWritePending = 1;
}

void GXSetFieldMode(u8 field_mode, u8 half_aspect) {
  __gx->linePointSizeWord = set_field(__gx->linePointSizeWord, 22, 1, half_aspect);
  write_bp(__gx->linePointSizeWord);
  // Texture state is flushed on both sides of the field mode write, so that write stays between
  // the two flushes.
  __GXFlushTextureState();
  write_bp(0x68000000u | field_mode);
  __GXFlushTextureState();
}
