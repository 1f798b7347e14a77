// Indirect texturing calls: stage count, orders, coordinate scales, matrices and the indirect command
// of each TEV stage with its presets.
#include <bit>

#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"

using namespace orlith::gx::api;

namespace {

// Wrap code next after the tile codes 1 to 5 that tile_wrap produces; the presets also pass it to
// drop the regular coordinate.
constexpr u32 kWrapZero = 6;

// Packs one stage's indirect command. The fields fill bits 0 to 20 and the top byte selects the
// register, 0x10 plus the stage, so stage 2 yields 0x12 there.
u32 indirect_word(u32 stage, u32 ind_stage, u32 format, u32 bias_sel, u32 matrix_sel, u32 wrap_s, u32 wrap_t,
                  u8 add_prev, u8 use_orig_lod, u32 alpha_sel) {
  u32 word = 0;
  word = set_field(word, 0, 2, ind_stage);
  word = set_field(word, 2, 2, format);
  word = set_field(word, 4, 3, bias_sel);
  word = set_field(word, 7, 2, alpha_sel);
  word = set_field(word, 9, 4, matrix_sel);
  word = set_field(word, 13, 3, wrap_s);
  word = set_field(word, 16, 3, wrap_t);
  word = set_field(word, 19, 1, use_orig_lod);
  word = set_field(word, 20, 1, add_prev);
  return (0x10u + stage) << 24 | (word & 0xFFFFFF);
}

// Maps a power of two from 16 to 256 to a code from 5 down to 1: 64 has six trailing zeros, giving
// 9 - 6 = 3. Any other size, such as 48 or 0, falls back to kWrapZero.
u32 tile_wrap(u16 size) {
  if (size >= 16 && size <= 256 && std::has_single_bit(size)) return 9 - static_cast<u32>(std::countr_zero(size));
  return kWrapZero;
}

}  // namespace

void GXSetNumIndStages(u8 count) {
  __gx->genModeWord = set_field(__gx->genModeWord, 16, 3, count);
  // The texture map mask is derived from the stage count, so it has to be recomputed along with
  // the mode word.
  __gx->dirtyGroups |= kDirtyBpMask | kDirtyGenMode;
}

void GXSetIndTexOrder(u32 stage, u32 coord, u32 map) {
  if (stage < 4) {
    // Each stage owns six bits, the map below the coordinate: stage 2 puts its map at bits 12 to
    // 14 and its coordinate at 15 to 17.
    __gx->indOrderWord = set_field(set_field(__gx->indOrderWord, 6 * stage, 3, map), 6 * stage + 3, 3, coord);
  }
  write_bp(__gx->indOrderWord);
  // The map mask and the coordinate scales both follow from this word and are refreshed at the
  // next flush.
  __gx->dirtyGroups |= kDirtySuTexRegs | kDirtyBpMask;
  __gx->bpWritePending = 1;
}

void GXSetIndTexCoordScale(u32 stage, u32 scale_s, u32 scale_t) {
  // Two stages share a word: 0 and 1 use the first, 2 and 3 the second, with the odd stage in the
  // upper byte.
  u32& word = stage <= 1 ? __gx->indScaleWord0 : __gx->indScaleWord1;
  if (stage < 4) {
    const u32 shift = (stage & 1) ? 8 : 0;
    word = set_field(set_field(word, shift, 4, scale_s), shift + 4, 4, scale_t);
  }
  write_bp(word);
  __gx->bpWritePending = 1;
}

void GXSetIndTexMtx(u32 matrix, const f32 m[2][3], s8 scale_exp) {
  // The biased exponent is spread over the three registers, two bits each from the lowest up. A
  // scale_exp of 0 gives 17, binary 010001, sent as 1, 0, 1.
  const u32 e = static_cast<u32>(scale_exp + 17);
  for (u32 k = 0; k < 3; ++k) {
    const s32 row0 = static_cast<s32>(m[0][k] * 1024.0f);
    const s32 row1 = static_cast<s32>(m[1][k] * 1024.0f);
    write_bp((0x06u + 3 * (matrix - 1) + k) << 24 | (static_cast<u32>(row0) & 0x7FF) |
             ((static_cast<u32>(row1) << 11) & 0x3FF800) | ((e >> (2 * k)) & 3) << 22);
  }
  __gx->bpWritePending = 1;
}

