// The mirror, the command framing, the deferred-state flush and the draw-done calls.
#include "renderer/orlith/gx/api/gx_api.hpp"
#include "renderer/orlith/gx/api/gx_mirror.hpp"
#include "renderer/orlith/gx/fifo_buffer.hpp"

namespace orlith::gx::api {

GXData sGXData;
GXData* __gx = &sGXData;

namespace {

constexpr u8 kBpOpcode = 0x61;
constexpr u8 kCpOpcode = 0x08;
constexpr u8 kXfOpcode = 0x10;
constexpr u8 kPrivateOpcode = 0x50;

GXDrawDoneCallback DrawDoneCB = nullptr;

}  // namespace

// The register number is already in the top byte of the word, so callers must build it in before
// calling.
void write_bp(u32 word) {
  fifo::write_u8(kBpOpcode);
  fifo::write_u32(word);
}

void write_cp(u8 reg, u32 value) {
  fifo::write_u8(kCpOpcode);
  fifo::write_u8(reg);
  fifo::write_u32(value);
}

// The count is stored less one, so it must be at least 1: four values at 0x1000 give 0x00031000.
// Exactly that many 32-bit values must follow, or the decoder loses its place in the stream.
void write_xf_block_header(u32 address, u32 count) {
  fifo::write_u8(kXfOpcode);
  fifo::write_u32((count - 1) << 16 | (address & 0xFFFF));
}

void write_xf(u32 address, u32 value) {
  write_xf_block_header(address, 1);
  fifo::write_u32(value);
}

// Sends only the opcode and subcommand; the caller must append the operands in the widths the
// decoder expects.
void write_private(u16 subcommand) {
  fifo::write_u8(kPrivateOpcode);
  fifo::write_u16(subcommand);
}

u32 ind_stage_count() { return (__gx->genModeWord >> 16) & 7; }

}  // namespace orlith::gx::api

using namespace orlith::gx::api;

void GXFlush() {
  if (__gx->dirtyGroups != 0) __GXSetDirtyState();
}

void __GXSetDirtyState() {
  // The groups are read once and cleared together at the end, so a dirty bit that a helper set
  // during the flush would be dropped.
  const u32 dirty = __gx->dirtyGroups;
  if (dirty & kDirtySuTexRegs) __GXSetSUTexRegs();
  if (dirty & kDirtyBpMask) __GXUpdateBPMask();
  if (dirty & kDirtyGenMode) __GXSetGenMode();
  if (dirty & kDirtyVcd) __GXSetVCD();
  if (dirty & kDirtyVat) __GXSetVAT();
  __gx->dirtyGroups = 0;
}

void GXDrawDone() {
  if (DrawDoneCB != nullptr) DrawDoneCB();
}

void GXSetDrawDone() { GXDrawDone(); }

GXDrawDoneCallback GXSetDrawDoneCallback(GXDrawDoneCallback callback) {
  const GXDrawDoneCallback previous = DrawDoneCB;
  DrawDoneCB = callback;
  return previous;
}

void GXPixModeSync() {
  // Sends the mirrored word again unchanged.
  write_bp(__gx->peControlWord);
  __gx->bpWritePending = 1;
}

void GXTexModeSync() {
  write_bp(0x63000000);
  __gx->bpWritePending = 1;
}

void __GXSetGenMode() {
  write_bp(__gx->genModeWord);
  __gx->bpWritePending = 1;
}

void __GXSendFlushPrim() { __gx->bpWritePending = 0; }

void __GXUpdateBPMask() {
  const u32 stages = ind_stage_count();
  u32 mask = 0;
  // Collects one bit per map used by an active indirect stage: maps 2 and 5 give 0x24. Only four
  // stages have an order field, although the count field can hold up to 7.
  for (u32 i = 0; i < stages && i < 4; ++i) mask |= 1u << ((__gx->indOrderWord >> (6 * i)) & 7);
  // An unchanged mask is not sent again.
  if (mask == (__gx->indTexMapMaskWord & 0xFF)) return;
  __gx->indTexMapMaskWord = set_field(__gx->indTexMapMaskWord, 0, 8, mask);
  write_bp(__gx->indTexMapMaskWord);
  __gx->bpWritePending = 1;
}

void __GXSetSUTexRegs() {
  // With all eight coordinates scaled by hand there is nothing to derive. Below, a set bit keeps
  // the automatic values from overwriting that coordinate's manual ones.
  if (__gx->manualScaleMask == 0xFF) return;
  const u32 stages = ind_stage_count();
  for (u32 i = 0; i < stages && i < 4; ++i) {
    const u32 map = (__gx->indOrderWord >> (6 * i)) & 7;
    const u32 coord = (__gx->indOrderWord >> (6 * i + 3)) & 7;
    if ((__gx->manualScaleMask & (1u << coord)) == 0) __SetSURegs(map, coord);
  }
  // The stage count is stored less one, so a field of 0 still means one stage.
  const u32 tev_stages = ((__gx->genModeWord >> 10) & 0xF) + 1;
  for (u32 s = 0; s < tev_stages; ++s) {
    // Bit 8 is a flag beside the map number and must go before the comparison: 0x102 is map 2, and
    // 0x1FF is no map.
    const u32 map = __gx->tevTexMaps[s] & ~0x100u;
    if (map == 0xFF) continue;
    const u32 order = __gx->tevOrderWords[s / 2];
    // One order word serves two stages, with the even stage's coordinate at bit 3 and the odd
    // one's at bit 15.
    const u32 coord = (s & 1) ? (order >> 15) & 7 : (order >> 3) & 7;
    if ((__gx->manualScaleMask & (1u << coord)) == 0) __SetSURegs(map, coord);
  }
}

void __SetSURegs(u32 map, u32 coord) {
  map &= 7;
  coord &= 7;
  const u32 image = __gx->texImage0Words[map];
  const u32 mode = __gx->texMode0Words[map];
  u32& s_word = __gx->texCoordScaleWordsS[coord];
  u32& t_word = __gx->texCoordScaleWordsT[coord];
  // Combines the ten-bit size field with a flag in bit 16 that is set when the wrap mode is 1: a
  // field of 255 then gives 0x100FF. Bits from 17 up keep their mirrored values.
  s_word = set_field(s_word, 0, 17, (image & 0x3FF) | ((mode & 3) == 1 ? 1u << 16 : 0));
  t_word = set_field(t_word, 0, 17, ((image >> 10) & 0x3FF) | (((mode >> 2) & 3) == 1 ? 1u << 16 : 0));
  write_bp(s_word);
  write_bp(t_word);
  __gx->bpWritePending = 1;
}
