// Shared pieces of the instruction semantics: the definition form, condition-register and XER updates,
// and the exceptions an instruction can raise.
#pragma once

#include "runtime/cpu_state.hpp"
#include "runtime/exceptions.hpp"
#include "runtime/isa/env.hpp"
#include "runtime/isa/fields.hpp"

// One instruction's meaning: a function of the environment and the instruction word, returning the
// address of the next instruction (the vector when it raised an exception).
#define SABLON_SEMANTICS(name) \
  template <typename E>        \
  [[gnu::always_inline]] inline u32 name([[maybe_unused]] const E& e, [[maybe_unused]] u32 i)

namespace sablon::isa {

// What an instruction in a page answers, in place of the next address, where it leaves its common case to
// the interpreter (see fp_arithmetic): the state is brought up to the instruction, which has done nothing,
// and the interpreter runs it with the rest of its block. No instruction's address is odd.
inline constexpr u32 kRunsOnInterpreter = 1;

inline constexpr u32 kCrLt = 8;
inline constexpr u32 kCrGt = 4;
inline constexpr u32 kCrEq = 2;
inline constexpr u32 kCrSo = 1;

[[gnu::always_inline]] inline u32 next(u32 cia) { return cia + 4; }

template <typename E>
[[gnu::always_inline]] inline void set_cr0(const E& e, u32 value) {
  const s32 v = static_cast<s32>(value);
  const u32 field = (v < 0 ? kCrLt : v > 0 ? kCrGt : kCrEq) | e.summary_overflow();
  if constexpr (E::kKeepsCrFields) {
    if (e.holds_cr_difference(0)) {
      e.set_cr_difference(0, s64{v});
      return;
    }
    if (e.keeps_cr_field(0)) {
      e.set_cr_field(0, field);
      return;
    }
  }
  e.set_cr((e.cr() & 0x0FFFFFFF) | (field << 28));
}

// OV as the o-forms set it; SO is sticky.
template <typename E>
[[gnu::always_inline]] inline void set_overflow(const E& e, bool overflow) {
  CPUState* s = e.s;
  s->xer = overflow ? (s->xer | kXerOv | kXerSo) : (s->xer & ~kXerOv);
  if (overflow) e.note_summary_overflow();
}

// An instruction's rare ways out take the environment in line, and call out of line with only the state:
// a page's environment refers to the page's locals, and a call that took it would keep all of them in
// memory throughout the page. Cold and out of line, so that the instructions that take them need no frame
// of their own on their common way.
[[gnu::noinline, gnu::cold]] inline u32 program_exception_at(CPUState* s, u32 cia, u32 reason) {
  gcn_raise_program(s, cia, reason);
  return s->pc;
}
template <typename E>
[[gnu::always_inline]] inline u32 raise_program(const E& e, u32 reason) {
  e.sync();
  return program_exception_at(e.s, e.cia, reason);
}

template <typename E>
[[gnu::always_inline]] inline u32 illegal(const E& e) {
  return raise_program(e, kGcnProgramIllegal);
}

// True (after raising the exception) when a supervisor-only instruction runs in user mode.
template <typename E>
[[gnu::always_inline]] inline bool refuse_privileged(const E& e) {
  if ((e.s->msr & kMsrPr) == 0) return false;
  raise_program(e, kGcnProgramPrivileged);
  return true;
}

}  // namespace sablon::isa
