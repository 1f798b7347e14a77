// A page's form of the low-bit select (`clrlwi t,s,31`, `neg t,t`, `and t,t,x`; see
// translator/page_selects.hpp): t is made whole at the first word, and the other two go on.
#pragma once

#include "runtime/isa/common.hpp"

namespace sablon::isa {

// x where v has the bit of Bit, else 0, as a bit test and a conditional move. The compiler turns the plain
// form back into the negated mask, whose three steps are what the select saves.
template <u32 Bit = 1>
[[gnu::always_inline]] inline u32 bit_select(u32 v, u32 x) {
#if defined(__x86_64__)
  // (The zero is made inside: given as an input, it was kept in a register of its own and copied.)
  u32 t;
  asm("xorl %k[t], %k[t]\n\ttestl %[bit], %[v]\n\tcmovnz %[x], %[t]"
      : [t] "=&r"(t)
      : [v] "r"(v), [x] "rm"(x), [bit] "i"(Bit)
      : "cc");
  return t;
#else
  return (v & Bit) != 0 ? x : 0;
#endif
}
[[gnu::always_inline]] inline u32 low_bit_select(u32 v, u32 x) { return bit_select(v, x); }

template <u32 Chosen, typename E>
[[gnu::always_inline]] inline u32 op_rlwinm_select(const E& e, u32 i) {
  e.gpr(ra(i)) = low_bit_select(e.gpr(rs(i)), e.gpr(Chosen));
  return next(e.cia);
}
// The negation and the and of a select, whose work the first word did.
template <typename E>
[[gnu::always_inline]] inline u32 op_select_rest(const E& e, u32) {
  return next(e.cia);
}

// Two steps of a bitwise CRC, each `clrlwi t,s,31`, `srwi s,s,1`, `neg t,t`, `and t,t,x` and `xor s,s,t`
// in some order (see translator/page_selects.hpp), made whole at the first word. One after the other, each
// step's bit test waits on the last step's xor, which waits on its conditional move: six host steps for
// the two bits. Where x is even, the second step's low bit is bit 1 of s as it was (the first step's x
// shifted down leaves it alone), so both bits are tested in s at once, and the first step's x goes in as
// x >> 1 after both shifts: four host steps. Where x is odd the steps run one after the other.
template <u32 Chosen, typename E>
[[gnu::always_inline]] inline u32 op_crc_steps(const E& e, u32 i) {
  const u32 x = e.gpr(Chosen);
  u32 s = e.gpr(rs(i));
  u32 t;
  if ((x & 1) == 0) [[likely]] {
    const u32 shifted = s >> 2;
    const u32 first = bit_select<1>(s, x >> 1);
    t = bit_select<2>(s, x);
    s = shifted ^ first ^ t;
  } else {
    t = low_bit_select(s, x);
    s = (s >> 1) ^ t;
    t = low_bit_select(s, x);
    s = (s >> 1) ^ t;
  }
  e.gpr(ra(i)) = t;
  e.gpr(rs(i)) = s;
  return next(e.cia);
}

}  // namespace sablon::isa
