// What an instruction's meaning needs of where it runs. Every instruction is written once, as a template
// over an environment that names the processor state and the instruction's address, and that brings the
// state's PC and cycle count up to date before anything outside the instruction can look at them (a
// device access, an SPR move, an exception). The interpreter keeps the state current anyway; a translated
// page keeps its cycle count, XER's carry bit and the condition register in locals and stores them only
// on those slow paths and at its exits, and in each loop the general registers that carry its values, and
// CTR, in locals stored wherever the loop leaves (see page_support.hpp).
#pragma once

#include "runtime/cpu_state.hpp"

namespace sablon::isa {

struct InterpreterEnv {
  CPUState* s;
  u32 cia;
  // The state is current; what sync records is that the instruction went on to reach outside, after
  // which the run loop looks at its stop conditions again.
  mutable bool reached_out = false;
  void sync() const { reached_out = true; }
  void sync_access() const { sync(); }
  // Before a store that may unwind the run (see runtime::GuestDataFault): the state is current here.
  void before_unwinding_store() const {}
  // General register n and CTR: the state's here; a page's loop keeps those it chose in locals of its own.
  u32& gpr(u32 n) const { return s->gpr[n]; }
  u32& ctr() const { return s->ctr; }
  // XER's carry bit, and XER whole. A page keeps the carry in a local of its own; the interpreter has
  // the state's.
  bool carry() const { return (s->xer & kXerCa) != 0; }
  void set_carry(bool carry) const { s->xer = carry ? (s->xer | kXerCa) : (s->xer & ~kXerCa); }
  u32 xer() const { return s->xer; }
  void set_xer(u32 value) const { s->xer = value; }
  // XER's summary overflow (0 or 1), which every compare and record form copies: a page keeps a copy of
  // it in a local, told of each o-form that sets it.
  u32 summary_overflow() const { return s->xer >> 31; }
  void note_summary_overflow() const {}
  // The condition register, whole, by field (0 to 7, 4 bits each) and by bit (0 to 31, from the top):
  // the state's here; a page keeps it in a local of its own, and a loop of the page the fields that its
  // compares set each in a local apart (keeps_cr_field).
  u32 cr() const { return s->cr; }
  void set_cr(u32 value) const { s->cr = value; }
  u32 cr_field(u32 field) const { return (s->cr >> (28 - 4 * field)) & 0xF; }
  void set_cr_field(u32 field, u32 value) const {
    const u32 shift = 28 - 4 * field;
    s->cr = (s->cr & ~(0xFu << shift)) | (value << shift);
  }
  bool cr_bit(u32 bit) const { return ((s->cr >> (31 - bit)) & 1) != 0; }
  static constexpr bool kKeepsCrFields = false;
  // Each interpreted instruction is a function of its own, so floating-point arithmetic is inlined
  // into it; a page keeps that code out of line, away from its integer code.
  static constexpr bool kInlineArithmetic = true;
  // The interpreter runs every case itself (see kRunsOnInterpreter).
  static constexpr bool kMayRunOnInterpreter = false;
  // Whether MSR[FP] is known to be set where the instruction runs, so that it need not be tested: a page
  // knows it after the first floating-point instruction of a block, as nothing in a block's own code can
  // clear it.
  static constexpr bool kFpKnownOn = false;
  // The state holds both halves of every floating-point register here; a page may owe it second halves
  // (see page_pay_halves), and an access's slow way is a way apart only in a page.
  static constexpr u32 owed_halves = 0;
  static constexpr bool owes_half = false;
  static constexpr bool kTestsAnswer = false;
  static constexpr bool slow_access = false;
};

// The second half of floating-point register r as the state is to hold it.
template <typename E>
[[gnu::always_inline]] inline f64 second_half(const E& e, u32 r) {
  return ((e.owed_halves >> r) & 1) != 0 ? e.s->fpr[r].ps0 : e.s->fpr[r].ps1;
}

}  // namespace sablon::isa
