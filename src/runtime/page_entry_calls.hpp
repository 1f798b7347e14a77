// The calls from page to page that go to an entry function (a page's code entered at a word that other
// pages call, with no switch to pass): the count goes in a register, and the callee's answer says whether
// the caller goes on. Part of page_support.hpp, which includes it after the page exits and calls it builds on.
#pragma once

#include "runtime/page_support.hpp"

namespace sablon::runtime {

// The function that enters a page at a word that other pages call (see page_call_entry), with no switch to
// pass. It is called with the state brought up to the call but for the cycle count, which it takes in a
// register (`cycles`), and for the caller's retired instructions, which it adds with its own, as those
// charged since `counted` (see PageEnv::counted). It answers with the count at which the guest came back to the
// caller's word (CPUState::page_return) with nothing asking the run loop to stop there: the caller goes on in its own
// code with that count, the state's PC and count being left stale (a hook site there brings them up to
// it). Otherwise it answers kPageEntryLeft, with the state as the pages left it, and the caller returns.
// (A count is never 0 there: the callee charged at least the instruction that came back.) The caller's
// tests after the call are thus the callee's, made where its exit comes back, with the count in hand.
using PageEntryFunction = u64 (*)(CPUState* s, u64 cycles, u64 counted);
inline constexpr u64 kPageEntryLeft = 0;

// What an entry function answers after the call's way back was taken any other way than its own exits'
// (page_exit_back): from the state, as page_call_with finds it after a call.
[[gnu::noinline]] inline u64 page_back(CPUState* s) {
  if (s->pc != s->page_return) return kPageEntryLeft;
  if (page_stops(s, s->cycles)) {
    s->chain_cycles = 0;
    return kPageEntryLeft;
  }
  s->chain_cycles = s->cycles;
  return s->cycles;
}

// An entry function's exit to `pc` (page_exit there): back at the caller's word, the caller goes on with
// the count, and the state's PC and count are left as they are, unless the run loop would stop there, as
// page_call_with tests after the call. Elsewhere the exit goes on as a page's exit does, but as a call,
// after which the caller's way back is tested again.
template <typename Carry>
[[gnu::always_inline]] inline u64 page_exit_back(CPUState* s, u32 pc, u64 cycles, u64 retired, Carry carry, u32 cr) {
  page_store_flags(s, carry, cr);
  if (pc == s->page_return) [[likely]] {
    gcn_native_retired_instructions += retired;
    if (!page_stops(s, cycles)) [[likely]] {
      s->chain_cycles = cycles;
      return cycles;
    }
    s->pc = pc;
    s->cycles = cycles;
    s->chain_cycles = 0;
    return kPageEntryLeft;
  }
  page_store(s, pc, cycles, retired);
  if (!page_chain(s, pc, cycles) && gcn_native_chain_bindings != 0) qz_native_chain_next(s);
  return page_back(s);
}

// A call to an entry function that the caller's tests declined (page_call_entry): the call goes as
// page_call makes it, and answers as an entry function does.
[[gnu::noinline]] inline u64 page_call_declined(CPUState* s, u64 cycles, u32 ret) {
  s->cycles = cycles;
  const bool back = page_call_from_state(s, s->pc, cycles, ret,
                                         [s](GcnPageFunction next) __attribute__((always_inline)) { next(s); });
  return back ? s->cycles : kPageEntryLeft;
}

// The same call to a word of another page that has a function of its own entering the page there (`entry`,
// of the page function `bound`): where the run loop would call the page bound at `pc` and that is still
// `bound`, `entry` is called directly with the count in a register, and the caller goes on with the count
// that it answers, as the entry function answers. A page whose code has changed is no longer bound, so that no entry
// of a stale page runs: then, and wherever the loop would not go on, the call takes page_call's way.
template <typename Carry>
[[gnu::always_inline]] inline u64 page_call_entry(CPUState* s, u32 pc, u64 cycles, u64 retired, Carry carry, u32 cr,
                                                  u32 ret, GcnPageFunction bound, PageEntryFunction entry) {
  page_store_flags(s, carry, cr);
  s->pc = pc;
  const bool direct =
      page_stack_pointer() - kPageCallFrame >= s->chain_floor &&
      (static_cast<u32>(page_stops(s, cycles)) | static_cast<u32>(s->chain_pages[pc >> kGcnPageShift] != bound)) == 0;
  if (!direct) [[unlikely]] {
    gcn_native_retired_instructions += retired;
    return page_call_declined(s, cycles, ret);
  }
  const PageReturn restore{s, s->page_return};
  s->page_return = ret;
  s->chain_cycles = cycles;
  return entry(s, cycles, cycles - retired);
}

}  // namespace sablon::runtime
