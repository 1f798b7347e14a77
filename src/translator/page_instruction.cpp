// An instruction's code in a page: its environment and semantic call, the checks after it, and its branch
// or its way on.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "runtime/isa/fields.hpp"
#include "translator/instruction_registers.hpp"
#include "translator/page_emitter.hpp"

namespace sablon::translator {
namespace {

// The floating-point instructions a page has for each test of MSR[FP] of its own, at least (see
// PageEmitter::instruction): the pages of mixed code hold fewer than 16, a routine of floating-point work
// several times that.
constexpr u32 kFpWordsPerOwnTest = 32;

}  // namespace

bool PageEmitter::written_again(u32 k) const {
  const u32 d = isa::rd(words[k].bits);
  for (u32 j = k + 1; j < count && !starts[j]; ++j) {
    const Word& w = words[j];
    if (w.row == nullptr || !words[j - 1].falls_through || pays_all_before(w)) return false;
    if (may_owe_half(w) && isa::rd(w.bits) == d) return true;
    if (may_write_first_half(w) && isa::rd(w.bits) == d) return false;
  }
  return false;
}

bool PageEmitter::resumes_after(u32 k) const {
  const Word& w = words[k];
  return w.row != nullptr && (w.flags & isa::kMemory) != 0 && w.falls_through && k + 1 < count && k + 1 != kWords &&
         words[k + 1].row != nullptr;
}

bool PageEmitter::calls_out(u32 k) const {
  const Word& w = words[k];
  return w.row != nullptr && (w.flags & isa::kBranch) != 0 && w.static_target && !has_label(*w.static_target) &&
         w.unconditional && isa::lk(w.bits) && k + 1 < count && k + 1 != kWords && starts[k + 1] &&
         has_label(w.address + 4);
}

bool PageEmitter::loops_on_its_block(u32 k) const {
  const Word& w = words[k];
  if (!is(w.row, "op_bc") || !w.static_target || isa::lk(w.bits) || !has_label(*w.static_target) ||
      *w.static_target > w.address) {
    return false;
  }
  for (u32 j = index_of(*w.static_target) + 1; j <= k; ++j) {
    if (starts[j]) return false;
  }
  return true;
}

bool PageEmitter::closes_innermost_loop(u32 k) const {
  const Word& w = words[k];
  if (!is(w.row, "op_bc") || !w.static_target || isa::lk(w.bits) || !has_label(*w.static_target) ||
      *w.static_target > w.address || loops.loop_of[k] == kInNoLoop) {
    return false;
  }
  const u32 head = index_of(*w.static_target);
  for (u32 j = head; j < k; ++j) {
    const Word& v = words[j];
    if (v.static_target && !isa::lk(v.bits) && *v.static_target <= v.address && *v.static_target >= *w.static_target) {
      return false;
    }
  }
  return true;
}

bool PageEmitter::leaves_inner_loop(u32 k) const {
  const Word& w = words[k];
  if (!is(w.row, "op_bc") || !w.static_target || isa::lk(w.bits) || !has_label(*w.static_target) ||
      *w.static_target <= w.address || loops.loop_of[k] == kInNoLoop) {
    return false;
  }
  const u32 target = index_of(*w.static_target);
  return loops.loop_of[target] == loops.loop_of[k] && loops.depth[target] < loops.depth[k] && loops.depth[target] > 0;
}

void PageEmitter::instruction(u32 k) {
  const Word& w = words[k];
  if (w.row == nullptr) {
    pay_owed();
    line(fmt::format("page_fallback(s, 0x{:08X}u, 0x{:08X}u, c, c - b, ca, {});", w.address, w.bits, cr_text()));
    line("return;");
    return;
  }
  const u16 flags = w.flags;
  // The first instruction of a run that needs MSR[FP] finds it set by a test of the page's own, whose other
  // way raises the exception and leaves at once; the instruction itself then knows it set. (Left to the
  // instruction, the exception's way comes back into the page's code, to the same place as the common way:
  // GCC, taking the way through its cold call for one never run, takes the page's code after it for never
  // run too, and lays it out cold, compiled for size.) Only in a page whose floating-point code is long
  // runs after few tests, a routine of floating-point work; where short runs of it lie among integer code,
  // the integer loops beside them do better with the floating-point code laid out cold, out of their way
  // and of their registers.
  const bool tests_fp =
      (flags & isa::kFloat) != 0 && !fp_on && float_facts.fp_words >= kFpWordsPerOwnTest * float_facts.fp_tests;
  const bool fp_known_on = fp_on || tests_fp;
  // The flag lives in the instruction's own environment, so that the compiler sees at once which way
  // set it and sends the slow way straight to the resume point.
  const bool may_resume = resumes_after(k);
  // Second halves are paid before an instruction that leaves the block's code or reaches the state
  // beyond its operands (a paired-single one reads them), and before one that writes the first half of
  // its register alone; nothing is owed there (see written_again), and the payments only make sure. An
  // instruction that owes its own result's takes the owed one as it stands.
  // (Arithmetic owes only where the page tests its answer: a result withheld goes to the interpreter.)
  const bool owes = may_owe_half(w) && written_again(k) && ((flags & isa::kMemory) != 0 || runs_on_interpreter(w.row));
  if (pays_all_before(w)) {
    pay_owed();
  } else if (may_write_first_half(w)) {
    const u32 d = owed & (u32{1} << isa::rd(w.bits));
    if (d != 0) line(pay(d));
    owed &= ~d;
  }
  // What each way out of the instruction pays: what was owed before it, for on those ways the
  // instruction has written both halves of its result or none.
  const u32 owed_before = owed;
  owed_at[k] = owed_before;
  const std::string owing = owed_before != 0 || owes ? fmt::format(", 0x{:X}u, {}", owed_before, owes) : "";
  if (reaches_state_fpscr(w.row, w.bits)) end_kept_fpscr();
  if ((flags & isa::kArithmetic) != 0) keep_fpscr();
  const char* const status = fpscr_kept ? "fpscr" : "s->fpscr";
  if (sets_state_cr(w)) line(fmt::format("s->cr = {};", cr_text()));
  // The registers written again that the instruction reads before it writes them take their values first.
  for (u32 r = 0; r < 32; ++r) {
    if (((again.load_before[k] >> r) & 1) != 0) line(fmt::format("gpr[{0}] = s->gpr[{0}];", r));
  }
  // A multiply whose product the page shares with its other half takes it from there, and a compare
  // whose field the next word's branch tests for less or greater tests that first.
  std::string call = fmt::format("{}(e, 0x{:08X}u)", w.row->semantics, w.bits);
  if (loads_double_word_whole(words, starts, k)) call = fmt::format("{}_whole(e, 0x{:08X}u)", w.row->semantics, w.bits);
  if (const u32 tested = compare_tested(words, k)) {
    call = fmt::format("{}_testing<{}u>(e, 0x{:08X}u)", w.row->semantics, tested, w.bits);
  }
  // A conditional branch back to the head of its own block is a loop of one block, which goes round far
  // more often than not: the host lays the round out so that it runs on into its test and jumps once.
  if (loops_on_its_block(k)) call = fmt::format("op_bc_back(e, 0x{:08X}u)", w.bits);
  // So does a loop of several blocks that holds no loop inside (the compression's match count): with no word,
  // the compiler laid its way round out of line, a jump away and one back on every round.
  if (closes_innermost_loop(k)) call = fmt::format("op_bc_back(e, 0x{:08X}u)", w.bits);
  // A conditional branch forward out of an inner loop into the loop around it is expected not taken: with no
  // word either way, the compiler laid the inner loop's way round out of line, a jump away and one back on
  // every round (the insertion sort that ends a quicksort took three a round).
  if (leaves_inner_loop(k)) call = fmt::format("op_bc_out(e, 0x{:08X}u)", w.bits);
  // A low-bit select makes t whole at its first word (see page_selects).
  const SelectRoles& roles = found_selects();
  if (roles.role[k] == SelectRole::kSteps) {
    call = fmt::format("op_crc_steps<{}u>(e, 0x{:08X}u)", roles.select[k].chosen, w.bits);
  } else if (roles.role[k] == SelectRole::kFirst) {
    call = fmt::format("op_rlwinm_select<{}u>(e, 0x{:08X}u)", roles.select[k].chosen, w.bits);
  } else if (roles.role[k] == SelectRole::kRest) {
    call = fmt::format("op_select_rest(e, 0x{:08X}u)", w.bits);
  }
  if (const std::optional<u32> shared = product_of[k]) {
    if (*shared == k) {
      line(fmt::format("wide{} = u64{{{}}} * {};", k, gpr_text(isa::ra(w.bits), k), gpr_text(isa::rb(w.bits), k)));
    }
    call = fmt::format("{}_of(e, 0x{:08X}u, wide{})", std::string_view(w.row->semantics).substr(3), w.bits, *shared);
  }
  // The environment's arguments after the loop's mask, those at their defaults left off the end.
  std::vector<std::string_view> arguments;
  const bool tests_answer = !may_resume && runs_on_interpreter(w.row);
  if (!may_resume) {
    arguments.push_back(addend_holds_single(w.row, w.bits, singles)     ? "kPageSingleOperandsAndAddend"
                        : operands_hold_singles(w.row, w.bits, singles) ? "kPageSingleOperands"
                                                                        : "0");
  }
  arguments.push_back(carry_type());
  arguments.push_back(fp_known_on ? "true" : "false");
  if (tests_answer) arguments.push_back("true");
  while (!arguments.empty() &&
         (arguments.back() == "0" || arguments.back() == "false" || arguments.back() == "PageBit")) {
    arguments.pop_back();
  }
  std::string rest;
  for (const std::string_view argument : arguments) rest += fmt::format(", {}", argument);
  if (tests_fp) {
    line(
        fmt::format("if ((s->msr & kMsrFp) == 0) [[unlikely]] {{ const PageEnv<0x{:X}u, 0, {}> e{{s, 0x{:08X}u, c, b, "
                    "{}, cr, so, SABLON_PAGE_FPSCR({}) SABLON_PAGE_CR_FIELDS gpr{}}}; n = fp_unavailable_exit(e); "
                    "c += 1; {} }}",
                    mask(current), carry_type(), w.address, carry_name(), status, owing, go_owing(k, raised_label())));
  }
  const u64 locals = mask(current) | again.locals[k];
  if (may_resume) {
    line(
        fmt::format("{{ const PageAccessEnv<0x{:X}u{}> e{{{{s, 0x{:08X}u, c, b, {}, cr, so, SABLON_PAGE_FPSCR({}) "
                    "SABLON_PAGE_CR_FIELDS gpr{}}}}}; n = {};",
                    locals, rest, w.address, carry_name(), status, owing, call));
  } else {
    // The single-precision arithmetic may leave its common case to the interpreter, as an entry at its
    // word would (isa::kRunsOnInterpreter).
    const std::string bail = tests_answer ? fmt::format(" if (n == kRunsOnInterpreter) {{ word = {}; goto {}; }}", k,
                                                        owing_target(k, bail_label()))
                                          : std::string();
    line(
        fmt::format("{{ const PageEnv<0x{:X}u{}> e{{s, 0x{:08X}u, c, b, {}, cr, so, SABLON_PAGE_FPSCR({}) "
                    "SABLON_PAGE_CR_FIELDS gpr{}}}; n = {};{} }}",
                    locals, rest, w.address, carry_name(), status, owing, call, bail));
  }
  singles = singles_after(w.row, w.bits, singles);
  // An instruction that needs MSR[FP] has found it set where it goes on (or raised the exception), and
  // nothing after it in the block's own code clears it.
  if ((flags & isa::kFloat) != 0) fp_on = true;
  // The host call's handler, native code like a hook, may change the carry and the condition register
  // in the state and charge cycles of its own: the page goes on from the state's after it.
  if (is(w.row, "op_host_call")) {
    line("page_take_handler_state(s, c, b, ca, cr, so, end);" + split_cr());
  } else if (sets_state_cr(w)) {
    line("cr = s->cr;" + split_cr());
  }
  carry_changed = carry_changed_after(w, carry_changed);
  line("c += 1;");
  if ((flags & (isa::kRaises | isa::kEndsBlock)) != 0 &&
      !(fp_known_on && (flags & isa::kEndsBlock) == 0 && raises_only_fp_unavailable(w.row, flags))) {
    line("if (s->pending_exceptions) " + go_owing(k, raised_label()));
  }
  if (may_resume) {
    std::string stores;
    for (u32 r = 0; r < 32; ++r) {
      if (((again.locals[k] >> r) & 1) != 0) stores += fmt::format("s->gpr[{0}] = gpr[{0}]; ", r);
    }
    const std::string resume = go_owing(k, resume_label());
    line("if (e.slow_access) " + (stores.empty() ? resume : "{ " + stores + resume + " }") + " }");
  }
  for (u32 r = 0; r < 32; ++r) {
    if (((again.store_after[k] >> r) & 1) != 0) line(fmt::format("s->gpr[{0}] = gpr[{0}];", r));
  }
  // (An instruction that may owe its result's second half and does not writes both halves, or nothing.)
  if (may_owe_half(w)) owed = owes ? owed | (u32{1} << isa::rd(w.bits)) : owed & ~(u32{1} << isa::rd(w.bits));
  const bool ends_block = (flags & (isa::kBranch | isa::kEndsBlock)) != 0 || !w.falls_through || k + 1 == count ||
                          starts[k + 1] || words[k + 1].row == nullptr;
  if (ends_block) pay_owed();
  // A run of arithmetic ends with its block, outside the loops that keep the FPSCR throughout: the
  // exceptions and slow ways above brought the state up to date as they began.
  if (!keeps_fpscr(current) && ends_block) end_kept_fpscr();
  if (flags & isa::kBranch) {
    branch(k);
  } else if (flags & isa::kEndsBlock) {
    line(leave());
  } else if (k + 1 == count || k + 1 == kWords) {
    line(run_off(k));
  }
}

void PageEmitter::branch(u32 k) {
  const Word& w = words[k];
  // A conditional branch without link that is not taken goes on with the next word of the page.
  const bool may_fall = !w.unconditional && !isa::lk(w.bits) && k + 1 < count;
  if (w.static_target) {
    const u32 target = *w.static_target;
    const std::string test = w.unconditional ? "" : fmt::format("if (n == 0x{:08X}u) ", target);
    if (carry.call_stores[k] && carry_local && std::exchange(carry_changed, false)) {
      line("page_store_carry(s, page_bit(ca) != 0);");
    }
    if (has_label(target) && target <= w.address) {
      line(test + fmt::format("{{ if (page_may_continue(s, c, end)) {} {} }}", jump_to(index_of(target)), leave()));
    } else if (has_label(target)) {
      line(test + go_to(target));
    } else if (calls_out(k)) {
      // A call to another page runs as a host call, and the page goes on after it where the guest comes
      // back (page_call); the word after it is entered as from outside its loop.
      const std::string_view carry_argument = carry_local && !carry_changed ? "StateCarry{}" : "ca";
      carry_changed = false;
      const u32 from = std::exchange(current, kNoLoop);
      const std::string back = jump_to(k + 1);
      current = from;
      // A call to a word that has a function of its own calls that function (page_call_entry, which
      // gives the count back in `c`); after page_call the state's count is current.
      std::string call =
          fmt::format("page_call(s, n, c, c - b, {}, {}, 0x{:08X}u)", carry_argument, cr_text(), w.address + 4);
      std::string after = "c = s->cycles; ";
      bool to_entry = false;
      for (const CallTarget& callee : callees) {
        if (callee.address != *w.static_target) continue;
        to_entry = true;
        call = fmt::format("page_call_entry(s, n, c, c - b, {}, {}, 0x{:08X}u, {}, {})", carry_argument, cr_text(),
                           w.address + 4, callee.function, entry_function_name(callee.function, callee.address));
        // (A hook site after the call reads the state's PC and count, which the callee leaves stale.)
        after =
            k + 1 < count && has_site[k + 1] ? fmt::format("s->pc = 0x{:08X}u; s->cycles = c; ", w.address + 4) : "";
      }
      // Where the word after is known to find singles, the way back tests that it does, and where not runs the
      // block there on the interpreter, from the state brought up to it (see BlockFloatFacts::guards).
      std::string guard;
      if (const u32 singles = float_facts.guards[k + 1]; singles != 0) {
        guard = fmt::format(
            "if (!page_holds_singles(s, 0x{:X}u)) {{ s->pc = 0x{:08X}u; s->cycles = c; word = {}; goto bail; }} ",
            singles, w.address + 4, k + 1);
      }
      if (!to_entry) {
        line(fmt::format("{{ {}if ({}) {{ {}b = c; page_load_flags(s, ca, cr, so, end); {}{} }} return; }}",
                         store_gprs(), call, after, guard, back));
      } else {
        line(
            fmt::format("{{ {}if (const u64 back = {}; back != kPageEntryLeft) {{ c = back; {}b = c; "
                        "page_load_flags(s, ca, cr, so, end); {}{} }} return; }}",
                        store_gprs(), call, after, guard, back));
      }
      return;
    } else {
      line(test + (runs_on_past_copy(target) ? leave_at(target) : leave()));
    }
    // (Running on into the copy of the next page's words goes by its test.)
    if (may_fall && k + 1 == kWords) line(run_off(k));
    if (may_fall) return;
  } else if (may_fall && has_label(w.address + 4)) {
    line(fmt::format("if (n == 0x{:08X}u) {}", w.address + 4, go_to(w.address + 4)));
  }
  // (Not taken at the copy's last word, it goes on in the next page's function.)
  if (!w.unconditional && !isa::lk(w.bits) && k >= kWords && k + 1 == count) {
    line(fmt::format("if (n == 0x{:08X}u) {}", w.address + 4, leave_at(w.address + 4)));
  }
  line(leave());
}

}  // namespace sablon::translator
