#include "runtime/interpreter.hpp"

#include <bit>
#include <cstdint>

#include "runtime/dispatch.hpp"
#include "runtime/isa/semantics.hpp"
#include "runtime/isa/table.hpp"

u64 gcn_interpreter_retired_instructions = 0;

namespace {

using namespace sablon;

// Runs one instruction word at the PC and charges its cycle. Each instruction checks its own unit
// (FP, paired singles) and privilege.
[[gnu::always_inline]] inline void execute(CPUState* cpu, u32 word) {
  cpu->pc = static_cast<u32>(isa::interpreter_entry(word)(cpu, cpu->pc, word));
  cpu->cycles += 1;
}

[[gnu::always_inline]] inline u32 fetch(CPUState* cpu) {
  // A misaligned PC cannot be fetched: it runs as the illegal word 0.
  if (cpu->pc & 3) return 0;
  if (const u8* p = runtime::fast_load_window<4>(cpu, cpu->pc)) return load_be32(p);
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
    // Past the block, before it, or back at its first word: a branch leaves it (nothing branches into the
    // middle of a block, and a block's way back to its own start goes through the run loop's tests).
    if (offset > span || offset == 0) return false;
  }
}

void gcn_interpreter_fallback(CPUState* cpu, u32 instruction) {
  execute(cpu, instruction);
  ++gcn_interpreter_retired_instructions;
}

namespace {

// Whether the run must stop for something the caller sees: a pending exception, the stop request, the
// yield flag or the deadline (0 = none). The deadline is read afresh, as a device or hook may move it
// (to now, to end the slice at once); 0 - 1 lies above every count.
[[gnu::always_inline]] inline bool must_return(const CPUState* cpu) {
  return (cpu->pending_exceptions | cpu->halt | cpu->yield) != 0 || cpu->cycles > cpu->deadline - 1;
}

// What a run of the loop below has learnt of the state: the cycles left before the stop conditions must
// be looked at again (a count down to the deadline, or 1 when the state is not known to be clear).
struct RunState {
  u64 count = 0;  // instructions retired
  u64 left = 1;
};

// The run of gcn_interpreter_run: true when it ended only because the PC left the range, with nothing
// else to stop it. Inside `code` (the host bytes of the range, when it is word-aligned RAM) a fetch is one
// load; `StopInside` says whether the stop address lies in the range, where the range check alone does
// not see it.
template <bool StopInside>
[[gnu::always_inline]] inline bool run_range(CPUState* cpu, u32 range_start, u32 span, u32 stop_pc, const u8* code,
                                             RunState& run) {
  const auto stops = [&] { return must_return(cpu) || (StopInside && cpu->pc == stop_pc); };
  u32 pc = cpu->pc;
  if (code != nullptr && pc - range_start < span && (pc & 3) == 0) {
    // The range is word-aligned, so that one compare of the offset turned right by two tests both that
    // the PC stays inside it and that it stays word-aligned: a misaligned offset turns into a huge one.
    const u32 words = (span + 3) >> 2;
    const uintptr_t base = reinterpret_cast<uintptr_t>(code) - range_start;
    // Instructions that change registers only leave the stop conditions as they were but for the cycle
    // count, which `left` counts down to the deadline; the others have them looked at afresh.
    while (true) {
      const u32 word = load_be32(reinterpret_cast<const u8*>(base + pc));
      const u64 result = isa::interpreter_entry(word)(cpu, pc, word);
      pc = static_cast<u32>(result);
      cpu->pc = pc;
      cpu->cycles += 1;
      ++run.count;
      if ((result & isa::kMayStop) != 0 || --run.left == 0) {
        if (must_return(cpu)) return run.left = 1, false;
        // Above 0 now; with no deadline (0), more than any run.
        run.left = cpu->deadline - cpu->cycles;
      }
      if (StopInside && pc == stop_pc) return false;
      if (std::rotr(pc - range_start, 2) >= words) break;
    }
    // Outside the range with the state clear, or misaligned inside it, which the loop below runs.
    if (pc - range_start >= span) return true;
  }
  run.left = 1;
  do {
    execute(cpu, fetch(cpu));
    ++run.count;
  } while (!stops() && cpu->pc - range_start < span);
  return !stops();
}

// Runs [range_start, range_end); true when the run ended only because the PC left the range.
[[gnu::always_inline]] inline bool run_from(CPUState* cpu, u32 range_start, u32 range_end, u32 stop_pc, RunState& run) {
  const u32 span = range_end - range_start;
  const u8* const code =
      (range_start & 3) == 0 && span <= kGcnPageSize ? runtime::fast_window(cpu, range_start, span) : nullptr;
  if (stop_pc - range_start < span) return run_range<true>(cpu, range_start, span, stop_pc, code, run);
  return run_range<false>(cpu, range_start, span, stop_pc, code, run);
}

// Runs `run` with a count of the instructions it retires, and adds them to the interpreter's total.
template <typename F>
[[gnu::always_inline]] inline u64 counted(F run) {
  RunState state;
  try {
    run(state);
  } catch (...) {
    // A guest data fault unwinds the run: what it retired before the fault counts all the same.
    gcn_interpreter_retired_instructions += state.count;
    throw;
  }
  gcn_interpreter_retired_instructions += state.count;
  return state.count;
}

}  // namespace

u64 gcn_interpreter_run(CPUState* cpu, u32 range_start, u32 range_end, u32 stop_pc) {
  return counted([&](RunState& run) { run_from(cpu, range_start, range_end, stop_pc, run); });
}

u64 gcn_interpreter_run_pages(CPUState* cpu, u32 stop_pc, GcnInterpretedPage interpreted_only) {
  constexpr u32 kPageMask = ~(kGcnPageSize - 1);
  return counted([&](RunState& run) {
    u32 page = cpu->pc & kPageMask;
    // What the run knows of the state holds on into the next page.
    while (run_from(cpu, page, page + kGcnPageSize, stop_pc, run)) {
      page = cpu->pc & kPageMask;
      if (page == (stop_pc & kPageMask) || !interpreted_only(cpu, cpu->pc)) return;
    }
  });
}
