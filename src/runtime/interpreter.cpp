#include "runtime/interpreter.hpp"

#include "runtime/isa/semantics.hpp"
#include "runtime/isa/table.hpp"

u64 gcn_interpreter_retired_instructions = 0;

namespace {

using namespace sablon;

// Runs one instruction at the PC.
[[gnu::always_inline]] inline void execute(CPUState* cpu, u32 word) {
  const isa::InterpreterEnv env{cpu, cpu->pc};
  const isa::Instruction* in = isa::decode(word);
  u32 next_pc;
  if (in == nullptr) {
    next_pc = isa::illegal(env);
  } else if ((in->flags & isa::kPaired) &&
             ((cpu->hid2 & kHid2Pse) == 0 || ((in->flags & isa::kQuantised) && (cpu->hid2 & kHid2Lsqe) == 0))) {
    next_pc = isa::illegal(env);
  } else if ((in->flags & isa::kFloat) && (cpu->msr & kMsrFp) == 0) {
    gcn_raise_fp_unavailable(cpu, env.cia);
    next_pc = cpu->pc;
  } else {
    next_pc = in->run(env, word);
  }
  cpu->pc = next_pc;
  cpu->cycles += 1;
  ++gcn_interpreter_retired_instructions;
}

u32 fetch(CPUState* cpu) {
  if (const u8* p = runtime::fast_window(cpu, cpu->pc, 4)) return load_be32(p);
  return mem_read32_cia(cpu, cpu->pc, cpu->pc);
}

}  // namespace

void gcn_interpreter_step(CPUState* cpu) {
  if (cpu->pc & 3) {
    // A misaligned PC cannot be fetched: run it as the illegal instruction it cannot be.
    execute(cpu, 0);
    return;
  }
  execute(cpu, fetch(cpu));
}

void gcn_interpreter_fallback(CPUState* cpu, u32 instruction) { execute(cpu, instruction); }

u64 gcn_interpreter_run(CPUState* cpu, u32 range_start, u32 range_end, u32 stop_pc) {
  u64 count = 0;
  const u64 deadline = cpu->deadline;
  while (true) {
    gcn_interpreter_step(cpu);
    ++count;
    if (cpu->pending_exceptions | cpu->halt | cpu->yield) break;
    if ((cpu->deadline != 0 && cpu->cycles >= cpu->deadline) || deadline != cpu->deadline) break;
    const u32 pc = cpu->pc;
    if (pc == stop_pc || pc - range_start >= range_end - range_start) break;
  }
  return count;
}
