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

namespace {

// The run of gcn_interpreter_run. Inside `code` (the host bytes of the range, when it is word-aligned RAM)
// a fetch is one load; `StopInside` says whether the stop address lies in the range, where the range
// check alone does not see it.
template <bool StopInside>
[[gnu::always_inline]] inline void run_range(CPUState* cpu, u32 range_start, u32 span, u32 stop_pc, const u8* code,
                                             u64& count) {
  const u64 deadline = cpu->deadline;
  const u64 limit = deadline == 0 ? ~u64{0} : deadline;
  const auto ended = [&] {
    if ((cpu->pending_exceptions | cpu->halt | cpu->yield) != 0) return true;
    // A device or hook may have moved the deadline (to now, to end the slice at once).
    if (cpu->cycles >= limit || cpu->deadline != deadline) return true;
    const u32 pc = cpu->pc;
    return (StopInside && pc == stop_pc) || pc - range_start >= span;
  };
  if (code != nullptr && cpu->pc - range_start < span) {
    // Every turn that does not end leaves the PC inside the range.
    while ((cpu->pc & 3) == 0) {
      execute(cpu, load_be32(code + (cpu->pc - range_start)));
      ++count;
      if (ended()) return;
    }
  }
  do {
    execute(cpu, fetch(cpu));
    ++count;
  } while (!ended());
}

}  // namespace

u64 gcn_interpreter_run(CPUState* cpu, u32 range_start, u32 range_end, u32 stop_pc) {
  const u32 span = range_end - range_start;
  const u8* const code =
      (range_start & 3) == 0 && span <= kGcnPageSize ? runtime::fast_window(cpu, range_start, span) : nullptr;
  u64 count = 0;
  try {
    if (stop_pc - range_start < span) {
      run_range<true>(cpu, range_start, span, stop_pc, code, count);
    } else {
      run_range<false>(cpu, range_start, span, stop_pc, code, count);
    }
  } catch (...) {
    // A guest data fault unwinds the run: what it retired before the fault counts all the same.
    gcn_interpreter_retired_instructions += count;
    throw;
  }
  gcn_interpreter_retired_instructions += count;
  return count;
}