void GXSetTevIndirect(u32 stage, u32 ind_stage, u32 format, u32 bias_sel, u32 matrix_sel, u32 wrap_s, u32 wrap_t,
                      u8 add_prev, u8 use_orig_lod, u32 alpha_sel) {
  write_bp(
      indirect_word(stage, ind_stage, format, bias_sel, matrix_sel, wrap_s, wrap_t, add_prev, use_orig_lod, alpha_sel));
  __gx->bpWritePending = 1;
}

void GXSetTevDirect(u32 stage) { GXSetTevIndirect(stage, 0, 0, 0, 0, 0, 0, 0, 0, 0); }

void GXSetTevIndWarp(u32 stage, u32 ind_stage, u8 signed_offsets, u8 replace, u32 matrix_sel) {
  const u32 wrap = replace ? kWrapZero : 0;
  GXSetTevIndirect(stage, ind_stage, 0, signed_offsets ? 7 : 0, matrix_sel, wrap, wrap, 0, 0, 0);
}

void GXSetTevIndRepeat(u32 stage) { GXSetTevIndirect(stage, 0, 0, 0, 0, kWrapZero, kWrapZero, 1, 0, 0); }

void GXSetTevIndBumpXYZ(u32 stage, u32 ind_stage, u32 matrix_sel) {
  GXSetTevIndirect(stage, ind_stage, 0, 7, matrix_sel, 0, 0, 0, 0, 0);
}

void GXSetTevIndBumpST(u32 stage, u32 ind_stage, u32 matrix) {
  const bool known = matrix >= 1 && matrix <= 3;
  // Matrix 1 becomes 5 for the S pass and 9 for the T pass; a value outside 1 to 3 selects no
  // matrix in either.
  const u32 s_matrix = known ? matrix + 4 : 0;
  const u32 t_matrix = known ? matrix + 8 : 0;
  GXSetTevIndirect(stage, ind_stage, 0, 7, s_matrix, kWrapZero, kWrapZero, 0, 0, 0);
  // add_prev is set from the second stage on, so the T offset is added to the S offset, and the
  // third stage adds the sum to its own unwrapped coordinate.
  GXSetTevIndirect(stage + 1, ind_stage, 0, 7, t_matrix, kWrapZero, kWrapZero, 1, 0, 0);
  GXSetTevIndirect(stage + 2, ind_stage, 0, 0, 0, 0, 0, 1, 0, 0);
  __gx->bpWritePending = 1;
}

void GXSetTevIndTile(u32 stage, u32 ind_stage, u16 tile_s, u16 tile_t, u16 spacing_s, u16 spacing_t, u32 format,
                     u32 matrix, u32 bias_sel, u32 alpha_sel) {
  const u32 wrap_s = tile_wrap(tile_s);
  const u32 wrap_t = tile_wrap(tile_t);
  const u32 base = 0x06u + 3 * (matrix - 1);
  // The three words form a diagonal matrix with the spacings as raw 11-bit entries. Their scale
  // bits 3, 2, 1 make 27, which is exponent 10 plus the bias of 17; that factor of 1024 cancels
  // the entries' 1/1024 unit.
  write_bp(base << 24 | 0xC00000u | (spacing_s & 0x7FFu));
  write_bp((base + 1) << 24 | 0x800000u | (spacing_t & 0x7FFu) << 11);
  write_bp((base + 2) << 24 | 0x400000u);
  __gx->bpWritePending = 1;
  GXSetTevIndirect(stage, ind_stage, format, bias_sel, matrix, wrap_s, wrap_t, 0, 1, alpha_sel);
}
