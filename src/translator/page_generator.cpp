#include "translator/page_generator.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "base/big_endian.hpp"
#include "base/fnv1a.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/isa/fields.hpp"
#include "runtime/isa/table.hpp"
#include "runtime/page_support.hpp"
#include "translator/instruction_registers.hpp"
#include "translator/page_carry.hpp"
#include "translator/page_loops.hpp"
#include "translator/page_run_on.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {
namespace {

constexpr u32 kWords = kGcnPageSize / 4;
constexpr u32 kNoLoop = kInNoLoop;
// Where the table of what each word owes goes in a page's text, before the code that reads it.
constexpr std::string_view kOwedTablePlace = "@owed@\n";

const HookSite* site_at(std::span<const HookSite> sites, u32 address) {
  for (const HookSite& site : sites) {
    if (site.address == address) return &site;
  }
  return nullptr;
}

// How far apart in a block the two halves of a 32 x 32 -> 64 multiply are looked for: compilers schedule
// other work between them.
constexpr u32 kProductReach = 12;

bool is_product_half(const Word& w) { return (is(w.row, "op_mullw") || is(w.row, "op_mulhwu")) && !isa::oe(w.bits); }

// Pairs mullw (without OE) and mulhwu that take the same two register values in one block: for each word,
// the index of the word that computes the product they share, or none. The first of the two computes it,
// before it writes its own result, so neither of them may write an operand before the second reads it,
// nor may any word between them; both lie after the block's start, where every entry into the page's own
// code comes in, and no hook site is among them, whose code may run in place of the instruction.
std::vector<std::optional<u32>> product_pairs(const std::vector<Word>& words, const std::vector<u32>& ends,
                                              std::span<const HookSite> sites) {
  std::vector<std::optional<u32>> shared(words.size());
  for (u32 k = 0; k < words.size(); ++k) {
    const Word& first = words[k];
    if (shared[k] || !is_product_half(first) || site_at(sites, first.address) != nullptr) continue;
    const u32 a = isa::ra(first.bits);
    const u32 b = isa::rb(first.bits);
    if (isa::rd(first.bits) == a || isa::rd(first.bits) == b) continue;
    for (u32 j = k + 1; j < ends[k] && j <= k + kProductReach; ++j) {
      const Word& second = words[j];
      const bool operands = (isa::ra(second.bits) == a && isa::rb(second.bits) == b) ||
                            (isa::ra(second.bits) == b && isa::rb(second.bits) == a);
      if (is_product_half(second) && second.row != first.row && operands && !shared[j] &&
          site_at(sites, second.address) == nullptr) {
        shared[k] = k;
        shared[j] = k;
        break;
      }
      if (may_write_gpr(second.row, second.bits, a) || may_write_gpr(second.row, second.bits, b)) break;
    }
  }
  return shared;
}

struct Emitter {
  u32 page = 0;
  std::vector<Word> words;
  // The page's words and after them its copy of the next page's first words, where it runs on into them
  // (see run_on_words), and the next page's function, which the copy was translated from.
  u32 count = kWords;
  std::string next_function;
  std::vector<bool> branched_to;
  std::vector<bool> starts;
  std::string out;
  u32 at = 0;  // the word being written
  // The word whose product this one shares (see product_pairs).
  std::vector<std::optional<u32>> product_of;
  // Every exit of the page and every return after an exception goes through one shared block of each
  // kind at the function's end: the same few stores written out at hundreds of places would cost the
  // compiler time and the function size for code that runs once a call.
  bool leaves = false;
  bool leaves_clean = false;
  bool raises = false;
  bool resumes = false;
  // The loops that keep general registers in locals (see page_loops), the loop of the word being
  // written, and the ways in and out of each that the code takes: every way out stores the loop's locals,
  // and every way in from outside reads them (p<word>).
  PageLoops loops;
  u32 current = kNoLoop;
  std::vector<bool> loop_leaves, loop_leaves_clean, loop_raises, loop_resumes, loop_bails, loop_bails_copied;
  bool bails_copied = false;
  // The ways out of the copy of the next page's words into that page's function (see leave_at).
  bool runs_on = false;
  bool runs_on_clean = false;
  std::vector<bool> loop_runs_on, loop_runs_on_clean;
  std::vector<bool> entered;
  // Whether the code being written keeps the FPSCR in the page's local (a run of arithmetic is open, or the
  // word's loop keeps it throughout), and which floating-point registers are known there to hold singles
  // (see singles_after); nothing is known of the singles where a block begins.
  bool fpscr_kept = false;
  u32 singles = 0;
  // Whether MSR[FP] is known to be set there (see kFpKnownOn); nothing is known where a block begins.
  bool fp_on = false;
  // Whether an instruction of the page reads or writes the carry, which the page then keeps in a local.
  bool carry_local = true;
  // What carry_states found (whether the carry's local may differ from the state's bit where each block
  // begins, and which calls inside the page store it first), and whether it may differ as the code is
  // written. A way out where it cannot (`leave_clean`, and a call out) stores the condition register alone.
  PageCarry carry;
  bool carry_changed = true;
  // The floating-point registers whose second half the page owes the state there (see page_pay_halves):
  // none where a block begins.
  u32 owed = 0;

