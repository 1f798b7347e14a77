// The instruction table: one row per instruction of the 750CL, naming its encoding, its semantics
// function (by name for the page generator, and as the interpreter's entry) and what the page generator
// must know of its control flow. The decoder, the interpreter, the page generator and the tests all read
// this one table.
#pragma once

#include <span>

#include "runtime/cpu_state.hpp"
#include "runtime/isa/env.hpp"

namespace sablon::isa {

// The interpreter's form of an instruction: the state, the instruction's address and its word, passed in
// registers; the result is the next PC, with kMayStop added by the instructions that reach beyond the
// registers (see kReachesOut), after which the run's stop conditions must be looked at again.
using InterpreterFunction = u64 (*)(CPUState* s, u32 cia, u32 i);
inline constexpr u64 kMayStop = u64{1} << 63;

enum InstructionFlag : u16 {
  kBranch = 1 << 0,     // may change control flow; the result is the next PC
  kRaises = 1 << 1,     // may raise an exception (the pending word must be tested after it)
  kEndsBlock = 1 << 2,  // control goes back to the dispatcher after it (context or code may change)
  kFloat = 1 << 3,      // needs MSR[FP]
  kPaired = 1 << 4,     // needs HID2[PSE]
  kQuantised = 1 << 5,  // needs HID2[LSQE] as well
  kMemory = 1 << 6,     // reaches guest memory
  kLinks = 1 << 7,      // a branch that may set LR
  // Floating-point arithmetic, rounding, conversions and compares, whose page form keeps the FPSCR in the
  // page's local.
  kArithmetic = 1 << 8,
  // Reads or writes XER's carry bit: a page keeps the bit in a local only where such an instruction is.
  kCarry = 1 << 9,
};
// An instruction with none of these flags changes registers only: it calls nothing outside, so that the
// pending exceptions, the stop request, the yield flag and the deadline stay as they were.
inline constexpr u16 kReachesOut = kRaises | kEndsBlock | kFloat | kPaired | kQuantised | kMemory;

struct Instruction {
  const char* mnemonic;
  const char* semantics;  // the name of the function in namespace sablon::isa
  u8 primary;
  u16 extended;       // bits 1-10 of the word (the 10-bit extended opcode with the OE bit at 0x200)
  u16 extended_mask;  // which of those bits select the instruction (0 for primary-only encodings)
  u16 flags;
  InterpreterFunction run;
};

std::span<const Instruction> instructions();

namespace detail {
// The decoder's tables: a row per primary opcode, or a reference to a table of rows by bits 1-10.
inline constexpr u16 kNone = 0xFFFF;
inline constexpr u16 kExtendedBase = 0xF000;
struct DecodeTables {
  u16 primary[64];
  u16 extended[5][1024];
};
extern const DecodeTables kDecodeTables;
extern const Instruction* const kRows;
// The interpreter's tables: an entry per primary opcode (null for the primaries with extended opcodes,
// whose table `extended_of` names), and one per value of bits 1-10; words that decode to nothing lead to
// the illegal instruction.
struct EntryTables {
  InterpreterFunction primary[64];
  u8 extended_of[64];
  InterpreterFunction extended[5][1024];
};
extern const EntryTables kEntries;
}  // namespace detail

// The row of an instruction word, or null when it decodes to no instruction.
inline const Instruction* decode(u32 word) {
  u16 row = detail::kDecodeTables.primary[word >> 26];
  if (row >= detail::kExtendedBase && row != detail::kNone) {
    row = detail::kDecodeTables.extended[row - detail::kExtendedBase][(word >> 1) & 0x3FF];
  }
  return row == detail::kNone ? nullptr : &detail::kRows[row];
}

// The interpreter's function for an instruction word (the illegal instruction's for a word that decodes
// to nothing).
[[gnu::always_inline]] inline InterpreterFunction interpreter_entry(u32 word) {
  const u32 primary = word >> 26;
  InterpreterFunction f = detail::kEntries.primary[primary];
  if (f == nullptr) f = detail::kEntries.extended[detail::kEntries.extended_of[primary]][(word >> 1) & 0x3FF];
  return f;
}

}  // namespace sablon::isa
