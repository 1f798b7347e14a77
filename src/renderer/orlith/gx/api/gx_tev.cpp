// TEV calls: combiner inputs and operations, preset modes, colour registers and konst colours, konst
// selections, swap tables, stage orders, the stage count and the alpha test.
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"

using namespace orlith::gx::api;

namespace {

// Builds the combiner state stage by stage: each call replaces its fields in a mirror word and
// sends the whole word at once. Words are shared, with inputs and operations together, alpha words
// also holding swap selections, and konst words holding two stages' selections plus half a swap
// table. Editing a fresh word instead of the mirror would therefore wipe other settings. The stage
// count is not sent here, only stored and marked dirty.
void set_combiner_op(u32& word, u32 op, u32 bias, u32 scale, u8 clamp, u32 out_reg) {
  word = set_field(word, 18, 1, op & 1);
  word = set_field(word, 20, 2, 0);
  if (op <= 1) {
    word = set_field(word, 16, 2, bias);
    word = set_field(word, 20, 2, scale);
  } else {
    // Bias 3 marks a comparison, and the scale field then holds the rest of the operation, so the
    // caller's bias and scale are ignored. Operation 10 stores 1 there and 0 in bit 18.
    word = set_field(word, 16, 2, 3);
    word = set_field(word, 20, 2, (op >> 1) & 3);
  }
  word = set_field(word, 19, 1, clamp);
  word = set_field(word, 22, 2, out_reg);
  write_bp(word);
  __gx->bpWritePending = 1;
}

// A colour takes two registers, red with alpha and blue with green; reg 1 uses 0xE2 and 0xE3. Bit
// 23 tells konst colours from colour registers at the same addresses.
void write_color_pair(u32 reg, u32 red, u32 green, u32 blue, u32 alpha, u32 mask, bool konst) {
  const u32 konst_bit = konst ? 1u << 23 : 0;
  write_bp((0xE0u + 2 * reg) << 24 | konst_bit | (red & mask) | (alpha & mask) << 12);
  write_bp((0xE1u + 2 * reg) << 24 | konst_bit | (blue & mask) | (green & mask) << 12);
  __gx->bpWritePending = 1;
}

// Preset inputs: colour a-d, alpha a-d, with P and Pa standing for the stage's previous inputs.
struct Preset {
  u32 color[4];
  u32 alpha[4];
};
// A marker larger than any real input code, so it cannot be confused with one.
constexpr u32 P = 100;
constexpr Preset kPresets[] = {
    {{15, 8, P, 15}, {7, 4, P, 7}},  {{P, 8, 9, 15}, {7, 7, 7, P}},   {{P, 12, 8, 15}, {7, 4, P, 7}},
    {{15, 15, 15, 8}, {7, 7, 7, 4}}, {{15, 15, 15, P}, {7, 7, 7, P}},
};

}  // namespace

void GXSetTevColorIn(u32 stage, u32 a, u32 b, u32 c, u32 d) {
  u32& word = __gx->tevColorWords[stage];
  // Four bits per input with d lowest, so 15, 8, 10, 15 packs to 0xF8AF. Inputs are not masked one
  // by one, and a value above 15 would spill into its neighbour.
  word = set_field(word, 0, 16, d | c << 4 | b << 8 | a << 12);
  write_bp(word);
  __gx->bpWritePending = 1;
}

void GXSetTevAlphaIn(u32 stage, u32 a, u32 b, u32 c, u32 d) {
  u32& word = __gx->tevAlphaWords[stage];
  // Three bits per input, starting at bit 4 because bits 0-3 belong to GXSetTevSwapMode.
  word = set_field(word, 4, 12, d | c << 3 | b << 6 | a << 9);
  write_bp(word);
  __gx->bpWritePending = 1;
}

void GXSetTevColorOp(u32 stage, u32 op, u32 bias, u32 scale, u8 clamp, u32 out_reg) {
  set_combiner_op(__gx->tevColorWords[stage], op, bias, scale, clamp, out_reg);
}

void GXSetTevAlphaOp(u32 stage, u32 op, u32 bias, u32 scale, u8 clamp, u32 out_reg) {
  set_combiner_op(__gx->tevAlphaWords[stage], op, bias, scale, clamp, out_reg);
}

// Applies a preset, then resets the operation. A mode beyond the table keeps the current inputs
// and only resets the operation.
void GXSetTevOp(u32 stage, u32 mode) {
  if (mode < std::size(kPresets)) {
    const Preset& preset = kPresets[mode];
    // Stage 0 has no earlier stage, so the marker becomes inputs 10 and 5 instead of 0.
    const u32 prev_color = stage == 0 ? 10 : 0;
    const u32 prev_alpha = stage == 0 ? 5 : 0;
    auto pick = [](u32 input, u32 prev) { return input == P ? prev : input; };
    GXSetTevColorIn(stage, pick(preset.color[0], prev_color), pick(preset.color[1], prev_color),
                    pick(preset.color[2], prev_color), pick(preset.color[3], prev_color));
    GXSetTevAlphaIn(stage, pick(preset.alpha[0], prev_alpha), pick(preset.alpha[1], prev_alpha),
                    pick(preset.alpha[2], prev_alpha), pick(preset.alpha[3], prev_alpha));
  }
  // Overwrites bits 16-23 with only the clamp bit set: operation, bias, scale and output register
  // all become 0.
  for (u32* word : {&__gx->tevColorWords[stage], &__gx->tevAlphaWords[stage]}) {
    *word = set_field(*word, 16, 8, 1u << 3);
    write_bp(*word);
  }
  __gx->bpWritePending = 1;
}