  // What is owed paid in line, where an instruction needs it. A way out of the block that owes something
  // goes by a label of its own beside the exit (`<exit>_owing`), with its word in `word`, and pays there
  // what the page's table (kOwedBefore) says its word owes: code of its own on each of a block's many ways
  // out, a label for each mask, or a value of its own carried to the exits costs the block's common way
  // registers and instructions, where `word` is set on the ways to the interpreter already.
  static std::string pay(u32 mask) { return mask == 0 ? "" : fmt::format("page_pay_halves<0x{:X}u>(s); ", mask); }
  std::vector<std::string> owing_exits;
  std::vector<u32> owed_at;  // by word: what its ways out owe
  std::string owing_target(u32 k, const std::string& label) {
    if (owed_at[k] == 0) return label;
    if (std::find(owing_exits.begin(), owing_exits.end(), label) == owing_exits.end()) owing_exits.push_back(label);
    return label + "_owing";
  }
  std::string go_owing(u32 k, const std::string& label) {
    if (owed_at[k] == 0) return fmt::format("goto {};", label);
    return fmt::format("{{ word = {}; goto {}; }}", k, owing_target(k, label));
  }
  void pay_owed() {
    if (owed != 0) line(pay(std::exchange(owed, 0)));
  }
  // Whether word k, which may leave its result's second half owed, does: where a later instruction of its
  // block writes the register again the same way, before any that reads its second half or writes its first
  // alone. The last such write writes both halves, and so pays what the others owed; a block thus stores
  // the second half of a register it writes again and again once, with nothing read back.
  bool written_again(u32 k) const {
    const u32 d = isa::rd(words[k].bits);
    for (u32 j = k + 1; j < count && !starts[j]; ++j) {
      const Word& w = words[j];
      if (w.row == nullptr || !words[j - 1].falls_through || pays_all_before(w)) return false;
      if (may_owe_half(w) && isa::rd(w.bits) == d) return true;
      if (may_write_first_half(w) && isa::rd(w.bits) == d) return false;
    }
    return false;
  }

  bool keeps(u32 loop) const { return loop != kNoLoop && (!loops.gprs[loop].empty() || loops.fpscr[loop]); }
  // Whether the loop keeps the FPSCR in the page's local throughout (see page_loops): it is read where
  // control comes into the loop and stored, with what is pending of it settled, wherever it leaves.
  bool keeps_fpscr(u32 loop) const { return loop != kNoLoop && loops.fpscr[loop]; }
  u64 mask(u32 loop) const {
    u64 bits = 0;
    if (loop != kNoLoop) {
      for (const u32 r : loops.gprs[loop]) bits |= u64{1} << r;
    }
    return bits;
  }
  std::string store_gprs(u32 loop) const {
    std::string text = keeps_fpscr(loop) ? "page_end_kept_fpscr(fpscr, fpp, s); " : "";
    if (mask(loop) != 0) text += fmt::format("page_store_locals<0x{:X}u>(s, gpr, crf, cr); ", mask(loop));
    return text;
  }
  std::string load_gprs(u32 loop) const {
    std::string text = keeps_fpscr(loop) ? "page_keep_fpscr(fpscr, s); " : "";
    if (mask(loop) != 0) text += fmt::format("page_load_locals<0x{:X}u>(s, gpr, crf, cr); ", mask(loop));
    return text;
  }
  std::string store_gprs() const { return store_gprs(current); }
  // The condition register whole where the current word's loop keeps some of its fields apart, and
  // where the fields are taken out of it again after something outside the page's code set it.
  bool keeps_fields() const { return (mask(current) & runtime::kLocalCrFields) != 0; }
  std::string cr_text() const {
    return keeps_fields() ? fmt::format("page_cr<0x{:X}u>(cr, crf)", mask(current)) : "cr";
  }
  std::string split_cr() const {
    return keeps_fields() ? fmt::format(" page_split_cr<0x{:X}u>(cr, crf);", mask(current)) : std::string();
  }
  std::string load_gprs() const { return load_gprs(current); }
  std::string gpr_text(u32 r) const {
    return ((mask(current) >> r) & 1) != 0 ? fmt::format("gpr[{}]", r) : fmt::format("s->gpr[{}]", r);
  }
  void store_gprs_line() {
    if (keeps(current)) line(store_gprs());
  }
  void load_gprs_line() {
    if (keeps(current)) line(load_gprs());
  }
  // The labels of the shared exits as the current word reaches them.
  std::string raised_label() {
    raises = true;
    if (!keeps(current)) return "raised";
    loop_raises[current] = true;
    return fmt::format("raised{}", current);
  }
  std::string resume_label() {
    resumes = true;
    if (!keeps(current)) return "resume";
    loop_resumes[current] = true;
    return fmt::format("resume{}", current);
  }
  // Where an instruction leaves its common case to the interpreter (isa::kRunsOnInterpreter): the way into
  // the page's path for words without a case of their own, which runs the rest of the block there.
  // A word of the copy of the next page's words goes by a way of its own (bail_copied), for the switch
  // may give the same word for an entry outside the page.
  std::string bail_label() {
    const std::string_view copied = at >= kWords ? "_copied" : "";
    if (at >= kWords) bails_copied = true;
    if (!keeps(current)) return fmt::format("bail{}", copied);
    (at >= kWords ? loop_bails_copied : loop_bails)[current] = true;
    return fmt::format("bail{}{}", current, copied);
  }
  // A jump to word t from the current word's loop.
  std::string jump_to(u32 t) {
    expect_carry_unchanged(t, "jumps to");
    const u32 to = loops.loop_of[t];
    std::string jump = fmt::format("goto w{};", t);
    if (to != current) {
      if (keeps(to)) {
        entered[t] = true;
        jump = fmt::format("goto p{};", t);
      }
      if (keeps(current)) jump = "{ " + store_gprs() + jump + " }";
    }
    if (t >= kWords && at < kWords) return runs_into(page + 4 * t, jump);
    return jump;
  }
  // The way from the page's own words into its copy of the next page's, at `to`: `jump` where the page
  // bound there is still the one the copy was translated from, else the exit to `to` (page_runs_into).
  std::string runs_into(u32 to, const std::string& jump) {
    return fmt::format("{{ if (page_runs_into(s, 0x{:08X}u, c, {})) {} {} }}", to, next_function, jump, leave_to(to));
  }
  // After word k, the last of the page or of the copy, where control runs on past it (into the copy, the
  // code written next).
  std::string run_off(u32 k) {
    if (k + 1 == count) return leave_at(page + 4 * count);
    return fmt::format("if (!page_runs_into(s, 0x{:08X}u, c, {})) {}", page + kGcnPageSize, next_function,
                       leave_to(page + kGcnPageSize));
  }

