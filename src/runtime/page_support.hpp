// What translated pages are made of: the instruction semantics, the environment in which they run inside
// a page (the cycle count, XER's carry bit and the condition register kept in locals, stored with the PC
// only on slow paths, a copy of XER's summary overflow, the FPSCR in a local across a block's or a loop's
// floating-point arithmetic, and the count at which the page's loops leave), and the page exits.
#pragma once

#include <bit>
#include <type_traits>
#include <utility>

#include "runtime/dispatch.hpp"
#include "runtime/interpreter.hpp"
#include "runtime/isa/select.hpp"
#include "runtime/isa/semantics.hpp"
#include "runtime/native_chain.hpp"
#include "runtime/page_loop_locals.hpp"

namespace sablon::runtime {

// XER's carry bit as the page holds it in a local. The carrying instructions of hashes and wide
// arithmetic chain through it; kept in the state, each would read, modify and write XER in memory.
// Inside the page the state's copy of the bit is stale, and every way out of the page's own code
// (a slow path, an exit, a hook, a word handed to the interpreter) stores the local first; an exit or a
// call out of the page that no carrying instruction can have reached since the page last read or stored
// the bit stores the condition register alone, as with StateCarry below.
//
// The local is a 32-bit 0 or 1 rather than a bool: where the compiler spills a bool to the stack, it stores
// the one byte and may read it back as a whole word (to shift it into place in XER), a load that the host
// cannot forward from the narrower store and that stalls until the store has gone to the cache.
using PageBit = u32;
// The bit's value, told to the compiler to be 0 or 1.
[[gnu::always_inline]] inline u32 page_bit(PageBit bit) {
  if (bit > 1) __builtin_unreachable();
  return bit;
}
[[gnu::always_inline]] inline bool page_carry(const CPUState* s) { return (s->xer & kXerCa) != 0; }
[[gnu::always_inline]] inline void page_store_carry(CPUState* s, bool carry) {
  s->xer = (s->xer & ~kXerCa) | (carry ? kXerCa : 0);
}
// The same local as a word of all zeros or all ones, in a loop of wide arithmetic (one with an add that takes
// its carry in from the one before, see isa::xo_sum_with_carry), taken from the page's 0 or 1 where control
// comes into the loop and given back wherever it leaves: each carrying add hands its carry out by a subtract
// with borrow of a register from itself, one instruction where a 0 or 1 took a set-on-carry and a widening of
// its byte, on the chain from one word of the sum to the next. Elsewhere the 0 or 1 stays: a carry that a
// shift or a compare sets costs an instruction more as a word, and a loop's locals shift the compiler's
// choice of host registers through the whole page.
struct PageCarryWord {
  u32 word;
};
[[gnu::always_inline]] inline PageCarryWord page_carry_word(bool carry) { return {0u - u32{carry}}; }
[[gnu::always_inline]] inline u32 page_bit(PageCarryWord carry) {
  if (carry.word != 0 && carry.word != ~0u) __builtin_unreachable();
  return carry.word & 1;
}
template <typename Carry>
inline constexpr bool kPageCarryLocal = std::is_same_v<Carry, PageBit> || std::is_same_v<Carry, PageCarryWord>;
[[gnu::always_inline]] inline void page_set_bit(PageBit& local, bool carry) { local = carry; }
[[gnu::always_inline]] inline void page_set_bit(PageCarryWord& local, bool carry) { local = page_carry_word(carry); }
// The condition register likewise: compares and the branches on them meet in a host register, not in a
// read-modify-write of the state's word. The page stores it at every way out of its own code, the carry
// with it where that may have changed, and the floating-point and paired-single instructions that set a
// field in the state's word (record forms, mcrfs) have the local stored before them and read back after.
[[gnu::always_inline]] inline void page_store_flags(CPUState* s, PageBit carry, u32 cr) {
  page_store_carry(s, page_bit(carry) != 0);
  s->cr = cr;
}
[[gnu::always_inline]] inline void page_store_flags(CPUState* s, PageCarryWord carry, u32 cr) {
  page_store_carry(s, page_bit(carry) != 0);
  s->cr = cr;
}
// The carry of a page in which no instruction reads or writes it (isa::kCarry): the state's bit, current
// throughout, which the page neither loads where it is entered nor stores where it leaves. The few other
// ways to it (XER whole, through mfspr and mtspr) reach the state's word.
struct StateCarry {};
[[gnu::always_inline]] inline void page_store_flags(CPUState* s, StateCarry, u32 cr) { s->cr = cr; }
// The FPSCR, across the floating-point arithmetic of a block (rounding, conversions and compares among it):
// from the first arithmetic instruction of a run of them to the end of the block, or to an instruction that
// reaches the state's FPSCR itself (any other floating-point or paired-single instruction but the loads and
// stores and the moves and selects without a record bit, and a host call), the page keeps it in a local
// (PageEnv::status), elsewhere the name stands for the state's word, and a loop of such arithmetic without
// such an instruction keeps it there from where control comes in to where it leaves. In the common case the
// single-precision arithmetic and frsp leave even the local behind: what they do to the FPSCR waits in a word
// of its own (PageEnv::deferred, see fpu::single_common), settled into the local where the run or loop ends
// and wherever the state is brought up to date, but for an access's slow way, which settles only the state's
// word (see PageAccessEnv). kNothingPending (a NaN's bits, which no common result has) says nothing waits.
//
// Unoptimised pages (the sanitizer builds) leave nothing pending and keep no local: their environments
// reach the state's word, and the runs come to nothing. The two more members of every instruction's
// environment and their stores took the compiler a fifth more memory for a page there.
inline constexpr u64 kNothingPending = ~u64{0};
#if defined(__OPTIMIZE__)
inline constexpr bool kPagesKeepFpscr = true;
// The page's FPSCR and what is pending of it, as an instruction's environment takes them.
#define SABLON_PAGE_FPSCR(word) word, fpp,
#else
inline constexpr bool kPagesKeepFpscr = false;
#define SABLON_PAGE_FPSCR(word)
#endif
static_assert(kPagesKeepFpscr == isa::kPagesDeferFpscr);
[[gnu::always_inline]] inline u32 page_settled_fpscr(u32 fpscr, u64 pending) {
  return pending != kNothingPending ? fpu::settled_deferred_fpscr(fpscr, pending) : fpscr;
}
[[gnu::always_inline]] inline void page_settle_fpscr(u32& fpscr, u64& pending) {
  if (pending != kNothingPending) fpscr = fpu::settled_deferred_fpscr(fpscr, pending);
  pending = kNothingPending;
}
// Where a run of arithmetic, or a loop that keeps the FPSCR, begins and where it ends.
[[gnu::always_inline]] inline void page_keep_fpscr(u32& fpscr, const CPUState* s) {
  if constexpr (kPagesKeepFpscr) fpscr = s->fpscr;
}
[[gnu::always_inline]] inline void page_end_kept_fpscr(u32& fpscr, u64& pending, CPUState* s) {
  if constexpr (kPagesKeepFpscr) {
    page_settle_fpscr(fpscr, pending);
    s->fpscr = fpscr;
  }
}

// The cycle count at which a loop's way back leaves the page (page_may_continue): the deadline, the
// largest count where there is none, and 0 while a stop or a yield is asked for. Nothing in the page's own
// code between two of its loop's ways back can change the deadline or ask for a stop: an access that takes
// its slow way (a device, whose write may move the deadline or stop the run) leaves the page after it, or
// runs on only to the page's end or to a word the page hands to the interpreter; exceptions leave; and so
// do the instructions after which the dispatcher must look again (host calls, sc, rfi, mtmsr, which asks
// for the yield of a doze, isync, icbi, and the moves to special registers that may set the decrementer).
// Only native code that the page calls and goes on after (a hook) may, and there the page reads its flags
// again and forgets the end it read (kPageEndUnread).
[[gnu::always_inline]] inline u64 page_loop_end(const CPUState* s) {
  if (s->halt || s->yield) return 0;
  return s->deadline == 0 ? ~u64{0} : s->deadline;
}
// The end a page holds until a loop's way back first reads it: no count lies below it, so that the first
// test fails and reads it. A page entered at a word outside its loops, or leaving before it meets one, never
// reads it at all.
inline constexpr u64 kPageEndUnread = 0;
// Where native code that the page called returns into it: the page goes on with the carry (where it keeps
// it), the condition register and the summary overflow that the code left, and reads its loops' end anew.
template <typename Carry>
[[gnu::always_inline]] inline void page_load_flags(const CPUState* s, Carry& carry, u32& cr, bool& so, u64& end) {
  static_assert(kPageCarryLocal<Carry> || std::is_same_v<Carry, StateCarry>);
  if constexpr (kPageCarryLocal<Carry>) page_set_bit(carry, page_carry(s));
  cr = s->cr;
  so = page_summary_overflow(s);
  end = kPageEndUnread;
}

// Where a hook that the page called returns into it: as page_load_flags, and the hook may have asked for a
// stop or moved the deadline by writing the fields themselves, which the word the page's exits and calls test
// then follows.
template <typename Carry>
[[gnu::always_inline]] inline void page_load_hook_state(CPUState* s, Carry& carry, u32& cr, bool& so, u64& end) {
  gcn_update_stop_at(s);
  page_load_flags(s, carry, cr, so, end);
}

// After native code that the page called with the state brought up to date (a host call's handler): the
// page goes on with the carry, the condition register and the cycle count the handler left, the cycles it
// added charged and not retired, as the interpreter goes on with them.
template <typename Carry>
[[gnu::always_inline]] inline void page_take_handler_state(const CPUState* s, u64& cycles, u64& counted, Carry& carry,
                                                           u32& cr, bool& so, u64& end) {
  counted += s->cycles - cycles;
  cycles = s->cycles;
  page_load_flags(s, carry, cr, so, end);
}

// A single-precision result fills both halves of its register. Where a later instruction of the block writes
// the register again the same way, before anything reads its second half or writes its first alone, the
// page stores the first half only and owes the state the second (the same value); the last such write stores
// both, so that a block that writes a register again and again (a run of single-precision arithmetic) stores
// its second half once. Every way out of the block between the two pays what is owed there, copying the first
// halves into the second. `Owed` names the registers by bit. In line, the payment reads each first half back
// from the state, as the compiler must: were it to take the value it stored, it would keep the result in a
// host register all the way there. (The generator pays in line only after a hook site's instruction, and
// wherever else it would find something owed: nothing is, where a block ends or before an instruction that
// needs the second halves, for no write owes its second half there.)
template <u32 Owed, u32... F>
[[gnu::always_inline]] inline void page_pay_halves(CPUState* s, std::integer_sequence<u32, F...>) {
  ((((Owed >> F) & 1) != 0 ? void(s->fpr[F].ps1 = *static_cast<volatile const f64*>(&s->fpr[F].ps0)) : void()), ...);
}
template <u32 Owed>
[[gnu::always_inline]] inline void page_pay_halves(CPUState* s) {
  page_pay_halves<Owed>(s, std::make_integer_sequence<u32, 32>());
}
// The same on a way out of the block, where the page finds the mask in its table of what each word owes
// (or in a store's environment, on a slow way that may unwind the page, see PageEnv): out of line.
[[gnu::noinline]] inline void page_pay_halves(CPUState* s, u32 owed) {
  for (; owed != 0; owed &= owed - 1) {
    GcnFpr& f = s->fpr[std::countr_zero(owed)];
    f.ps1 = f.ps0;
  }
}

// What a page knows of the operands of an instruction's single-precision arithmetic (PageEnv's `Singles`), as
// bits: those that its common case tests hold single-precision values (or NaNs), and a fused product's addend
// does too.
inline constexpr u32 kPageSingleOperands = 1;
inline constexpr u32 kPageSingleAddend = 2;
inline constexpr u32 kPageSingleOperandsAndAddend = kPageSingleOperands | kPageSingleAddend;

// `Singles`: what is known of the operands of the instruction's single-precision arithmetic, from what the
// instructions before it in its block wrote there (see kPageSingleOperands): known singles need no test in its
// common case, and a known single addend makes the sum a zero or a normal double. `Carry`: PageBit or
// PageCarryWord where the page keeps the carry in a local, else StateCarry. `FpOn`: MSR[FP] is known to be set,
// an instruction before it in its block having needed it (see kFpKnownOn). `TestsAnswer`: the page tests the
// instruction's answer for isa::kRunsOnInterpreter.
template <u64 Locals, u32 Singles = 0, typename Carry = PageBit, bool FpOn = false, bool TestsAnswer = false>
struct PageEnv {
  static constexpr bool kCarryLocal = kPageCarryLocal<Carry>;
  CPUState* s;
  u32 cia;
  u64 cycles;  // before this instruction
  // The cycle count up to which the page has added its retired instructions. Each translated instruction
  // charges one cycle, so those retired and not yet added are `cycles - counted`, and the page keeps no
  // count of its own beside the cycles.
  u64& counted;
  Carry& ca;
  u32& condition;  // the condition register but the fields that the instruction's loop keeps (see page_cr)
  bool& so;
#if defined(__OPTIMIZE__)
  u32& status;           // the FPSCR: the page's local in a run of arithmetic or a loop that keeps it, else the state's
  u64& deferred;         // what the single-precision arithmetic and frsp left pending of it
  PageCrFields* fields;  // the condition register fields that the instruction's loop keeps (see page_cr)
#endif
  u32* gprs;  // the page's locals (see page_store_locals)
  // The floating-point registers whose second half the page owes the state before this instruction, and
  // whether the instruction's own single-precision result may leave its second half owed too: the page
  // then counts it owed after the instruction (see page_pay_halves).
  u32 owed_halves = 0;
  bool owes_half = false;
  // Only an access's environment takes a slow way apart (PageAccessEnv).
  static constexpr bool slow_access = false;
  static constexpr bool kKeepsCrFields = kPageKeepsCrFields<Locals>;
  [[gnu::always_inline]] void sync() const {
#if defined(__OPTIMIZE__)
    settle_fpscr();
#endif
    sync_leaving_fpscr_pending();
  }
  // The same, with what is pending of the FPSCR settled into the state's word alone, the page's local and
  // pending word left as they are: for a way that leaves the page's code (see PageAccessEnv).
  [[gnu::always_inline]] void sync_leaving_fpscr_pending() const {
#if defined(__OPTIMIZE__)
    s->fpscr = page_settled_fpscr(status, deferred);
    page_store_flags(s, ca, cr());
#else
    page_store_flags(s, ca, condition);
#endif
    s->cycles = cycles;
    s->pc = cia;
    // The slow path may unwind the page (a guest data fault): what it retired so far counts now.
    gcn_native_retired_instructions += cycles - counted;
    counted = cycles;
  }
  // Where an access through the fault range takes its slow way (see enter_slow_way in PageAccessEnv).
  [[gnu::always_inline]] void enter_slow_way() const {}
  // Before an access's slow path.
  [[gnu::always_inline]] void sync_access() const { sync(); }
  // Before a store that may unwind the page (a guest data fault, see runtime::GuestDataFault): the loop's
  // locals go to the state too. Every other slow way returns to the page, whose exits store them.
  [[gnu::always_inline]] void before_unwinding_store() const {
    page_store_locals<Locals>(s, gprs);
    if (owed_halves != 0) page_pay_halves(s, owed_halves);
  }
  // The base of the range through which the page reaches guest memory (see PageCrFields::fault_base).
  [[gnu::always_inline]] u8* fault_range() const {
#if defined(__OPTIMIZE__)
    if constexpr (Locals != 0) return fields->fault_base;
#endif
    return s->fault_base;
  }
  [[gnu::always_inline]] u32& gpr(u32 n) const { return ((Locals >> n) & 1) != 0 ? gprs[n] : s->gpr[n]; }
  [[gnu::always_inline]] u32& ctr() const { return ((Locals >> kLocalCtr) & 1) != 0 ? gprs[kLocalCtr] : s->ctr; }
  [[gnu::always_inline]] bool carry() const {
    if constexpr (kCarryLocal) return page_bit(ca) != 0;
    return page_carry(s);
  }
  // The local itself where it is a word (PageCarryWord), for an add that takes its carry in from it and
  // hands the carry out back to it.
  [[gnu::always_inline]] u32& carry_word() const
    requires(std::is_same_v<Carry, PageCarryWord>)
  {
    return ca.word;
  }
  [[gnu::always_inline]] void set_carry(bool carry) const {
    if constexpr (kCarryLocal) {
      page_set_bit(ca, carry);
    } else {
      page_store_carry(s, carry);
    }
  }
  // XER whole, with the local's carry bit: the rest of the state's XER is current.
  [[gnu::always_inline]] u32 xer() const {
    if constexpr (kCarryLocal) return (s->xer & ~kXerCa) | (page_bit(ca) != 0 ? kXerCa : 0);
    return s->xer;
  }
  [[gnu::always_inline]] void set_xer(u32 value) const {
    s->xer = value;
    if constexpr (kCarryLocal) page_set_bit(ca, (value & kXerCa) != 0);
    so = (value & kXerSo) != 0;
  }
  [[gnu::always_inline]] u32 summary_overflow() const { return so; }
  [[gnu::always_inline]] void note_summary_overflow() const { so = true; }
#if defined(__OPTIMIZE__)
  [[gnu::always_inline]] u32 cr() const { return page_cr<Locals>(condition, fields, so); }
  [[gnu::always_inline]] void set_cr(u32 value) const {
    condition = value;
    page_split_cr<Locals>(value, fields);
  }
  [[gnu::always_inline]] static constexpr bool keeps_cr_field(u32 field) { return page_keeps_cr_field<Locals>(field); }
  [[gnu::always_inline]] static constexpr bool holds_cr_difference(u32 field) {
    return page_holds_cr_difference<Locals>(field);
  }
  [[gnu::always_inline]] u32 cr_field(u32 field) const {
    if (holds_cr_difference(field)) {
      const s64 d = fields->difference[field];
      if (!page_field_in_word(d)) return page_field_of_difference(d, so);
    } else if (keeps_cr_field(field)) {
      return fields->bits[field];
    }
    return (condition >> (28 - 4 * field)) & 0xF;
  }
  [[gnu::always_inline]] void set_cr_field(u32 field, u32 value) const {
    if (keeps_cr_field(field) && !holds_cr_difference(field)) {
      fields->bits[field] = value;
      return;
    }
    if (holds_cr_difference(field)) fields->difference[field] = kCrFieldInWord;
    const u32 shift = 28 - 4 * field;
    condition = (condition & ~(0xFu << shift)) | (value << shift);
  }
  // A compare's or a record form's outcome, for a field held as a difference.
  [[gnu::always_inline]] void set_cr_difference(u32 field, s64 difference) const {
    fields->difference[field] = difference;
  }
  [[gnu::always_inline]] bool cr_bit(u32 bit) const {
    const u32 field = bit / 4;
    if (holds_cr_difference(field) && !page_field_in_word(fields->difference[field])) {
      const s64 d = fields->difference[field];
      switch (bit % 4) {
        case 0: return d < 0;
        case 1: return d > 0;
        case 2: return d == 0;
        default: return so;
      }
    }
    if (keeps_cr_field(field) && !holds_cr_difference(field)) return ((fields->bits[field] >> (3 - bit % 4)) & 1) != 0;
    return ((condition >> (31 - bit)) & 1) != 0;
  }
#else
  [[gnu::always_inline]] u32 cr() const { return condition; }
  [[gnu::always_inline]] void set_cr(u32 value) const { condition = value; }
  [[gnu::always_inline]] static constexpr bool keeps_cr_field(u32) { return false; }
  [[gnu::always_inline]] u32 cr_field(u32 field) const { return (condition >> (28 - 4 * field)) & 0xF; }
  [[gnu::always_inline]] void set_cr_field(u32 field, u32 value) const {
    const u32 shift = 28 - 4 * field;
    condition = (condition & ~(0xFu << shift)) | (value << shift);
  }
  [[gnu::always_inline]] bool cr_bit(u32 bit) const { return ((condition >> (31 - bit)) & 1) != 0; }
#endif
#if defined(__OPTIMIZE__)
  [[gnu::always_inline]] u32& fpscr() const { return status; }
  [[gnu::always_inline]] u64& pending() const { return deferred; }
  [[gnu::always_inline]] void settle_fpscr() const { page_settle_fpscr(status, deferred); }
  // For an instruction that sets FI, FR and the class itself, all that is pending sets.
  [[gnu::always_inline]] void drop_pending_fpscr() const { deferred = kNothingPending; }
  // The FPSCR settled but for FPCC, for a compare, which sets it itself.
  [[gnu::always_inline]] u32 fpscr_but_fpcc() const {
    if (deferred == kNothingPending) return status;
    return fpu::settled_deferred_fpscr_but_fpcc(status, deferred);
  }
  // The FPSCR settled but for FI and FR, for an instruction that sets those two itself and keeps the class.
  [[gnu::always_inline]] u32 fpscr_but_fi_and_fr() const {
    if (deferred == kNothingPending) return status;
    return (status & ~kFpscrFprf) | (fpu::pending_class(deferred) << 12);
  }
#else
  [[gnu::always_inline]] u32& fpscr() const { return s->fpscr; }
  [[gnu::always_inline]] void settle_fpscr() const {}
#endif
  static constexpr bool kInlineArithmetic = false;
  // Where the FPSCR is left pending, the single-precision arithmetic leaves all but its common case to the
  // interpreter (isa::kRunsOnInterpreter), where the page tests its answer for it (`TestsAnswer`).
  static constexpr bool kMayRunOnInterpreter = isa::kPagesDeferFpscr && TestsAnswer;
  static constexpr bool kTestsAnswer = TestsAnswer;
  static constexpr bool kOperandsHoldSingles = (Singles & kPageSingleOperands) != 0;
  static constexpr bool kAddendHoldsSingle = (Singles & kPageSingleAddend) != 0;
  static constexpr bool kFpKnownOn = FpOn;
  // Guest memory is reached through the fault range, with no test of each access.
  static constexpr bool kFaultingAccess = true;
};

// The environment of an instruction that reaches guest memory and runs on into the next word: once an
// access has gone its slow way, whether to a device or to RAM on a site that has faulted before, the page
// runs the rest of the block on the interpreter (page_resume_and_leave) and leaves, rather than go on in
// its own code. No slow way thus joins the page's code again, and nothing inside a loop but the loop's
// own instructions can read or write the guest registers: the compiler keeps a loop's locals, and what it
// knows of the state's registers, in host registers. The state is brought up to the instruction as the
// slow way begins, which serves every access it makes. What is pending of the FPSCR is settled into the
// state's word only, the page's own left as it was: the two ways then reach the rest of the instruction with
// one value of it, and the compiler keeps what the run's tests found of it past every floating-point load.
template <u64 Locals, typename Carry = PageBit, bool FpOn = false>
struct PageAccessEnv : PageEnv<Locals, 0, Carry, FpOn> {
  mutable bool slow_access = false;
  [[gnu::always_inline]] void enter_slow_way() const {
    this->sync_leaving_fpscr_pending();
    slow_access = true;
  }
  [[gnu::always_inline]] void sync_access() const {}
};

// Brings the state up to `pc`: stores it with the cycle count and adds the retired instructions.
[[gnu::always_inline]] inline void page_store(CPUState* s, u32 pc, u64 cycles, u64 retired) {
  s->pc = pc;
  s->cycles = cycles;
  gcn_native_retired_instructions += retired;
}

// Whether the run loop would stop before a page at `cycles` (a stop request, a yield, an exception pending, a
// change of bindings, the deadline reached), and whether it would call `next`, the page bound at the PC, it
// being bound besides: for a page's call out of it (page_call), each set of tests one branch. They are almost
// always passed, and around a call, one branch in place of two leaves the host fewer to predict, where the
// records of pages whose code lies alike in its memory alias one another. Made only while the run loop calls
// pages one after another (past the test of its floor), which keeps CPUState::stop_at up to date for it: one
// compare there.
[[gnu::always_inline]] inline bool page_stops(const CPUState* s, u64 cycles) { return cycles >= s->stop_at; }
[[gnu::always_inline]] inline bool page_goes_on(const CPUState* s, u64 cycles, GcnPageFunction next) {
  return (static_cast<u32>(page_stops(s, cycles)) | static_cast<u32>(next == nullptr)) == 0;
}

// At a page's exit to `pc` at `cycles`, with the state brought up to it: calls the page bound there where
// the run loop would call it next, as the page's last act, so that a change of page costs no return to the
// loop and no call from it. The compiler makes that call a jump, and the next page's frame takes this
// one's place; where it does not (unoptimised code), each such call nests a frame, and below the loop's
// floor the page returns instead. The loop's own tests are made here on its behalf: the loop of a run with
// no stop address has published its table (and so set a floor that the stack lies above), nothing asks it
// to stop (a stop request, a yield, an exception pending, a change of bindings), the deadline is not reached (the loop
// without one looks whether one has been set since; here the deadline is then simply tested), both in one compare
// (page_stops), and a page is bound at `pc`. The loop counts only the calls it makes itself, and looks where the last
// call made here began (run_bound_pages). False when the loop sets no floor the stack lies above: then the page takes
// the chain step instead, where a chain state is bound (native_chain.hpp).
[[gnu::always_inline]] inline bool page_chain(CPUState* s, u32 pc, u64 cycles) {
  // Back at the word after a page's call that runs as a host call: that page goes on (page_call), where the
  // call was made, whatever floor is set since. A return nests no frame.
  if (pc == s->page_return) return true;
  if (page_stack_pointer() < s->chain_floor) return false;
  if (page_stops(s, cycles)) return true;
  void (*const next)(CPUState*) = s->chain_pages[pc >> kGcnPageShift];
  if (next == nullptr) return true;
  s->chain_cycles = cycles;
  next(s);
  return true;
}

// Leaves the page at `pc`: brings the state up to it and goes on to the page there (page_chain), or, outside
// the run loop's chaining, takes the chain step. The count has always advanced since entry here, since every
// way to an exit charges the instruction that leaves; a page that runs nothing returns before any of this.
template <typename Carry>
[[gnu::always_inline]] inline void page_exit(CPUState* s, u32 pc, u64 cycles, u64 retired, Carry carry, u32 cr) {
  page_store_flags(s, carry, cr);
  page_store(s, pc, cycles, retired);
  if (page_chain(s, pc, cycles)) return;
  if (gcn_native_chain_bindings != 0) qz_native_chain_next(s);
}

// A call out of the page (an unconditional bl to a word of another page, `pc`, from the word before `ret`,
// which the page has code at) made as a host call: the state is brought up to the call as at an exit, and
// where the exit would go on to the page bound at `pc` itself (page_chain), that page is called, with
// `ret` as the word at which the pages leave to the caller by returning (CPUState::page_return). True when
// the guest has come back to `ret` and the caller goes on there in its own code, the state read again: as
// the run loop would have called it there, nothing asks the loop to stop, the deadline is not reached and
// the caller is still the page bound at `ret`, which it no longer is once code there has changed. (It was
// bound there when it made the call, for nothing had changed a binding since the loop looked it up, and
// nothing has since the call: every change raises CPUState::bindings_changed, which the test for a stop
// reads.)
// False when the page is to return, with the state as the pages left it: no call was made (where the exit
// would not go on, or below the chain's floor less the room of a frame, where the exit takes its own way),
// or the guest went elsewhere or was stopped. The host stack grows by a frame a call, as far as the floor;
// the pages' other ways to the next page are jumps, which do not.
inline constexpr std::uintptr_t kPageCallFrame = 4096;
struct PageReturn {
  CPUState* s;
  u32 outer;
  ~PageReturn() { s->page_return = outer; }
};
// What follows the call once the state is brought up to it (page_call_with, and the calls to an entry
// function whose own tests declined the direct way).
template <typename Call>
[[gnu::always_inline]] inline bool page_call_from_state(CPUState* s, u32 pc, u64 cycles, u32 ret, Call call) {
  if (page_stack_pointer() - kPageCallFrame < s->chain_floor) [[unlikely]] {
    if (!page_chain(s, pc, cycles) && gcn_native_chain_bindings != 0) qz_native_chain_next(s);
    return false;
  }
  void (*const next)(CPUState*) = s->chain_pages[pc >> kGcnPageShift];
  if (!page_goes_on(s, cycles, next)) return false;
  {
    // (Put back on the way out, also where a guest data fault unwinds the call.)
    const PageReturn restore{s, s->page_return};
    s->page_return = ret;
    s->chain_cycles = cycles;
    call(next);
  }
  if (s->pc != ret) return false;
  if (page_stops(s, s->cycles)) [[unlikely]] {
    // Back at `ret` but not to go on: the caller ran up to the call, and the loop learns so as of a page it
    // called itself, even where the callee charged nothing (a hook at its entry that returned at once, as
    // it changed another page's binding): it goes on at `ret` rather than take the caller's page for one
    // that ran nothing there and interpret it.
    s->chain_cycles = 0;
    return false;
  }
  // The caller goes on as a page that the run loop called at `ret`: should it run nothing more (a hook at
  // `ret` that ends the call at once), the loop learns so as of a page so called.
  s->chain_cycles = s->cycles;
  return true;
}
template <typename Carry, typename Call>
[[gnu::always_inline]] inline bool page_call_with(CPUState* s, u32 pc, u64 cycles, u64 retired, Carry carry, u32 cr,
                                                  u32 ret, Call call) {
  page_store_flags(s, carry, cr);
  page_store(s, pc, cycles, retired);
  return page_call_from_state(s, pc, cycles, ret, call);
}
template <typename Carry>
[[gnu::always_inline]] inline bool page_call(CPUState* s, u32 pc, u64 cycles, u64 retired, Carry carry, u32 cr,
                                             u32 ret) {
  return page_call_with(s, pc, cycles, retired, carry, cr, ret,
                        [s](GcnPageFunction next) __attribute__((always_inline)) { next(s); });
}

// Whether a page's code may run on into its copy of the first words of the next page, at `next`, which it
// was translated from as the page whose function is `bound`: where its exit to `next` would go on to the
// page bound there (page_chain), and that page is still `bound`, whose bytes are the copy's. The copy's
// code is that page's own, and every way out of it leaves as that page's would. Nothing inside the copy
// can bind the page again without leaving it first (a store into code takes its slow way, after which the
// page leaves), so the test is made only where control comes into the copy from the page's own words.
[[gnu::always_inline]] inline bool page_runs_into(const CPUState* s, u32 next, u64 cycles, GcnPageFunction bound) {
  if (page_stack_pointer() < s->chain_floor || next == s->page_return) return false;
  return !page_stops(s, cycles) && s->chain_pages[next >> kGcnPageShift] == bound;
}

// Leaves a page's copy of the next page's words for a word of the next page past the copy, where that
// page's own code runs on (its words run on into the word, or branch forward to it): the page goes on in
// `next`, the next page's function, bound there since control came into the copy, with none of the run
// loop's tests (page_chain), as that page's own code makes none there. (Its switch has a case for every
// such word.) The call is the page's last act, a jump as at page_chain.
template <typename Carry>
[[gnu::always_inline]] inline void page_run_on(CPUState* s, u32 pc, u64 cycles, u64 retired, Carry carry, u32 cr,
                                               GcnPageFunction next) {
  page_store_flags(s, carry, cr);
  page_store(s, pc, cycles, retired);
  s->chain_cycles = cycles;
  next(s);
}

// Leaves after an exception was taken (the PC is the vector): no chain step.
template <typename Carry>
[[gnu::always_inline]] inline void page_exception_exit(CPUState* s, u64 cycles, u64 retired, Carry carry, u32 cr) {
  page_store_flags(s, carry, cr);
  s->cycles = cycles;
  gcn_native_retired_instructions += retired;
}

// Whether an in-page branch back may go on inside the function: the count is below the end (page_loop_end),
// read from the state the first time a loop's way back is taken and held in a local after that, so that
// each round costs one compare with a value the loop keeps in a host register. Marked as the likely way,
// so that the compiler lays a loop's way back straight and puts the reading and the leaving out of line.
[[gnu::always_inline]] inline bool page_may_continue(const CPUState* s, u64 cycles, u64& end) {
  if (__builtin_expect(cycles < end, 1)) return true;
  end = page_loop_end(s);
  return __builtin_expect(cycles < end, 1);
}

// Hands a word the page does not translate to the fallback handler, which runs it as the interpreter.
template <typename Carry>
[[gnu::always_inline]] inline void page_fallback(CPUState* s, u32 cia, u32 word, u64 cycles, u64 retired, Carry carry,
                                                 u32 cr) {
  page_store_flags(s, carry, cr);
  page_store(s, cia, cycles, retired);
  s->fallback(s, word);
}

// In a page's table of block ends: control runs on at the block's end inside the function.
inline constexpr u16 kPageRunsOn = 0x8000;
// The word begins a block that the page's switch has a case for: only an instruction there that leaves its
// common case (isa::kRunsOnInterpreter) comes this way, and a resumed access before it has no rest to run.
inline constexpr u16 kPageHasCase = 0x4000;
inline constexpr u16 kPageBlockEnd = kPageHasCase - 1;
static_assert(kGcnPageSize / 4 <= kPageBlockEnd);
// Whether the first halves of the floating-point registers in `mask` hold single-precision values (a NaN does
// not pass): the test of a case that enters a block whose code takes them to (see the translator's float facts).
[[gnu::always_inline]] inline bool page_holds_singles(const CPUState* s, u32 mask) {
  for (; mask != 0; mask &= mask - 1) {
    const f64 value = s->fpr[std::countr_zero(mask)].ps0;
    if (static_cast<f64>(static_cast<f32>(value)) != value) return false;
  }
  return true;
}

// What page_enter_without_case answers when the page is to return.
inline constexpr u32 kPageReturns = ~0u;

// An entry at a word the page's switch has no case for, kept out of line so that nothing the page holds
// lives across it: a word past the page or not a word's start returns at once; a word the page does not
// translate runs on the interpreter, raising the illegal instruction; an entry in the middle of a block
// (or at an instruction of the page's code that leaves its common case, at any word of its block) runs
// the rest of the block through the interpreter's form of the same instructions, charged and counted as
// the page's own, and leaves as the page's exits do when control does not run on to the block's end
// inside the page, or when the block's stores changed what is bound (a store over the page's own words, or
// over the next page's, whose copy it runs on into, unbinds that page): the page's code after the block may
// no longer be the guest's. Returns the word at which the page goes on, or kPageReturns.
// (`words`: the words of the table, more than the page's where the page runs on into the next one's, see
// page_runs_into; the switch never gives the word of one of those.)
[[gnu::noinline]] inline u32 page_enter_without_case(CPUState* s, u32 page, const u16* block_end, u32 word,
                                                     u32 words = kGcnPageSize / 4) {
  if (word >= words) return kPageReturns;
  const u16 entry = block_end[word];
  if (entry == 0) {
    gcn_interpreter_step(s);
    return kPageReturns;
  }
  const u32 end = entry & kPageBlockEnd;
  const u64 entry_cycles = s->cycles;
  const u64 changes = gcn_dispatch_changes(s);
  const bool ran_on = gcn_interpreter_run_block_rest(s, page + 4 * end);
  if (ran_on && (entry & kPageRunsOn) != 0 && gcn_dispatch_changes(s) == changes) return end;
  if (ran_on || s->pending_exceptions == 0) {
    if (s->cycles != entry_cycles && gcn_native_chain_bindings != 0) qz_native_chain_next(s);
  }
  return kPageReturns;
}

// Where a hook that the page called at `pc` (a gate that let the guest's code go on, a marker) changed what is
// bound, by a store over the page's own words or over another page's: the page's code from there may no longer
// be the guest's. The state stands at the site, the hook having come before its instruction, which runs on the
// interpreter, and the page leaves as its exits do, the run loop going on from the state. (Entering the page
// at the site again would call the hook again.)
[[gnu::noinline]] inline void page_leave_after_hook(CPUState* s, u32 pc, u64 cycles, u64 retired) {
  page_store(s, pc, cycles, retired);
  gcn_interpreter_step(s);
  if (s->pending_exceptions == 0 && gcn_native_chain_bindings != 0) qz_native_chain_next(s);
}

// After a memory access in the middle of a block went its slow way: the state stands at the accessing
// instruction, as its slow path left it, and the instruction is charged and counted here. Then the
// interpreter runs the rest of the block, up to its end in `block_end` (the page's table of block ends by
// word), as for an entry there, and the page leaves as its own exits do, the count having advanced. The
// run loop enters the page again where control went, in the page or not.
[[gnu::noinline]] inline void page_resume_and_leave(CPUState* s, u32 page, const u16* block_end) {
  s->pc += 4;
  s->cycles += 1;
  gcn_native_retired_instructions += 1;
  // After an access that ends its block, the next block runs here only where the page's switch does not
  // enter it (a block start inside a loop): where it does (kPageHasCase), or where the next word decodes to
  // nothing (0), the run loop enters the page there.
  if (const u16 entry = block_end[(s->pc - page) / 4]; entry != 0 && (entry & kPageHasCase) == 0) {
    gcn_interpreter_run_block_rest(s, page + 4 * (entry & kPageBlockEnd));
  }
  if (s->pending_exceptions == 0 && gcn_native_chain_bindings != 0) qz_native_chain_next(s);
}

}  // namespace sablon::runtime

// The calls to entry functions, which pass the count in a register.
#include "runtime/page_entry_calls.hpp"
