// Dispatch of translated pages. A module (the generated registry) lists guest code pages and, for each,
// variants: the FNV-1a-64 of the 4096 page bytes a function was generated from, and that function. The
// dispatcher binds a page to the variant whose hash equals the hash of the page's current bytes, calls it
// with the PC inside the page, and re-hashes the page after any reported change. A page whose bytes match
// no variant is not hashed again until it changes; its instructions run on the interpreter.
//
// Each page also has a flag byte naming the native-layer dispatchers to offer every instruction of the
// page to, in bit order, before it runs.
#pragma once

#include <cstdint>

#include "runtime/cpu_state.hpp"

using GcnPageFunction = void (*)(CPUState* cpu);

// The words that page exits reach (the retired count they add to, the count of chain bindings they read) are
// linked into the program itself, never taken from a shared library: so marked, a page reaches them at a
// fixed offset from its own code, not through the table of global addresses.
#if defined(__ELF__)
#define SABLON_PROGRAM_LOCAL __attribute__((visibility("hidden")))
#else
#define SABLON_PROGRAM_LOCAL
#endif

// The functions that enter a page at a word that other pages call (see page_call_entry), program-local
// too, lie together in a section of their own, which the linker puts before the rest of the program's code
// (a name beginning .text.hot.): the page functions then lie as they do without them, however much entry
// code the pages have, and the small functions that calls enter lie beside one another. Each begins a
// cache line: a run of calls and returns goes through a few of them in turn, and where each lay in its
// lines, as the code before it in the section left it, moved the calls' speed by a tenth from one build to
// the next.
// They return by a jump through one routine (page_return.cpp) rather than by a return instruction: a guest
// call from page to page is a host call to one of them, so that the host's calls nest as deep as the
// guest's, and past the processor's stack of return addresses (some 30 deep here) every return was
// mispredicted, where the routine's jump is predicted from the way that led to it. Measured on the
// guest-code benchmark, wall time: the calls across pages (64 deep) about a fifth faster, the rest within
// the noise of the runs; every page function so returning made PNG and JPEG a few percent slower. Not
// where the code is built for a shadow stack of return addresses (__CET__), which such returns would
// leave out of step.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__CET__) && defined(__has_attribute)
#if __has_attribute(function_return)
#define SABLON_PAGE_RETURN __attribute__((function_return("thunk-extern")))
#endif
#endif
#ifndef SABLON_PAGE_RETURN
#define SABLON_PAGE_RETURN
#endif
#if defined(__ELF__)
#define SABLON_PAGE_ENTRY \
  __attribute__((visibility("hidden"), section(".text.hot.sablon_page_entries"), aligned(64))) SABLON_PAGE_RETURN
#else
#define SABLON_PAGE_ENTRY
#endif

// The host stack pointer where it is read. Pages that go on to the next page themselves (page_chain in
// page_support.hpp) stop doing so below the run loop's own stack pointer less kPageChainStack, should the
// compiler have left their calls calls.
[[gnu::always_inline]] inline std::uintptr_t page_stack_pointer() {
  std::uintptr_t sp;
  asm("mov %%rsp, %0" : "=r"(sp));
  return sp;
}
inline constexpr std::uintptr_t kPageChainStack = 256 * 1024;

// The generated registry's rows.
struct GcnOverlayPage {
  u32 page_start;
  u32 page_end;
  u32 first_variant;
  u32 variant_count;
};
struct GcnOverlayVariant {
  u64 hash;
  GcnPageFunction function;
};
static_assert(sizeof(GcnOverlayPage) == 16 && sizeof(GcnOverlayVariant) == 16);

struct GcnOverlayModule {
  const GcnOverlayPage* pages;
  u32 page_count;
  const GcnOverlayVariant* variants;
  u32 variant_count;
};

// Installs a module for this processor (null removes it). Every page starts unbound. False, with nothing
// installed, when a row is malformed (a page not 4 KiB long or not in RAM, variants out of range).
bool gcn_overlay_module_bind(CPUState* cpu, const GcnOverlayModule* module);

// Page-flag bits and their dispatchers (game mods, game DLC, game renderer, System Menu pictures and
// text). A dispatcher returns non-zero when it handled the instruction (execution goes on at the PC).
inline constexpr u8 kGcnPageFlagGameMods = 1 << 0;
inline constexpr u8 kGcnPageFlagGameDlc = 1 << 1;
inline constexpr u8 kGcnPageFlagGameRenderer = 1 << 2;
inline constexpr u8 kGcnPageFlagMenuPicture = 1 << 3;
using GcnPageHook = u32 (*)(CPUState* cpu, u32 pc);
void gcn_native_page_hook_set(CPUState* cpu, u8 flag, GcnPageHook hook);
void gcn_native_page_flags_set(CPUState* cpu, u32 address, u8 flags);
u8 gcn_native_page_flags(const CPUState* cpu, u32 address);

// One dispatch step at the PC: runs the flagged hooks of its page, then the page's bound translation.
// False when the page has no matching translation (nothing was run; the caller interprets).
bool wii_native_call(CPUState* cpu);

// Why a run of guest code ended.
enum class GcnRunEnd : u8 {
  kDeadline,   // the cycle count reached the deadline
  kHalt,       // the stop request is set
  kException,  // the pending-exception word is non-zero (already taken; the caller clears the word)
  kStopPc,     // the PC reached the stop address
  kYield,      // the yield flag was set (it is cleared)
  kFault,      // a guest data fault unwound the run (its DSI has been taken)
};

// Runs guest code in a guest execution frame, translated pages first and the interpreter for the rest,
// until the deadline (0 = none), the stop request, a pending exception, the yield flag or `stop_pc`
// (~0u = none).
GcnRunEnd gcn_run(CPUState* cpu, u32 stop_pc);

// Counters of the dispatcher.
struct GcnDispatchStats {
  u64 native_calls;
  u64 binds;
  u64 misses;        // pages whose bytes matched no variant
  u64 interpreted;   // instructions run on the interpreter by gcn_run
  u64 hook_handled;  // instructions taken over by page-flag dispatchers
};
GcnDispatchStats gcn_dispatch_stats(const CPUState* cpu);
// How many times the processor's callable pages have changed (a page bound, unbound or flagged): a page that
// has the interpreter run guest code for it, or that calls a hook, goes on in its own code after that only
// where the count has not moved, for the interpreter's or the hook's stores may have written over that code.
u64 gcn_dispatch_changes(const CPUState* cpu);

// Guest instructions retired by translated code.
extern SABLON_PROGRAM_LOCAL u64 gcn_native_retired_instructions;
inline void gcn_native_note_instruction() { ++gcn_native_retired_instructions; }

namespace sablon::runtime {
// False when the dispatcher's tables cannot be had.
bool dispatch_create(CPUState* cpu);
void dispatch_reset(CPUState* cpu);
void dispatch_destroy(CPUState* cpu);
}  // namespace sablon::runtime