  // Where a memory access took its slow path, the rest of its block runs on the interpreter, as for an
  // entry there, and the page leaves; the run loop enters it again where control went (a device access in
  // a loop goes on at the loop's next entry). The page's own code thus never meets the slow path again:
  // where the two joined, the compiler could keep no guest register in a host register across the call,
  // and reloaded each from the state. That holds for an access that ends its block too (the interpreter
  // then runs nothing, and the page is entered again at the next block): a slow way that joined the code at
  // the next block's start would keep the registers of a loop through it in memory. Only an access that
  // ends the page, or that runs on into a word that decodes to nothing, goes on in the page's code.
  bool resumes_after(u32 k) const {
    const Word& w = words[k];
    return w.row != nullptr && (w.flags & isa::kMemory) != 0 && w.falls_through && k + 1 < count && k + 1 != kWords &&
           words[k + 1].row != nullptr;
  }

  std::string leave() {
    const bool clean = carry_local && !carry_changed;
    const std::string_view kind = clean ? "_clean" : "";
    (clean ? leaves_clean : leaves) = true;
    if (!keeps(current)) return fmt::format("goto leave{};", kind);
    (clean ? loop_leaves_clean : loop_leaves)[current] = true;
    return fmt::format("goto leave{}{};", current, kind);
  }
  std::string leave_to(u32 pc) { return fmt::format("{{ n = 0x{:08X}u; {} }}", pc, leave()); }
  // The way out to `pc` from the current word: where that is a word of the copy of the next page's words
  // and `pc` one of that page's past the copy that its own code goes on to, into that page's function
  // (page_run_on), else as leave_to.
  bool runs_on_past_copy(u32 pc) const {
    return at >= kWords && pc > words[at].address && pc - (page + kGcnPageSize) < kGcnPageSize && (pc & 3) == 0;
  }
  std::string leave_at(u32 pc) {
    if (!runs_on_past_copy(pc)) return leave_to(pc);
    const bool clean = carry_local && !carry_changed;
    const std::string_view kind = clean ? "_clean" : "";
    (clean ? runs_on_clean : runs_on) = true;
    if (!keeps(current)) return fmt::format("{{ n = 0x{:08X}u; goto run_on{}; }}", pc, kind);
    (clean ? loop_runs_on_clean : loop_runs_on)[current] = true;
    return fmt::format("{{ n = 0x{:08X}u; goto run_on{}{}; }}", pc, current, kind);
  }

