// What an instruction's meaning needs of where it runs. Every instruction is written once, as a template
// over an environment that names the processor state and the instruction's address, and that brings the
// state's PC and cycle count up to date before anything outside the instruction can look at them (a
// device access, an SPR move, an exception). The interpreter keeps the state current anyway; a translated
// page keeps its cycle count in a local and stores it only on those slow paths.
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
  // Each interpreted instruction is a function of its own, so floating-point arithmetic is inlined
  // into it; a page keeps that code out of line, away from its integer code.
  static constexpr bool kInlineArithmetic = true;
};

}  // namespace sablon::isa