void GXSetTevColor(u32 reg, GXColor color) { write_color_pair(reg, color.r, color.g, color.b, color.a, 0xFF, false); }

void GXSetTevColorS10(u32 reg, GXColorS10 color) {
  // Going through u16 and the 11-bit mask keeps the two's complement form: -1 becomes 0x7FF.
  write_color_pair(reg, static_cast<u16>(color.r), static_cast<u16>(color.g), static_cast<u16>(color.b),
                   static_cast<u16>(color.a), 0x7FF, false);
}

void GXSetTevKColor(u32 reg, GXColor color) { write_color_pair(reg, color.r, color.g, color.b, color.a, 0xFF, true); }

void GXSetTevKColorSel(u32 stage, u32 sel) {
  // Two stages share a word; stage 5 uses word 2, with its colour selection at bit 14 and its
  // alpha selection at bit 19.
  u32& word = __gx->tevKonstWords[stage / 2];
  word = set_field(word, (stage & 1) ? 14 : 4, 5, sel);
  write_bp(word);
  __gx->bpWritePending = 1;
}

void GXSetTevKAlphaSel(u32 stage, u32 sel) {
  u32& word = __gx->tevKonstWords[stage / 2];
  word = set_field(word, (stage & 1) ? 19 : 9, 5, sel);
  write_bp(word);
  __gx->bpWritePending = 1;
}

void GXSetTevSwapMode(u32 stage, u32 ras_sel, u32 tex_sel) {
  u32& word = __gx->tevAlphaWords[stage];
  word = set_field(word, 0, 4, ras_sel | tex_sel << 2);
  write_bp(word);
  __gx->bpWritePending = 1;
}

// Each table spans two konst words, red and green in the first and blue and alpha in the second;
// table 3 uses words 6 and 7.
void GXSetTevSwapModeTable(u32 table, u32 red, u32 green, u32 blue, u32 alpha) {
  u32& first = __gx->tevKonstWords[2 * table];
  first = set_field(first, 0, 4, red | green << 2);
  write_bp(first);
  u32& second = __gx->tevKonstWords[2 * table + 1];
  second = set_field(second, 0, 4, blue | alpha << 2);
  write_bp(second);
  __gx->bpWritePending = 1;
}

void GXSetTevOrder(u32 stage, u32 coord, u32 map, u32 channel) {
  constexpr u32 kChannelCode[] = {0, 1, 0, 1, 0, 1, 7, 5, 6};
  __gx->tevTexMaps[stage] = map;
  const u32 channel_code = channel == GX_COLOR_NULL ? 7 : channel < std::size(kChannelCode) ? kChannelCode[channel] : 0;
  const u32 coord_field = static_cast<s32>(coord) < 8 ? coord : 0;
  const u32 map_bits = map & ~0x100u;
  const u32 map_field = map_bits < 8 ? map_bits : 0;
  // Flag 0x100 switches the lookup off but keeps the map number: 0x102 stores map 2 with the
  // enable bit clear. 0xFF disables it with map 0.
  const u32 enabled = map == 0xFF ? 0 : (map & 0x100) ? 0 : 1;
  // Map 3, coordinate 3 and channel code 0 give 0x5B; an odd stage places this at bit 12, an even
  // one at bit 0.
  const u32 half = map_field | coord_field << 3 | enabled << 6 | channel_code << 7;
  u32& word = __gx->tevOrderWords[stage / 2];
  word = set_field(word, (stage & 1) ? 12 : 0, 10, half);
  write_bp(word);
  __gx->dirtyGroups |= kDirtySuTexRegs;
  __gx->bpWritePending = 1;
}

void GXSetNumTevStages(u8 count) {
  // Stored as count minus one, so 1-16 fits in four bits; a count of 0 would wrap to 15.
  __gx->genModeWord = set_field(__gx->genModeWord, 10, 4, static_cast<u32>(count) - 1);
  __gx->dirtyGroups |= kDirtyGenMode;
}

void GXSetAlphaCompare(u32 comp0, u8 ref0, u32 op, u32 comp1, u8 ref1) {
  // The register is fully described by the arguments, so no mirror is needed. GXInit's values give
  // 0xF33F0000.
  write_bp(0xF3000000u | ref0 | u32{ref1} << 8 | (comp0 & 7) << 16 | (comp1 & 7) << 19 | (op & 3) << 22);
  __gx->bpWritePending = 1;
}

void GXSetZTexture(u32, u32, u32) {}