  void shared_exits() {
    // (The way out where the carry may have changed stores it, and goes on as the other.)
    if (leaves && carry_local) {
      out += "leave:\n";
      line("page_store_carry(s, page_bit(ca) != 0);");
    }
    if (leaves || leaves_clean) {
      out += carry_local ? "leave_clean:\n" : "leave:\n";
      line("page_exit(s, n, c, c - b, StateCarry{}, cr);");
      line("return;");
    }
    if (raises) {
      out += "raised:\n";
      line("page_exception_exit(s, c, c - b, ca, cr);");
      line("return;");
    }
    // The ways out of the copy of the next page's words into that page's function (leave_at).
    if (runs_on && carry_local) {
      out += "run_on:\n";
      line("page_store_carry(s, page_bit(ca) != 0);");
    }
    if (runs_on || runs_on_clean) {
      out += carry_local ? "run_on_clean:\n" : "run_on:\n";
      line(fmt::format("page_run_on(s, n, c, c - b, StateCarry{{}}, cr, {});", next_function));
      line("return;");
    }
    // An instruction of the copy of the next page's words that leaves its common case: the rest of its block
    // runs on the interpreter, and where the next page's own code would run on after it, the page goes on in
    // that page's function, at the next block (the switch enters no word of the copy); else it leaves.
    if (bails_copied) {
      out += "bail_copied:\n";
      line(fmt::format("if (page_enter_without_case(s, 0x{:08X}u, kBlockEnd, word, {}) != kPageReturns) {{", page,
                       count));
      line(fmt::format("  s->chain_cycles = s->cycles; {}(s);", next_function));
      line("}");
      line("return;");
    }
    // After a resumed access the interpreter has run the rest of the block, and the page leaves: a way
    // back from there into the page's code would enter every loop at once. The access's slow path stored
    // the carry with the rest of the state; the condition register is stored again, since a store
    // conditional sets CR0 after its slow store.
    if (resumes) {
      out += "resume:\n";
      line("s->cr = cr;");
      line(fmt::format("page_resume_and_leave(s, 0x{:08X}u, kBlockEnd);", page));
      line("return;");
    }
    for (const std::string& label : owing_exits) {
      out += fmt::format("{}_owing:\n  page_pay_halves(s, kOwedBefore[word]);\n  goto {};\n", label, label);
    }
    // Each loop's own ways to them, which store its locals first, and its ways in.
    for (u32 l = 0; l < loops.gprs.size(); ++l) {
      if (loop_leaves[l]) out += fmt::format("leave{}:\n  {}goto leave;\n", l, store_gprs(l));
      if (loop_leaves_clean[l]) out += fmt::format("leave{}_clean:\n  {}goto leave_clean;\n", l, store_gprs(l));
      if (loop_raises[l]) out += fmt::format("raised{}:\n  {}goto raised;\n", l, store_gprs(l));
      if (loop_resumes[l]) out += fmt::format("resume{}:\n  {}goto resume;\n", l, store_gprs(l));
      if (loop_bails[l]) out += fmt::format("bail{}:\n  {}goto bail;\n", l, store_gprs(l));
      if (loop_bails_copied[l]) out += fmt::format("bail{}_copied:\n  {}goto bail_copied;\n", l, store_gprs(l));
      if (loop_runs_on[l]) out += fmt::format("run_on{}:\n  {}goto run_on;\n", l, store_gprs(l));
      if (loop_runs_on_clean[l]) out += fmt::format("run_on{}_clean:\n  {}goto run_on_clean;\n", l, store_gprs(l));
    }
    for (u32 k = 0; k < count; ++k) {
      if (entered[k]) out += fmt::format("p{}:\n  {}goto w{};\n", k, load_gprs(loops.loop_of[k]), k);
    }
  }

  // Whether word k calls another page as a host call (page_call): an unconditional bl out of the page's
  // code, whose next word starts a block that has code.
  bool calls_out(u32 k) const {
    const Word& w = words[k];
    return w.row != nullptr && (w.flags & isa::kBranch) != 0 && w.static_target && !has_label(*w.static_target) &&
           w.unconditional && isa::lk(w.bits) && k + 1 < count && k + 1 != kWords && starts[k + 1] &&
           has_label(w.address + 4);
  }
  // The generator's own check of what it writes against what carry_states found.
  void expect_carry_unchanged(u32 k, const char* how) const {
    if (carry_changed && !carry.changed_at[k]) {
      throw std::logic_error(
          fmt::format("page generator: the carry may have changed where page {:08X} {} word {}", page, how, k));
    }
  }

  bool in_page(u32 target) const { return translator::in_page(page, target); }
  bool in_words(u32 target) const { return target - page < 4 * count && (target & 3) == 0; }
  u32 index_of(u32 address) const { return (address - page) / 4; }
  // (See has_label in page_word.hpp.)
  bool has_label(u32 target) const { return translator::has_label(words, page, target); }
  std::string go_to(u32 target) { return has_label(target) ? jump_to(index_of(target)) : leave_at(target); }

  void line(std::string_view text) {
    out += "  ";
    out += text;
    out += '\n';
  }

  // Opens a run of arithmetic that keeps the FPSCR in the page's local, or ends it, storing what it left.
  void keep_fpscr() {
    if (!std::exchange(fpscr_kept, true)) line("page_keep_fpscr(fpscr, s);");
  }
  void end_kept_fpscr() {
    if (std::exchange(fpscr_kept, false)) line("page_end_kept_fpscr(fpscr, fpp, s);");
  }

