// Fields of an instruction word, named as in the architecture (bit 0 is the most significant).
#pragma once

#include <array>

#include "base/types.hpp"

namespace sablon::isa {

// Always inlined: in a page function, one very large function, the inliner would otherwise weigh each of
// thousands of these calls against the whole function, which costs seconds a page.
[[gnu::always_inline]] constexpr u32 opcd(u32 i) { return i >> 26; }
[[gnu::always_inline]] constexpr u32 rd(u32 i) { return (i >> 21) & 31; }
[[gnu::always_inline]] constexpr u32 rs(u32 i) { return (i >> 21) & 31; }
[[gnu::always_inline]] constexpr u32 ra(u32 i) { return (i >> 16) & 31; }
[[gnu::always_inline]] constexpr u32 rb(u32 i) { return (i >> 11) & 31; }
[[gnu::always_inline]] constexpr u32 rc_field(u32 i) { return (i >> 6) & 31; }  // frC
[[gnu::always_inline]] constexpr u32 crfd(u32 i) { return (i >> 23) & 7; }
[[gnu::always_inline]] constexpr u32 crfs(u32 i) { return (i >> 18) & 7; }
[[gnu::always_inline]] constexpr u32 crbd(u32 i) { return (i >> 21) & 31; }
[[gnu::always_inline]] constexpr u32 crba(u32 i) { return (i >> 16) & 31; }
[[gnu::always_inline]] constexpr u32 crbb(u32 i) { return (i >> 11) & 31; }
[[gnu::always_inline]] constexpr u32 bo(u32 i) { return (i >> 21) & 31; }
[[gnu::always_inline]] constexpr u32 bi(u32 i) { return (i >> 16) & 31; }
[[gnu::always_inline]] constexpr u32 sh(u32 i) { return (i >> 11) & 31; }
[[gnu::always_inline]] constexpr u32 mb(u32 i) { return (i >> 6) & 31; }
[[gnu::always_inline]] constexpr u32 me(u32 i) { return (i >> 1) & 31; }
[[gnu::always_inline]] constexpr u32 to(u32 i) { return (i >> 21) & 31; }
[[gnu::always_inline]] constexpr u32 nb(u32 i) { return (i >> 11) & 31; }
[[gnu::always_inline]] constexpr u32 crm(u32 i) { return (i >> 12) & 0xFF; }
[[gnu::always_inline]] constexpr u32 fm(u32 i) { return (i >> 17) & 0xFF; }
[[gnu::always_inline]] constexpr u32 sr_field(u32 i) { return (i >> 16) & 15; }
[[gnu::always_inline]] constexpr u32 uimm(u32 i) { return i & 0xFFFF; }
[[gnu::always_inline]] constexpr u32 simm(u32 i) {
  return static_cast<u32>(static_cast<s32>(static_cast<s16>(i & 0xFFFF)));
}
[[gnu::always_inline]] constexpr bool rc(u32 i) { return (i & 1) != 0; }
[[gnu::always_inline]] constexpr bool oe(u32 i) { return (i & 0x400) != 0; }
[[gnu::always_inline]] constexpr bool lk(u32 i) { return (i & 1) != 0; }
[[gnu::always_inline]] constexpr bool aa(u32 i) { return (i & 2) != 0; }
// The SPR and TBR fields keep their two halves swapped in the word.
[[gnu::always_inline]] constexpr u32 spr_number(u32 i) { return ((i >> 16) & 31) | (((i >> 11) & 31) << 5); }
[[gnu::always_inline]] constexpr u32 li(u32 i) {
  const u32 field = i & 0x03FFFFFC;
  return (field & 0x02000000) ? (field | 0xFC000000) : field;
}
[[gnu::always_inline]] constexpr u32 bd(u32 i) {
  return static_cast<u32>(static_cast<s32>(static_cast<s16>(i & 0xFFFC)));
}
// Paired-single load/store fields.
[[gnu::always_inline]] constexpr u32 psq_w(u32 i) { return (i >> 15) & 1; }
[[gnu::always_inline]] constexpr u32 psq_i(u32 i) { return (i >> 12) & 7; }
[[gnu::always_inline]] constexpr u32 psq_d(u32 i) {
  const u32 field = i & 0xFFF;
  return (field & 0x800) ? (field | 0xFFFFF000) : field;
}
[[gnu::always_inline]] constexpr u32 psq_wx(u32 i) { return (i >> 10) & 1; }
[[gnu::always_inline]] constexpr u32 psq_ix(u32 i) { return (i >> 7) & 7; }

// The mask of bits mb..me (wrapping when mb > me), as rlwinm and its kin use it.
[[gnu::always_inline]] constexpr u32 rotate_mask(u32 begin, u32 end) {
  const u32 from = 0xFFFFFFFFu >> begin;
  const u32 to_end = 0xFFFFFFFFu << (31 - end);
  return begin <= end ? (from & to_end) : (from | to_end);
}

// Every such mask, by the word's bits 1-10 (mb then me).
extern const std::array<u32, 1024> kRotateMasks;

// The mask that an instruction word names. A page's word is a constant, so that the mask folds; the
// interpreter looks it up.
[[gnu::always_inline]] inline u32 rotate_mask_of(u32 i) {
  if (__builtin_constant_p(i)) return rotate_mask(mb(i), me(i));
  return kRotateMasks[(i >> 1) & 0x3FF];
}

}  // namespace sablon::isa
