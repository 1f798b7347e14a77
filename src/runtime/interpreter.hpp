// The interpreter: runs guest instructions one at a time, for every instruction of the 750CL, from the
// same instruction semantics that translated pages are made of.
#pragma once

#include "runtime/cpu_state.hpp"

// Interprets the instruction at the PC and charges one cycle. A word that decodes to no instruction
// raises a program exception with reason 0x80000 (illegal instruction).
void gcn_interpreter_step(CPUState* cpu);

// Interprets until the deadline (0 = none), the stop request, a pending exception, the yield flag, the
// PC leaving [range_start, range_end) or reaching `stop_pc`. Returns the number of instructions run.
u64 gcn_interpreter_run(CPUState* cpu, u32 range_start, u32 range_end, u32 stop_pc);

// Whether the page holding `pc` has nothing to run it but the interpreter.
using GcnInterpretedPage = bool (*)(const CPUState* cpu, u32 pc);

// Interprets as gcn_interpreter_run does over the page of the PC, and goes on in the page the PC moves
// to for as long as `interpreted_only` holds for it and it does not hold `stop_pc`.
u64 gcn_interpreter_run_pages(CPUState* cpu, u32 stop_pc, GcnInterpretedPage interpreted_only);

// Runs the words from the PC on as a translated page does after an entry in the middle of one of its
// blocks, or at an instruction of the block that leaves its common case, counting them as retired by
// translated code: until control reaches `end` (the next block start, true) or leaves the words between
// (a branch or exit, a branch back to the first word among them too) or an exception is pending (false).
bool gcn_interpreter_run_block_rest(CPUState* cpu, u32 end);

// The default fallback handler of translated pages: interprets `instruction` at the PC.
void gcn_interpreter_fallback(CPUState* cpu, u32 instruction);

// Instructions retired by the interpreter.
extern u64 gcn_interpreter_retired_instructions;
