/*
 * Pairs processors with chain states in a four-entry table and, at a page's exit, runs the page at
 * the new PC as a nested call. A failed test simply returns, leaving the PC for the dispatcher.
 * Called pages can reach this step again, so the state's depth bounds the nesting.
 */
#include "runtime/native_chain.hpp"

#include <array>

namespace {

// One chain state per processor; a processor without an entry has none bound.
struct Binding {
  const CPUState* cpu;
  NativeChainState* state;
};
std::array<Binding, 4> g_bindings{};

NativeChainState* bound_state(const CPUState* cpu) {
  for (const Binding& b : g_bindings) {
    if (b.cpu == cpu) return b.state;
  }
  return nullptr;
}

}  // namespace

u32 gcn_native_chain_bindings = 0;

void qz_native_chain_bind(CPUState* cpu, NativeChainState* state) {
  for (Binding& b : g_bindings) {
    // Rebinding replaces the state in place; a null state also clears the processor, freeing the
    // entry for reuse.
    if (b.cpu == cpu) b = {state ? cpu : nullptr, state};
  }
  if (state != nullptr && bound_state(cpu) == nullptr) {
    for (Binding& b : g_bindings) {
      if (b.cpu == nullptr) {
        b = {cpu, state};
        break;
      }
    }
  }
  gcn_native_chain_bindings = 0;
  for (const Binding& b : g_bindings) gcn_native_chain_bindings += b.cpu != nullptr;
  // A run loop under way on this processor (a hook's bind) has its pages take the chain step from now on.
  if (state != nullptr) cpu->chain_floor = kNoPageChain;
}

void qz_native_chain_next(CPUState* cpu) {
  NativeChainState* chain = bound_state(cpu);
  if (chain == nullptr) return;
  if (!chain->enabled || chain->depth > kChainMaximumDepth || cpu->halt || cpu->yield) return;
  if (static_cast<u32>(cpu->pending_exceptions) != 0) return;
  if (cpu->deadline == 0 || cpu->cycles >= cpu->deadline) return;
  const u32 pc = cpu->pc;
  if (pc == chain->no_chain_pc || (pc & 3) != 0) return;
  const u32 segment = pc >> 28;
  const u32 offset = pc & 0x0FFFFFFF;
  // The bound on the offset also keeps the page index within one view's slots.
  if ((segment != 0x0 && segment != 0x8 && segment != 0xC) || offset >= kGcnMem1Size) return;
  const u32 page = offset >> kGcnPageShift;
  // For example, PC 0x80004000 has offset 0x4000, so page 4 and slot 0x1800 + 4 = 0x1804.
  const u32 view = segment == 0x0 ? 0 : segment == 0x8 ? kChainSlotsPerView : 2 * kChainSlotsPerView;
  if (chain->page_flags != nullptr && chain->page_flags[page] != 0) return;
  const GcnPageFunction function = chain->slots != nullptr ? chain->slots[view + page] : nullptr;
  if (function == nullptr) return;
  // Raised before the predicate runs and lowered even when it declines, so the depth stays
  // balanced.
  chain->depth += 1;
  if (chain->predicate == nullptr || chain->predicate(cpu, pc)) {
    chain->chained_calls += 1;
    function(cpu);
  }
  chain->depth -= 1;
}
