// The chain step of translated pages: after an exit, a page may call the bound function of the page at
// the new PC directly instead of returning to the dispatcher. It does so only while a chain state is
// bound to the processor, which nothing in the system does; the step then returns at once.
#pragma once

#include "runtime/cpu_state.hpp"
#include "runtime/dispatch.hpp"

struct NativeChainState {
  u8 enabled;
  u32 depth;
  u32 no_chain_pc;
  u64 chained_calls;
  // Asked before each chained call; false declines it.
  bool (*predicate)(CPUState* cpu, u32 pc);
  // Bound functions by slot: MEM1 pages through the physical (0), cached (0x1800) and uncached (0x3000)
  // views, and the hook flag byte of each MEM1 page.
  const GcnPageFunction* slots;
  const u8* page_flags;
};

inline constexpr u32 kChainMaximumDepth = 7;
inline constexpr u32 kChainSlotsPerView = 0x1800;

void qz_native_chain_bind(CPUState* cpu, NativeChainState* state);
// How many processors have a chain state bound; pages skip the chain step's call while it is 0. Binding a
// state to a processor also stops the run loop's pages from going on to the next page themselves
// (page_chain), so that they take the chain step instead, as they do in every run the loop begins while
// a state is bound.
extern SABLON_PROGRAM_LOCAL u32 gcn_native_chain_bindings;
// The state's PC and cycle count are already stored.
void qz_native_chain_next(CPUState* cpu);
