// Integer arithmetic, logic, rotates, shifts and compares.
#pragma once

#include <bit>

#include "runtime/isa/common.hpp"

namespace sablon::isa {

// a + b + carry in 32 bits with the host's own carry (two adds, at most one of which carries), not as a
// 64-bit sum whose top half the compiler would insert into a wider value. The carry out goes straight to
// a flag of its own: held in a record beside the value, it went through that record's fifth byte in a
// stack slot, with shifts and masks, at every carrying instruction.
[[gnu::always_inline]] inline u32 add_with_carry(u32 a, u32 b, bool c, bool& carry) {
#if defined(__x86_64__)
  // A carry-in known only at run time (adde, addze, subfe and the like) goes through the host's own add
  // with carry: the flag is set from it and the carry out read back, three instructions in place of two
  // adds and their flags joined. Written out rather than through the compiler's intrinsic, which hands the
  // sum back through memory: in a translated loop holding such an add, the compiler then keeps none of the
  // guest registers that the loop writes in host registers.
  // The flag is set by a bit test of the carry-in's low bit, which reads its register and leaves it as it
  // was: an add to it would change it, and the compiler would copy the page's carry into a scratch register
  // first at every such instruction. Handed over as a byte, the carry may come straight from the setb of the
  // instruction that made it, unwidened (the test reads bit 0 alone). The addend may be the state's copy of
  // a guest register, read by the add itself.
  if (!__builtin_constant_p(c)) {
    u32 value = a;
    asm("btl $0, %k[in]\n\tadcl %[b], %[value]" : [value] "+r"(value), "=@ccc"(carry) : [in] "q"(u8{c}), [b] "rm"(b));
    return value;
  }
#endif
  // A carry-in of one is a subtract's, a being the complement of what is taken away: a + b + 1 carries
  // out exactly when b >= ~a, one compare of the subtract's operands, where two carrying adds would each
  // leave a flag to be joined.
  if (__builtin_constant_p(c) && c) {
    carry = b >= ~a;
    return a + b + 1;
  }
  u32 partial;
  u32 value;
  const bool first = __builtin_add_overflow(a, b, &partial);
  const bool second = __builtin_add_overflow(partial, u32{c}, &value);
  carry = first || second;
  return value;
}
// Whether a + b (+ carry) = value overflowed as a signed sum.
[[gnu::always_inline]] inline bool add_overflowed(u32 a, u32 b, u32 value) {
  return ((~(a ^ b) & (a ^ value)) >> 31) != 0;
}

// a + b, CA from the sum, where the page holds the carry as a word of all zeros or all ones
// (runtime::PageCarryWord): the host's add, and a subtract with borrow of the word from itself hands the carry
// out. (Left to the compiler, the carry of an add whose flag it did not take at once went through a set-on-carry,
// a widening and a negation.)
template <typename E>
[[gnu::always_inline]] inline u32 add_setting_carry_word(const E& e, u32 a, u32 b) {
  u32 value = a;
#if defined(__x86_64__)
  asm("addl %[b], %[value]\n\tsbbl %k[word], %k[word]"
      : [value] "+r"(value), [word] "=r"(e.carry_word())
      : [b] "rme"(b));
#else
  e.set_carry(__builtin_add_overflow(a, b, &value));
#endif
  return value;
}

// The XO-form adds and subtracts share one shape: rD = x + y + carry-in, then CA, OV and CR0 as asked.
template <typename E>
[[gnu::always_inline]] inline u32 xo_sum(const E& e, u32 i, u32 x, u32 y, bool c, bool writes_carry) {
  if constexpr (requires { e.carry_word(); }) {
    if (writes_carry && !c) {
      const u32 value = add_setting_carry_word(e, x, y);
      e.gpr(rd(i)) = value;
      if (oe(i)) set_overflow(e, add_overflowed(x, y, value));
      if (rc(i)) set_cr0(e, value);
      return next(e.cia);
    }
  }
  bool carry;
  const u32 value = add_with_carry(x, y, c, carry);
  e.gpr(rd(i)) = value;
  if (writes_carry) e.set_carry(carry);
  if (oe(i)) set_overflow(e, add_overflowed(x, y, value));
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}

// The same with the carry-in from CA (adde, addme, addze, subfe, subfme, subfze). Where the page keeps the
// carry in a local word of all zeros or all ones (runtime::PageCarryWord), the host's add with carry takes it in
// from a bit test of that word and hands it out back to it by a subtract with borrow of the word from itself:
// three instructions, where a flag handed to the compiler came back through a set-on-carry and a widening.
template <typename E>
[[gnu::always_inline]] inline u32 xo_sum_with_carry(const E& e, u32 i, u32 x, u32 y) {
#if defined(__x86_64__)
  if constexpr (requires { e.carry_word(); }) {
    u32 value = x;
    asm("btl $0, %k[word]\n\tadcl %[y], %[value]\n\tsbbl %k[word], %k[word]"
        : [value] "+r"(value), [word] "+r"(e.carry_word())
        : [y] "rm"(y));
    e.gpr(rd(i)) = value;
    if (oe(i)) set_overflow(e, add_overflowed(x, y, value));
    if (rc(i)) set_cr0(e, value);
    return next(e.cia);
  }
#endif
  return xo_sum(e, i, x, y, e.carry(), true);
}

SABLON_SEMANTICS(op_add) { return xo_sum(e, i, e.gpr(ra(i)), e.gpr(rb(i)), false, false); }
SABLON_SEMANTICS(op_addc) { return xo_sum(e, i, e.gpr(ra(i)), e.gpr(rb(i)), false, true); }
SABLON_SEMANTICS(op_adde) { return xo_sum_with_carry(e, i, e.gpr(ra(i)), e.gpr(rb(i))); }
SABLON_SEMANTICS(op_addme) { return xo_sum_with_carry(e, i, e.gpr(ra(i)), 0xFFFFFFFF); }
SABLON_SEMANTICS(op_addze) { return xo_sum_with_carry(e, i, e.gpr(ra(i)), 0); }
SABLON_SEMANTICS(op_subf) { return xo_sum(e, i, ~e.gpr(ra(i)), e.gpr(rb(i)), true, false); }
SABLON_SEMANTICS(op_subfc) { return xo_sum(e, i, ~e.gpr(ra(i)), e.gpr(rb(i)), true, true); }
SABLON_SEMANTICS(op_subfe) { return xo_sum_with_carry(e, i, ~e.gpr(ra(i)), e.gpr(rb(i))); }
SABLON_SEMANTICS(op_subfme) { return xo_sum_with_carry(e, i, ~e.gpr(ra(i)), 0xFFFFFFFF); }
SABLON_SEMANTICS(op_subfze) { return xo_sum_with_carry(e, i, ~e.gpr(ra(i)), 0); }
SABLON_SEMANTICS(op_neg) { return xo_sum(e, i, ~e.gpr(ra(i)), 0, true, false); }

SABLON_SEMANTICS(op_addi) {
  e.gpr(rd(i)) = (ra(i) ? e.gpr(ra(i)) : 0) + simm(i);
  return next(e.cia);
}
SABLON_SEMANTICS(op_addis) {
  e.gpr(rd(i)) = (ra(i) ? e.gpr(ra(i)) : 0) + (uimm(i) << 16);
  return next(e.cia);
}
// addic and addic.: an immediate add that sets CA.
template <typename E>
[[gnu::always_inline]] inline u32 add_immediate_carrying(const E& e, u32 i) {
  if constexpr (requires { e.carry_word(); }) {
    return add_setting_carry_word(e, e.gpr(ra(i)), static_cast<u32>(simm(i)));
  } else {
    bool carry;
    const u32 value = add_with_carry(e.gpr(ra(i)), simm(i), false, carry);
    e.set_carry(carry);
    return value;
  }
}
SABLON_SEMANTICS(op_addic) {
  e.gpr(rd(i)) = add_immediate_carrying(e, i);
  return next(e.cia);
}
SABLON_SEMANTICS(op_addic_rc) {
  const u32 value = add_immediate_carrying(e, i);
  e.gpr(rd(i)) = value;
  set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_subfic) {
  bool carry;
  e.gpr(rd(i)) = add_with_carry(~e.gpr(ra(i)), simm(i), true, carry);
  e.set_carry(carry);
  return next(e.cia);
}

// The low word of a product is the same whether its operands are taken as signed or not: a 32-bit
// multiply gives it, without widening either operand first.
SABLON_SEMANTICS(op_mulli) {
  e.gpr(rd(i)) = e.gpr(ra(i)) * simm(i);
  return next(e.cia);
}
// mullw (without OE) and mulhwu given the unsigned product of their operands, whose low and high words they
// are. A page that meets both on the same operand values within a block computes the product once for the
// two: the host's 64-bit multiply then serves a 32 x 32 -> 64 multiply whole, where the compiler, seeing
// each word on its own, made two.
template <typename E>
[[gnu::always_inline]] inline u32 mullw_of(const E& e, u32 i, u64 product) {
  const u32 value = static_cast<u32>(product);
  e.gpr(rd(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
template <typename E>
[[gnu::always_inline]] inline u32 mulhwu_of(const E& e, u32 i, u64 product) {
  const u32 value = static_cast<u32>(product >> 32);
  e.gpr(rd(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}

SABLON_SEMANTICS(op_mullw) {
  const u32 a = e.gpr(ra(i));
  const u32 b = e.gpr(rb(i));
  const u32 value = a * b;
  e.gpr(rd(i)) = value;
  if (oe(i)) set_overflow(e, s64{static_cast<s32>(a)} * static_cast<s32>(b) != s64{static_cast<s32>(value)});
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_mulhw) {
  const s64 product = s64{static_cast<s32>(e.gpr(ra(i)))} * static_cast<s32>(e.gpr(rb(i)));
  e.gpr(rd(i)) = static_cast<u32>(static_cast<u64>(product) >> 32);
  if (rc(i)) set_cr0(e, e.gpr(rd(i)));
  return next(e.cia);
}
SABLON_SEMANTICS(op_mulhwu) { return mulhwu_of(e, i, u64{e.gpr(ra(i))} * e.gpr(rb(i))); }
// Division by zero and 0x80000000 / -1 leave rD undefined in the architecture; this model answers -1
// for a negative dividend and 0 otherwise.
SABLON_SEMANTICS(op_divw) {
  const s32 a = static_cast<s32>(e.gpr(ra(i)));
  const s32 b = static_cast<s32>(e.gpr(rb(i)));
  const bool undefined = b == 0 || (a == INT32_MIN && b == -1);
  const u32 value = undefined ? (a < 0 ? 0xFFFFFFFFu : 0u) : static_cast<u32>(a / b);
  e.gpr(rd(i)) = value;
  if (oe(i)) set_overflow(e, undefined);
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_divwu) {
  const u32 a = e.gpr(ra(i));
  const u32 b = e.gpr(rb(i));
  const u32 value = b == 0 ? 0u : a / b;
  e.gpr(rd(i)) = value;
  if (oe(i)) set_overflow(e, b == 0);
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}

// X-form logic: rA = f(rS, rB), CR0 on Rc.
template <typename E, typename F>
[[gnu::always_inline]] inline u32 logic(const E& e, u32 i, F f) {
  const u32 value = f(e.gpr(rs(i)), e.gpr(rb(i)));
  e.gpr(ra(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_and) {
  return logic(e, i, [](u32 a, u32 b) { return a & b; });
}
SABLON_SEMANTICS(op_andc) {
  return logic(e, i, [](u32 a, u32 b) { return a & ~b; });
}
SABLON_SEMANTICS(op_or) {
  return logic(e, i, [](u32 a, u32 b) { return a | b; });
}
SABLON_SEMANTICS(op_orc) {
  return logic(e, i, [](u32 a, u32 b) { return a | ~b; });
}
SABLON_SEMANTICS(op_xor) {
  return logic(e, i, [](u32 a, u32 b) { return a ^ b; });
}
SABLON_SEMANTICS(op_nand) {
  return logic(e, i, [](u32 a, u32 b) { return ~(a & b); });
}
SABLON_SEMANTICS(op_nor) {
  return logic(e, i, [](u32 a, u32 b) { return ~(a | b); });
}
SABLON_SEMANTICS(op_eqv) {
  return logic(e, i, [](u32 a, u32 b) { return ~(a ^ b); });
}
SABLON_SEMANTICS(op_slw) {
  return logic(e, i, [](u32 a, u32 b) { return (b & 0x20) ? 0u : a << (b & 31); });
}
SABLON_SEMANTICS(op_srw) {
  return logic(e, i, [](u32 a, u32 b) { return (b & 0x20) ? 0u : a >> (b & 31); });
}
SABLON_SEMANTICS(op_cntlzw) {
  return logic(e, i, [](u32 a, u32) { return static_cast<u32>(std::countl_zero(a)); });
}
SABLON_SEMANTICS(op_extsb) {
  return logic(e, i, [](u32 a, u32) { return static_cast<u32>(static_cast<s32>(static_cast<s8>(a))); });
}
SABLON_SEMANTICS(op_extsh) {
  return logic(e, i, [](u32 a, u32) { return static_cast<u32>(static_cast<s32>(static_cast<s16>(a))); });
}

// Algebraic right shifts set CA when a negative value loses one bits.
template <typename E>
[[gnu::always_inline]] inline u32 shift_right_algebraic(const E& e, u32 value, u32 amount) {
  const s32 v = static_cast<s32>(value);
  if (amount >= 32) {
    e.set_carry(v < 0);
    return v < 0 ? 0xFFFFFFFFu : 0u;
  }
  const u32 result = static_cast<u32>(v >> amount);
  // Both tests in full, with no branch between them: the sign of the data is unpredictable in a filter's loop.
  // (A shift by zero has no bits shifted out, so no carry.)
  e.set_carry(static_cast<bool>(static_cast<int>(v < 0) & static_cast<int>((value & ((1u << amount) - 1)) != 0)));
  return result;
}
SABLON_SEMANTICS(op_sraw) {
  const u32 b = e.gpr(rb(i));
  const u32 value = shift_right_algebraic(e, e.gpr(rs(i)), (b & 0x20) ? 32 : (b & 31));
  e.gpr(ra(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_srawi) {
  const u32 value = shift_right_algebraic(e, e.gpr(rs(i)), sh(i));
  e.gpr(ra(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}

// D-form logic with an unsigned immediate; the andi. forms always set CR0.
SABLON_SEMANTICS(op_ori) {
  e.gpr(ra(i)) = e.gpr(rs(i)) | uimm(i);
  return next(e.cia);
}
SABLON_SEMANTICS(op_oris) {
  e.gpr(ra(i)) = e.gpr(rs(i)) | (uimm(i) << 16);
  return next(e.cia);
}
SABLON_SEMANTICS(op_xori) {
  e.gpr(ra(i)) = e.gpr(rs(i)) ^ uimm(i);
  return next(e.cia);
}
SABLON_SEMANTICS(op_xoris) {
  e.gpr(ra(i)) = e.gpr(rs(i)) ^ (uimm(i) << 16);
  return next(e.cia);
}
SABLON_SEMANTICS(op_andi_rc) {
  const u32 value = e.gpr(rs(i)) & uimm(i);
  e.gpr(ra(i)) = value;
  set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_andis_rc) {
  const u32 value = e.gpr(rs(i)) & (uimm(i) << 16);
  e.gpr(ra(i)) = value;
  set_cr0(e, value);
  return next(e.cia);
}

// A rotate under a mask. Where the instruction is known when this is compiled (in a page) and the mask
// keeps only bits that one side of the rotation supplies, it is a plain shift, which the compiler would
// not find by itself.
[[gnu::always_inline]] inline u32 rotate_masked(u32 value, u32 amount, u32 mask) {
  if (__builtin_constant_p(amount) && __builtin_constant_p(mask)) {
    const u32 shifted_left = ~0u << amount;
    if ((mask & ~shifted_left) == 0) return (value << amount) & mask;
    if ((mask & shifted_left) == 0) return (value >> (32 - amount)) & mask;
  }
  return std::rotl(value, static_cast<int>(amount)) & mask;
}

SABLON_SEMANTICS(op_rlwimi) {
  const u32 mask = rotate_mask_of(i);
  const u32 value = rotate_masked(e.gpr(rs(i)), sh(i), mask) | (e.gpr(ra(i)) & ~mask);
  e.gpr(ra(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_rlwinm) {
  const u32 value = rotate_masked(e.gpr(rs(i)), sh(i), rotate_mask_of(i));
  e.gpr(ra(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}
SABLON_SEMANTICS(op_rlwnm) {
  const u32 value = std::rotl(e.gpr(rs(i)), static_cast<int>(e.gpr(rb(i)) & 31)) & rotate_mask_of(i);
  e.gpr(ra(i)) = value;
  if (rc(i)) set_cr0(e, value);
  return next(e.cia);
}

// The field's other bits and its copy of XER[SO] are merged first, so that each outcome of the
// comparison adds one constant. A field that a page's loop keeps apart takes the outcome and SO alone, or
// where the loop holds it as a difference, the difference of the operands (see runtime/page_support.hpp).
template <typename E>
[[gnu::always_inline]] inline u32 compare_rest(const E& e, u32 shift) {
  return (e.cr() & ~(0xFu << shift)) | (e.summary_overflow() << shift);
}
template <typename E>
[[gnu::always_inline]] inline void compare(const E& e, u32 field, bool less, bool greater) {
  if constexpr (E::kKeepsCrFields) {
    if (e.holds_cr_difference(field)) {
      e.set_cr_difference(field, less ? -1 : greater ? 1 : 0);
      return;
    }
    if (e.keeps_cr_field(field)) {
      e.set_cr_field(field, (less ? kCrLt : greater ? kCrGt : kCrEq) | e.summary_overflow());
      return;
    }
  }
  const u32 shift = 28 - 4 * field;
  const u32 rest = compare_rest(e, shift);
  e.set_cr(rest | ((less ? kCrLt : greater ? kCrGt : kCrEq) << shift));
}
// The outcome of a comparison. Equality is tested first: a conditional branch on it then costs one host
// branch, and the order of unequal values becomes a select rather than a second, data-dependent branch.
// Where the branch after the compare tests for less or for greater (`Tested`, see the _testing forms
// below), that is tested first instead, for the same reason.
template <u32 Tested, typename T>
[[gnu::always_inline]] inline u32 outcome(T a, T b) {
  if constexpr (Tested == kCrLt) return a < b ? kCrLt : a == b ? kCrEq : kCrGt;
  if constexpr (Tested == kCrGt) return a > b ? kCrGt : a == b ? kCrEq : kCrLt;
  return a == b ? kCrEq : a < b ? kCrLt : kCrGt;
}
template <u32 Tested, typename E, typename T>
[[gnu::always_inline]] inline void compare_values(const E& e, u32 field, T a, T b) {
  if constexpr (E::kKeepsCrFields) {
    if (e.holds_cr_difference(field)) {
      e.set_cr_difference(field, s64{a} - s64{b});
      return;
    }
    if (e.keeps_cr_field(field)) {
      e.set_cr_field(field, outcome<Tested>(a, b) | e.summary_overflow());
      return;
    }
  }
  const u32 shift = 28 - 4 * field;
  const u32 rest = compare_rest(e, shift);
  e.set_cr(rest | (outcome<Tested>(a, b) << shift));
}
// The compares, with the bit of their field that the branch after them tests, where a page knows it.
template <u32 Tested, typename E>
[[gnu::always_inline]] inline u32 op_cmp_testing(const E& e, u32 i) {
  compare_values<Tested>(e, crfd(i), static_cast<s32>(e.gpr(ra(i))), static_cast<s32>(e.gpr(rb(i))));
  return next(e.cia);
}
template <u32 Tested, typename E>
[[gnu::always_inline]] inline u32 op_cmpl_testing(const E& e, u32 i) {
  compare_values<Tested>(e, crfd(i), e.gpr(ra(i)), e.gpr(rb(i)));
  return next(e.cia);
}
template <u32 Tested, typename E>
[[gnu::always_inline]] inline u32 op_cmpi_testing(const E& e, u32 i) {
  compare_values<Tested>(e, crfd(i), static_cast<s32>(e.gpr(ra(i))), static_cast<s32>(simm(i)));
  return next(e.cia);
}
template <u32 Tested, typename E>
[[gnu::always_inline]] inline u32 op_cmpli_testing(const E& e, u32 i) {
  compare_values<Tested>(e, crfd(i), e.gpr(ra(i)), uimm(i));
  return next(e.cia);
}
SABLON_SEMANTICS(op_cmp) { return op_cmp_testing<kCrEq>(e, i); }
SABLON_SEMANTICS(op_cmpl) { return op_cmpl_testing<kCrEq>(e, i); }
SABLON_SEMANTICS(op_cmpi) { return op_cmpi_testing<kCrEq>(e, i); }
SABLON_SEMANTICS(op_cmpli) { return op_cmpli_testing<kCrEq>(e, i); }

}  // namespace sablon::isa
