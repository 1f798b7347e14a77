// A page's form of the low-bit select (`clrlwi t,s,31`, `neg t,t`, `and t,t,x`; see
// translator/page_selects.hpp): t is made whole at the first word, and the other two go on.
#pragma once

#include "runtime/isa/common.hpp"

namespace sablon::isa {

// x where v is odd, else 0, as a bit test and a conditional move. The compiler turns the plain form back
// into the negated mask, whose three steps are what the select saves.
[[gnu::always_inline]] inline u32 low_bit_select(u32 v, u32 x) {
#if defined(__x86_64__)
  // (The zero is made inside: given as an input, it was kept in a register of its own and copied.)
  u32 t;
  asm("xorl %k[t], %k[t]\n\ttestl $1, %[v]\n\tcmovnz %[x], %[t]" : [t] "=&r"(t) : [v] "r"(v), [x] "rm"(x) : "cc");
  return t;
#else
  return (v & 1) != 0 ? x : 0;
#endif
}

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

}  // namespace sablon::isa
