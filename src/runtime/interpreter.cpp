#include "runtime/interpreter.hpp"

#include "runtime/dispatch.hpp"
#include "runtime/isa/semantics.hpp"
#include "runtime/isa/table.hpp"

u64 gcn_interpreter_retired_instructions = 0;

namespace {

using namespace sablon;

// Runs one instruction word at the PC and charges its cycle. Each instruction checks its own unit
// (FP, paired singles) and privilege.
[[gnu::always_inline]] inline void execute(CPUState* cpu, u32 word) {
  cpu->pc = isa::interpreter_entry(word)(cpu, cpu->pc, word);
  cpu->cycles += 1;
}

[[gnu::always_inline]] inline u32 fetch(CPUState* cpu) {
  // A misaligned PC cannot be fetched: it runs as the illegal word 0.
  if (cpu->pc & 3) return 0;
  if (const u8* p = runtime::fast_window(cpu, cpu->pc, 4)) return load_be32(p);
  return mem_read32_cia(cpu, cpu->pc, cpu->pc);
}

}  // namespace

void gcn_interpreter_step(CPUState* cpu) {
  execute(cpu, fetch(cpu));
  ++gcn_interpreter_retired_instructions;
}

bool gcn_interpreter_run_block_rest(CPUState* cpu, u32 end) {
  const u32 start = cpu->pc;
  const u32 span = end - start;
  while (true) {
    execute(cpu, fetch(cpu));
    ++gcn_native_retired_instructions;
    if (cpu->pending_exceptions != 0) return false;
    const u32 offset = cpu->pc - start;
    if (offset == span) return true;
    if (offset > span) return false;
  }
}

void gcn_interpreter_fallback(CPUState* cpu, u32 instruction) {
  execute(cpu, instruction);
  ++gcn_interpreter_retired_instructions;
}

u64 gcn_interpreter_run(CPUState* cpu, u32 range_start, u32 range_end, u32 stop_pc) {
  u64 count = 0;
  const u64 deadline = cpu->deadline;
  const u64 limit = deadline == 0 ? ~u64{0} : deadline;
  const u32 span = range_end - range_start;
  // The range's host bytes when it is word-aligned RAM of at most a page, so that a fetch inside it is
  // one load.
  const u8* const code =
      (range_start & 3) == 0 && span <= kGcnPageSize ? runtime::fast_window(cpu, range_start, span) : nullptr;
  while (true) {
    const u32 offset = cpu->pc - range_start;
    const bool direct = code != nullptr && offset < span && (offset & 3) == 0;
    execute(cpu, direct ? load_be32(code + offset) : fetch(cpu));
    ++count;
    if ((cpu->pending_exceptions | cpu->halt | cpu->yield) != 0) break;
    // A device or hook may have moved the deadline (to now, to end the slice at once).
    if (cpu->cycles >= limit || cpu->deadline != deadline) break;
    const u32 pc = cpu->pc;
    if (pc == stop_pc || pc - range_start >= span) break;
  }
  gcn_interpreter_retired_instructions += count;
  return count;
}