  // The instruction itself, and its exits.
  void instruction(u32 k) {
    const Word& w = words[k];
    if (w.row == nullptr) {
      pay_owed();
      line(fmt::format("page_fallback(s, 0x{:08X}u, 0x{:08X}u, c, c - b, ca, {});", w.address, w.bits, cr_text()));
      line("return;");
      return;
    }
    const u16 flags = w.flags;
    const bool fp_known_on = fp_on;
    // The flag lives in the instruction's own environment, so that the compiler sees at once which way
    // set it and sends the slow way straight to the resume point.
    const bool may_resume = resumes_after(k);
    // Second halves are paid before an instruction that leaves the block's code or reaches the state
    // beyond its operands (a paired-single one reads them), and before one that writes the first half of
    // its register alone; nothing is owed there (see written_again), and the payments only make sure. An
    // instruction that owes its own result's takes the owed one as it stands.
    // (Arithmetic owes only where the page tests its answer: a result withheld goes to the interpreter.)
    const bool owes =
        may_owe_half(w) && written_again(k) && ((flags & isa::kMemory) != 0 || runs_on_interpreter(w.row));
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
    // A multiply whose product the page shares with its other half takes it from there, and a compare
    // whose field the next word's branch tests for less or greater tests that first.
    std::string call = fmt::format("{}(e, 0x{:08X}u)", w.row->semantics, w.bits);
    if (const u32 tested = compare_tested(words, k)) {
      call = fmt::format("{}_testing<{}u>(e, 0x{:08X}u)", w.row->semantics, tested, w.bits);
    }
    if (const std::optional<u32> shared = product_of[k]) {
      if (*shared == k) {
        line(fmt::format("wide{} = u64{{{}}} * {};", k, gpr_text(isa::ra(w.bits)), gpr_text(isa::rb(w.bits))));
      }
      call = fmt::format("{}_of(e, 0x{:08X}u, wide{})", std::string_view(w.row->semantics).substr(3), w.bits, *shared);
    }
    // The environment's arguments after the loop's mask, those at their defaults left off the end.
    std::vector<std::string_view> arguments;
    const bool tests_answer = !may_resume && runs_on_interpreter(w.row);
    if (!may_resume) arguments.push_back(operands_hold_singles(w.row, w.bits, singles) ? "true" : "false");
    arguments.push_back(carry_local ? "PageBit" : "StateCarry");
    arguments.push_back(fp_on ? "true" : "false");
    if (tests_answer) arguments.push_back("true");
    while (!arguments.empty() && (arguments.back() == "false" || arguments.back() == "PageBit")) arguments.pop_back();
    std::string rest;
    for (const std::string_view argument : arguments) rest += fmt::format(", {}", argument);
    if (may_resume) {
      line(
          fmt::format("{{ const PageAccessEnv<0x{:X}u{}> e{{{{s, 0x{:08X}u, c, b, ca, cr, so, SABLON_PAGE_FPSCR({}) "
                      "SABLON_PAGE_CR_FIELDS gpr{}}}}}; n = {};",
                      mask(current), rest, w.address, status, owing, call));
    } else {
      // The single-precision arithmetic may leave its common case to the interpreter, as an entry at its
      // word would (isa::kRunsOnInterpreter).
      const std::string bail = tests_answer ? fmt::format(" if (n == kRunsOnInterpreter) {{ word = {}; goto {}; }}", k,
                                                          owing_target(k, bail_label()))
                                            : std::string();
      line(
          fmt::format("{{ const PageEnv<0x{:X}u{}> e{{s, 0x{:08X}u, c, b, ca, cr, so, SABLON_PAGE_FPSCR({}) "
                      "SABLON_PAGE_CR_FIELDS gpr{}}}; n = {};{} }}",
                      mask(current), rest, w.address, status, owing, call, bail));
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
      line("if (e.slow_access) " + go_owing(k, resume_label()) + " }");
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

  void branch(u32 k) {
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
        line(
            fmt::format("{{ {}if (page_call(s, n, c, c - b, {}, {}, 0x{:08X}u)) {{ c = s->cycles; b = c; "
                        "page_load_flags(s, ca, cr, so, end); {} }} return; }}",
                        store_gprs(), carry_argument, cr_text(), w.address + 4, back));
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

  // A hook site's code around or in place of the instruction. Returns true when it emitted the
  // instruction itself.
  bool site(u32 k, const HookSite& h) {
    const Word& w = words[k];
    const bool reached_inside = (k > 0 && words[k - 1].falls_through) || branched_to[k];
    // A hook sees the whole state, the carry and the condition register included, and may change it.
    line(fmt::format("page_store_flags(s, ca, {});", cr_text()));
    carry_changed = false;
    store_gprs_line();
    switch (h.kind) {
      case SiteKind::kGate:
        if (reached_inside) line(fmt::format("s->cycles = c; s->pc = 0x{:08X}u;", w.address));
        line(fmt::format("if ({}(s, 0x{:08X}u) != 0) {{ gcn_native_retired_instructions += c - b; return; }}", h.hook,
                         w.address));
        // Cycles the hook added are charged and not retired.
        line("b += s->cycles - c;");
        line("c = s->cycles;");
        line("page_load_flags(s, ca, cr, so, end);");
        load_gprs_line();
        return false;
      case SiteKind::kMarker:
        line(fmt::format("{}(s, 0x{:08X}u);", h.hook, w.address));
        line("page_load_flags(s, ca, cr, so, end);");
        load_gprs_line();
        return false;
      case SiteKind::kSkipTo:
        line(fmt::format("if (({}(s) & 0xFF) != 0) {{ page_load_flags(s, ca, cr, so, end); {}{} }}", h.hook,
                         load_gprs(), go_to(h.target)));
        line("page_load_flags(s, ca, cr, so, end);");
        load_gprs_line();
        return false;
      case SiteKind::kSetR31:
        line(fmt::format("if (({}(s) & 0xFF) != 0) s->gpr[31] = 1;", h.hook));
        line("page_load_flags(s, ca, cr, so, end);");
        load_gprs_line();
        return false;
      case SiteKind::kValueBefore:
        line(fmt::format("if (wii_zarn_value_hooks_bound(s)) s->gpr[{}] = {}(s, s->gpr[{}], s->gpr[{}]);", h.d, h.hook,
                         h.a, h.b));
        line("page_load_flags(s, ca, cr, so, end);");
        load_gprs_line();
        return false;
      case SiteKind::kValueInPlace:
      case SiteKind::kRadiusAdd:
      case SiteKind::kRadiusCompare: {
        std::string value;
        if (h.kind == SiteKind::kValueInPlace) {
          const std::string second = h.constant_argument ? fmt::format("0x{:08X}u", static_cast<u32>(h.constant))
                                                         : fmt::format("s->gpr[{}]", h.b);
          value = fmt::format("s->gpr[{}] = {}(s, s->gpr[{}], {});", h.d, h.hook, h.a, second);
        } else if (h.kind == SiteKind::kRadiusAdd) {
          value =
              fmt::format("s->gpr[{}] = s->gpr[{}] + {}() + 0x{:X}u;", h.d, h.a, h.hook, static_cast<u32>(h.constant));
        } else {
          value = fmt::format(
              "{{ const u32 bound = 2 * {}() + 0x{:X}u; const u32 v = s->gpr[{}]; compare(InterpreterEnv{{s, "
              "0x{:08X}u}}, 0, v < bound, v > bound); }}",
              h.hook, static_cast<u32>(h.constant), h.a, w.address);
        }
        line("if (wii_zarn_value_hooks_bound(s)) {");
        line("  " + value);
        line("  page_load_flags(s, ca, cr, so, end);");
        if (keeps(current)) line("  " + load_gprs());
        line("  c += 1;");
        line("} else {");
        instruction(k);
        pay_owed();
        end_kept_fpscr();
        singles = 0;
        fp_on = false;
        line("}");
        if (k + 1 == count || k + 1 == kWords) line(run_off(k));
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::vector<u32> branch_targets_outside(u32 page, std::span<const u8> bytes) {
  std::vector<u32> targets;
  for (u32 k = 0; k < kWords; ++k) {
    const Word w = analyse(page + 4 * k, load_be32(bytes.data() + 4 * k));
    if (w.static_target && !isa::lk(w.bits) && *w.static_target - page >= kGcnPageSize)
      targets.push_back(*w.static_target);
  }
  return targets;
}

GeneratedPage generate_page(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                            std::span<const u32> entries, std::span<const u8> next) {
  const u64 hash = fnv1a64(bytes.first(kGcnPageSize));
  Emitter em;
  em.page = page;
  for (u32 k = 0; k < kWords; ++k) em.words.push_back(analyse(page + 4 * k, load_be32(bytes.data() + 4 * k)));
  const u32 copied = run_on_words(page, next, sites);
  for (u32 j = 0; j < copied; ++j) {
    em.words.push_back(analyse(page + kGcnPageSize + 4 * j, load_be32(next.data() + 4 * j)));
  }
  const u32 count = em.count = kWords + copied;
  const bool past_copy_decodes =
      copied != 0 && copied < kWords && analyse(page + 4 * count, load_be32(next.data() + 4 * copied)).row != nullptr;
  if (copied != 0) em.next_function = page_function_name(page + kGcnPageSize, fnv1a64(next.first(kGcnPageSize)));
  em.branched_to.assign(count, false);
  em.starts.assign(count, false);
  em.product_of.assign(count, std::nullopt);
  em.entered.assign(count, false);
  em.owed_at.assign(count, 0);
  for (const Word& w : em.words) {
    if (w.static_target && em.in_words(*w.static_target)) em.branched_to[em.index_of(*w.static_target)] = true;
  }
  const std::string name = page_function_name(page, hash);
  bool hooked = false;
  for (const HookSite& h : sites) hooked |= h.address - page < kGcnPageSize;

  em.out = page_file_header(page, hash);
  em.out += "#include \"runtime/page_support.hpp\"\n";
  // Block starts inside loops keep their labels where only the block before runs on into them.
  em.out += "#pragma GCC diagnostic ignored \"-Wunused-label\"\n";
  if (hooked) em.out += "#include \"runtime/native_hooks.hpp\"\n";
  em.out += "\nusing namespace sablon::isa;\nusing namespace sablon::runtime;\n\n";
  em.out += fmt::format("void {}(CPUState* __restrict s);\n", name);
  if (copied != 0) em.out += fmt::format("void {}(CPUState* __restrict s);\n", em.next_function);
  em.out += fmt::format("void {}(CPUState* __restrict s) {{\n", name);
  // The offset rotated right by two is the word index, and above 0x3FF for an offset past 0xFFC or one
  // that is not a word's. The switch below tests its own range, so such an index costs the way in no
  // test of its own: it meets no case and leaves where the rare entries are served.
  em.line(fmt::format("u32 word = std::rotr(s->pc - 0x{:08X}u, 2);", page));
  em.line("u64 c = s->cycles;");
  // Each translated instruction charges one cycle: those retired and not yet added to the count are the
  // cycles charged since `b`. A page where no word decodes (zero padding between sections) has no code of
  // its own that charges any: every entry runs on the interpreter, and `b` is never read.
  const bool has_code = std::any_of(em.words.begin(), em.words.end(), [](const Word& w) { return w.row != nullptr; });
  em.line(has_code ? "u64 b = c;" : "[[maybe_unused]] u64 b = c;");
  em.line("[[maybe_unused]] u32 n;");
  em.carry_local = std::any_of(em.words.begin(), em.words.end(),
                               [](const Word& w) { return w.row != nullptr && (w.row->flags & isa::kCarry) != 0; });
  em.line(!em.carry_local ? "[[maybe_unused]] StateCarry ca;"
          : has_code      ? "PageBit ca = page_carry(s);"
                          : "[[maybe_unused]] PageBit ca = page_carry(s);");
  em.line(has_code ? "u32 cr = s->cr;" : "[[maybe_unused]] u32 cr = s->cr;");
  em.line(has_code ? "bool so = page_summary_overflow(s);" : "[[maybe_unused]] bool so = page_summary_overflow(s);");
  em.line("[[maybe_unused]] u64 end = kPageEndUnread;");
  // The FPSCR kept across a run of arithmetic or a loop, and what the arithmetic left pending of it (nothing
  // elsewhere).
  em.line("[[maybe_unused]] u32 fpscr;");
  em.line("[[maybe_unused]] u64 fpp = kNothingPending;");
  // Blocks start at the page start, after every instruction that may leave the function, at in-page
  // branch targets, at the targets of other pages' branches and at hook sites; the function's main body
  // runs them straight, entered at block starts only.
  std::vector<bool>& starts = em.starts;
  starts[0] = true;
  std::vector<bool> entered_from_outside(count, false);
  for (const u32 target : entries) {
    if (em.in_page(target)) starts[em.index_of(target)] = entered_from_outside[em.index_of(target)] = true;
  }
  if (copied != 0) starts[kWords] = true;  // the copy of the next page's words, entered by a test of its own
  for (u32 k = 0; k < count; ++k) {
    const Word& w = em.words[k];
    const bool plain = w.row != nullptr && (w.flags & (isa::kBranch | isa::kEndsBlock)) == 0;
    if (!plain && k + 1 < count) starts[k + 1] = true;
    if (em.branched_to[k]) starts[k] = true;
    if (const HookSite* h = site_at(sites, page + 4 * k)) {
      starts[k] = true;
      if (h->kind == SiteKind::kSkipTo && em.in_words(h->target)) starts[em.index_of(h->target)] = true;
    }
  }
  // A word that decodes to nothing is entered on the interpreter (which raises the illegal instruction),
  // and is translated only where control runs on into it from the word before.
  std::vector<bool> fallen_into(count, false);
  for (u32 k = 0; k < count; ++k) {
    if (em.words[k].row != nullptr) continue;
    fallen_into[k] = k > 0 && em.words[k - 1].row != nullptr && em.words[k - 1].falls_through;
    starts[k] = false;
  }
  // Every other word that decodes is an entry too, in the middle of its block: the rest of the block
  // runs through the same instruction semantics one word at a time, charged and counted as the page's
  // own, and the function goes on at the next block start. Such entries are rare (a return into a page
  // whose call was interpreted, an exception return), so the straight-line body stays free of them.
  u32 block_end = count;
  std::vector<u32> ends(count, count);
  for (u32 k = count; k-- > 0;) {
    ends[k] = block_end;
    if (starts[k]) block_end = k;
  }
  // The page's own control flow between its blocks: fall-through, in-page branches and skips. Exits
  // leave the graph.
  std::vector<std::vector<u32>> successors(count);
  std::vector<bool> must_keep(count, false);
  for (u32 k = 0; k < count; ++k) {
    if (!starts[k]) continue;
    must_keep[k] = entered_from_outside[k];
    auto add = [&](u32 target) {
      if (em.has_label(target)) successors[k].push_back(em.index_of(target));
    };
    for (u32 i = k; i < ends[k]; ++i) {
      const Word& w = em.words[i];
      if (w.row == nullptr) break;
      if (w.static_target) add(*w.static_target);
      if (const HookSite* h = site_at(sites, w.address)) {
        // A site runs its hook on every entry at it, so it is never entered out of line.
        if (i == k) must_keep[k] = true;
        if (h->kind == SiteKind::kSkipTo) add(h->target);
      }
      if (i + 1 == ends[k] && w.falls_through && ends[k] < count) add(page + 4 * ends[k]);
    }
  }
  std::vector<bool> has_case = entry_cases(successors, starts, must_keep);
  for (u32 k = kWords; k < count; ++k) has_case[k] = false;  // (the switch enters only the page's own words)
  em.product_of = product_pairs(em.words, ends, sites);
  // Blocks that leave the function on their way: a call, an instruction after which the dispatcher looks
  // again, a word handed to the interpreter, a host call or a multiple or string form. The last three
  // reach the state's general registers themselves (the host call's handler, the interpreter, and the
  // forms by a number known only as they run), so that no loop that keeps registers may hold them.
  std::vector<bool> leaves(count, false);
  for (u32 k = 0; k < count; ++k) {
    if (!starts[k]) continue;
    // (Up to the first word that control does not run on from, as for the block's successors: a word that
    // decodes to nothing after an unconditional branch is never reached.)
    for (u32 i = k; i < ends[k] && !leaves[k]; ++i) {
      const Word& w = em.words[i];
      leaves[k] = w.row == nullptr || (w.flags & isa::kEndsBlock) != 0 ||
                  ((w.flags & isa::kBranch) && isa::lk(w.bits)) || is(w.row, "op_host_call") ||
                  reaches_state_gprs(w.row);
      if (!w.falls_through) break;
    }
  }
  em.loops = page_loops(em.words, register_loops(successors, starts, leaves), starts, ends, page);
  // A loop with a hook site keeps the FPSCR only across runs of arithmetic, as the code outside loops does:
  // the site's code has ways of its own around the instruction, which end the run that it meets.
  for (u32 k = 0; k < count; ++k) {
    if (em.loops.loop_of[k] != kInNoLoop && site_at(sites, page + 4 * k) != nullptr) {
      em.loops.fpscr[em.loops.loop_of[k]] = false;
    }
  }
  {
    std::vector<bool> site(count, false);
    std::vector<bool> calls_out(count, false);
    for (u32 k = 0; k < count; ++k) {
      site[k] = site_at(sites, page + 4 * k) != nullptr;
      calls_out[k] = em.calls_out(k);
    }
    em.carry = carry_states(em.words, page, starts, ends, site, calls_out);
  }
  const std::size_t loop_count = em.loops.gprs.size();
  em.loop_leaves.assign(loop_count, false);
  em.loop_leaves_clean.assign(loop_count, false);
  em.loop_raises.assign(loop_count, false);
  em.loop_resumes.assign(loop_count, false);
  em.loop_bails.assign(loop_count, false);
  em.loop_bails_copied.assign(loop_count, false);
  em.loop_runs_on.assign(loop_count, false);
  em.loop_runs_on_clean.assign(loop_count, false);
  em.line(fmt::format("[[maybe_unused]] u32 gpr[{}];", runtime::kLocalCount));
  em.line("SABLON_PAGE_CR_FIELD_LOCALS;");
  // Declared here, without a value, so that no jump into the body passes an initialisation.
  for (u32 k = 0; k < count; ++k) {
    if (em.product_of[k] == k) em.line(fmt::format("u64 wide{};", k));
  }
  // One table over the word index: a switch over byte offsets has too few cases for its range, and the
  // compiler would test them one after another. Only the block starts that keep a case (outside loops,
  // loop headers, hook sites) have cases of their own; every other word shares one out-of-line path,
  // which finds its block's end in a table, so that the function holds one call for all of them rather
  // than one each. A block start inside a loop is entered there at its own block's first word, and goes
  // on block by block the same way until it meets a block with a case.
  std::string block_end_table;
  for (u32 k = 0; k < count; ++k) {
    u32 entry = 0;  // a word that decodes to nothing
    if (em.words[k].row != nullptr) {
      // Where the block ends with an instruction after which the dispatcher must look again (isync after
      // patched code, a doze request, a moved deadline), the page's own code leaves, and so does this way.
      // (A block that runs on into the copy of the next page's words leaves, and one of the copy runs on in
      // the next page's function, as that page's own code does: the switch enters neither. Past the copy's
      // last word, a branch, the next page's code starts a block where a word decodes.)
      const bool block_ends = k < kWords ? ends[k] < kWords : ends[k] < count || past_copy_decodes;
      const bool runs_on =
          block_ends && (ends[k] >= count || starts[ends[k]]) && (em.words[ends[k] - 1].flags & isa::kEndsBlock) == 0;
      entry = ends[k] | (runs_on ? runtime::kPageRunsOn : 0) | (has_case[k] ? runtime::kPageHasCase : 0);
    }
    block_end_table += fmt::format("{}0x{:04X}", k % 16 == 0 ? "\n      " : " ", entry);
    if (k + 1 < count) block_end_table += ',';
  }
  em.line(fmt::format("static constexpr u16 kBlockEnd[{}] = {{{}}};", count, block_end_table));
  // What each word's ways out owe, where any does (see owing_target): written once the words are.
  em.out += kOwedTablePlace;
  em.out += "enter:\n";
  em.carry_changed = false;
  em.line("switch (word) {");
  for (u32 k = 0; k < kWords; ++k) {
    if (has_case[k]) em.line(fmt::format("  case {}: {}", k, em.jump_to(k)));
  }
  em.line("  default: break;");
  em.line("}");
  // An instruction that leaves its common case to the interpreter comes here with its word, as an entry
  // there.
  em.out += "bail:\n";
  em.line(fmt::format("word = page_enter_without_case(s, 0x{:08X}u, kBlockEnd, word);", page));
  em.line("if (word == kPageReturns) return;");
  // The interpreter has counted what it ran.
  em.line("c = s->cycles;");
  em.line("b = c;");
  em.line("page_load_flags(s, ca, cr, so, end);");
  em.line("goto enter;");
  for (u32 k = 0; k < count; ++k) {
    em.at = k;
    if (em.words[k].row == nullptr && !fallen_into[k]) continue;
    // Running on from the word before into another loop, or out of one: its locals are stored, the next
    // one's read.
    const u32 loop = em.loops.loop_of[k];
    // (Nothing is owed where a block begins: the block before paid it as it ended.)
    if (starts[k] || loop != em.current) em.pay_owed();
    if (loop != em.current) {
      em.store_gprs_line();
      em.current = loop;
      em.load_gprs_line();
    }
    if (starts[k]) {
      if (k > 0 && em.words[k - 1].row != nullptr && em.words[k - 1].falls_through) {
        em.expect_carry_unchanged(k, "runs on into");
      }
      em.carry_changed = em.carry.changed_at[k];
      em.out += fmt::format("w{}:\n", k);
      em.singles = 0;
      em.fp_on = false;
      em.fpscr_kept = em.keeps_fpscr(loop);
    }
    const HookSite* h = site_at(sites, page + 4 * k);
    if (h != nullptr && em.site(k, *h)) continue;
    em.instruction(k);
  }
  em.current = kNoLoop;
  em.shared_exits();
  std::string owed_table;
  if (!em.owing_exits.empty()) {
    for (u32 k = 0; k < count; ++k) {
      owed_table += fmt::format("{}0x{:X}u{}", k % 16 == 0 ? "\n      " : " ", em.owed_at[k], k + 1 < count ? "," : "");
    }
    owed_table = fmt::format("  static constexpr u32 kOwedBefore[{}] = {{{}}};\n", count, owed_table);
  }
  em.out.replace(em.out.find(kOwedTablePlace), kOwedTablePlace.size(), owed_table);
  em.out += "}\n";
  return {page, hash, name, fmt::format("overlay_{:08X}_h{:016X}.cpp", page, hash), std::move(em.out)};
}

}  // namespace sablon::translator
