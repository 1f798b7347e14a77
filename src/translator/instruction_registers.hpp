// Which general registers an instruction reads and writes, by its form: what a page's loop keeps in host
// registers is chosen from these. And which floating-point registers hold single-precision values.
#pragma once

#include "base/types.hpp"
#include "runtime/isa/table.hpp"

namespace sablon::translator {

// Bits by register number.
struct GprUse {
  u32 reads = 0;
  u32 writes = 0;
};

// The multiple and string forms, which reach the state's general registers by a number known only as they
// run: a block that holds one lies in no loop that keeps registers.
bool reaches_state_gprs(const isa::Instruction* row);

// The instructions that reach the FPSCR in the state, and so end a run of floating-point arithmetic that keeps
// it in a page's local, and keep a loop from keeping it throughout (see runtime/page_support.hpp): the
// floating-point and paired-single instructions but
// the loads and stores and the moves and selects without a record bit, which leave it alone, and the
// arithmetic itself, rounding and compares among it; and host calls, whose handlers see the whole state.
bool reaches_state_fpscr(const isa::Instruction* row, u32 bits);

// The general registers that an instruction reads and writes, by its form, as bits by register number;
// the forms that reach the state's registers by a number known only as they run name none. Only the
// choice of the registers a loop keeps in locals rests on these: every instruction reaches each register
// through its environment, whichever holds it.
GprUse gpr_use(const isa::Instruction* row, u32 bits);

// Whether the instruction may write general register r. The instructions that compilers schedule between the
// two halves of a product are known by name: those that write rD alone and those that write no general
// register. Of any other, the rD and rA fields both count as written, and those that write several
// registers write every one.
bool may_write_gpr(const isa::Instruction* row, u32 bits, u32 r);

// The condition register fields that an integer instruction sets through its environment, as bits by field:
// the compares' and the record forms'. What a page's loop keeps in locals is chosen from these; every
// other instruction reaches the fields through its environment too, whichever holds them.
u32 cr_fields_set(const isa::Instruction* row, u32 bits);

// The floating-point registers known to hold a single-precision value (or a NaN) in their first halves after
// an instruction, as bits by register number, from those known before it: single-precision arithmetic and
// frsp round to single, the single-precision loads widen one, and the moves and sign changes keep what frB
// holds; every other instruction that may write frD leaves it unknown, and a host call's handler all.
u32 singles_after(const isa::Instruction* row, u32 bits, u32 singles);
// Whether the operands that the common case of a single-precision arithmetic instruction tests (frA, and frC
// of a product or frB) are among `singles`, so that a page's common case need not test them: a NaN among
// them gives a NaN, which the common case turns away from its result.
bool operands_hold_singles(const isa::Instruction* row, u32 bits, u32 singles);
// Whether a fused product's addend (frB) is among `singles` too, with the operands that its common case tests:
// then the sum is a zero or a normal double, which the common case's range test tells apart by its high word.
bool addend_holds_single(const isa::Instruction* row, u32 bits, u32 singles);

// Whether the instruction may leave its common case to the interpreter (isa::kRunsOnInterpreter): the
// single-precision arithmetic but the estimate. Its environment says that the page tests its answer, and
// only such an environment lets it answer so.
bool runs_on_interpreter(const isa::Instruction* row);
// Whether the only exception the instruction raises and returns after is the floating-point unavailable
// one: the floating-point loads and stores (a load from nothing reads zero, a store there unwinds the page
// or is dropped) and the moves and the select, which leave the FPSCR alone. Where MSR[FP] is known to be
// set, the page looks for no exception after such an instruction.
bool raises_only_fp_unavailable(const isa::Instruction* row, u16 flags);
// Whether the instruction adds the carry into a sum: the upper words of wide arithmetic.
bool extends_carry(const isa::Instruction* row);

}  // namespace sablon::translator
