// The writer of one page's function (see generate_page): the page's words and what the analysis found of
// them, the text written so far, and what is known where the text stands (the loop of the word being
// written, the FPSCR, the singles, the carry, the second halves owed). Its parts: the ways into and out of
// the page's code (page_ways.cpp), the instructions and branches (page_instruction.cpp) and the hook
// sites' code (page_site_code.cpp).
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/types.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/page_support.hpp"
#include "translator/hook_sites.hpp"
#include "translator/page_carry.hpp"
#include "translator/page_float_facts.hpp"
#include "translator/page_generator.hpp"
#include "translator/page_loops.hpp"
#include "translator/page_selects.hpp"
#include "translator/page_word.hpp"
#include "translator/page_written_again.hpp"

namespace sablon::translator {

inline constexpr u32 kWords = kGcnPageSize / 4;
inline constexpr u32 kNoLoop = kInNoLoop;

struct PageEmitter {
  u32 page = 0;
  std::vector<Word> words;
  // The page's words and after them its copy of the next page's first words, where it runs on into them
  // (see run_on_words), and the next page's function, which the copy was translated from.
  u32 count = kWords;
  std::string next_function;
  // The page's calls out that go to entry functions of other pages (see generate_page).
  std::span<const CallTarget> callees;
  std::vector<bool> branched_to;
  std::vector<bool> has_site;  // a hook site is at the word
  std::vector<bool> starts;
  std::string out;
  u32 at = 0;  // the word being written
  // The word whose product this one shares (see product_pairs).
  std::vector<std::optional<u32>> product_of;
  // The registers that a block writes again, held in locals until their last write (see written_again).
  WrittenAgain again;
  // The low-bit selects (see page_selects), found as the first word is written.
  SelectRoles selects;
  // CRC steps with a hook site among their words, or whose t or s a word of theirs holds in a local written
  // again (see written_again), are left to their selects.
  SelectRoles& found_selects() {
    if (selects.role.empty()) {
      selects = low_bit_selects(std::span(words).first(std::min<std::size_t>(count, words.size())), starts);
      for (u32 k = 0; k < selects.role.size(); ++k) {
        if (selects.role[k] != SelectRole::kSteps) continue;
        const u32 held = (u32{1} << isa::ra(words[k].bits)) | (u32{1} << isa::rs(words[k].bits));
        for (u32 j = k; j < k + kCrcStepsWords && selects.role[k] == SelectRole::kSteps; ++j) {
          if (has_site[j] || (j < again.locals.size() && (again.locals[j] & held) != 0)) drop_crc_steps(selects, k);
        }
      }
    }
    return selects;
  }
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
  // (see singles_after); where a block begins, what block_float_facts found.
  bool fpscr_kept = false;
  u32 singles = 0;
  // Whether MSR[FP] is known to be set there (see kFpKnownOn), found where a block begins the same way.
  bool fp_on = false;
  BlockFloatFacts float_facts;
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
  std::string owing_target(u32 k, const std::string& label);
  std::string go_owing(u32 k, const std::string& label);
  void pay_owed();
  // Whether word k, which may leave its result's second half owed, does: where a later instruction of its
  // block writes the register again the same way, before any that reads its second half or writes its first
  // alone. The last such write writes both halves, and so pays what the others owed; a block thus stores
  // the second half of a register it writes again and again once, with nothing read back.
  bool written_again(u32 k) const;

  bool keeps(u32 loop) const {
    return loop != kNoLoop && (!loops.gprs[loop].empty() || loops.fpscr[loop] || loops.carry_word[loop]);
  }
  // Whether the loop holds the carry as a word (see PageLoops::carry_word), in the local `caw`: taken from
  // the page's `ca` where control comes into the loop and given back wherever it leaves.
  bool holds_carry_word(u32 loop) const { return loop != kNoLoop && loops.carry_word[loop]; }
  // The current word's carry local and its type, or StateCarry.
  std::string_view carry_name() const { return holds_carry_word(current) ? "caw" : "ca"; }
  std::string_view carry_type() const {
    return !carry_local ? "StateCarry" : holds_carry_word(current) ? "PageCarryWord" : "PageBit";
  }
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
  std::string store_gprs(u32 loop) const;
  std::string load_gprs(u32 loop) const;
  std::string store_gprs() const { return store_gprs(current); }
  // The condition register whole where the current word's loop keeps some of its fields apart, and
  // where the fields are taken out of it again after something outside the page's code set it.
  bool keeps_fields() const { return (mask(current) & runtime::kLocalCrFields) != 0; }
  std::string cr_text() const {
    return keeps_fields() ? fmt::format("page_cr<0x{:X}u>(cr, crf, so)", mask(current)) : "cr";
  }
  std::string split_cr() const {
    return keeps_fields() ? fmt::format(" page_split_cr<0x{:X}u>(cr, crf);", mask(current)) : std::string();
  }
  std::string load_gprs() const { return load_gprs(current); }
  std::string gpr_text(u32 r) const {
    return ((mask(current) >> r) & 1) != 0 ? fmt::format("gpr[{}]", r) : fmt::format("s->gpr[{}]", r);
  }
  // As word k reaches it, with the registers that its block writes again.
  std::string gpr_text(u32 r, u32 k) const {
    return (((mask(current) | again.locals[k]) >> r) & 1) != 0 ? fmt::format("gpr[{}]", r)
                                                               : fmt::format("s->gpr[{}]", r);
  }
  void store_gprs_line() {
    if (keeps(current)) line(store_gprs());
  }
  void load_gprs_line() {
    if (keeps(current)) line(load_gprs());
  }
  // The labels of the shared exits as the current word reaches them.
  std::string raised_label();
  std::string resume_label();
  // Where an instruction leaves its common case to the interpreter (isa::kRunsOnInterpreter): the way into
  // the page's path for words without a case of their own, which runs the rest of the block there.
  // A word of the copy of the next page's words goes by a way of its own (bail_copied), for the switch
  // may give the same word for an entry outside the page.
  std::string bail_label();
  // A jump to word t from the current word's loop.
  std::string jump_to(u32 t);
  // The way from the page's own words into its copy of the next page's, at `to`: `jump` where the page
  // bound there is still the one the copy was translated from, else the exit to `to` (page_runs_into).
  std::string runs_into(u32 to, const std::string& jump);
  // After word k, the last of the page or of the copy, where control runs on past it (into the copy, the
  // code written next).
  std::string run_off(u32 k);

  // Where a memory access took its slow path, the rest of its block runs on the interpreter, as for an
  // entry there, and the page leaves; the run loop enters it again where control went (a device access in
  // a loop goes on at the loop's next entry). The page's own code thus never meets the slow path again:
  // where the two joined, the compiler could keep no guest register in a host register across the call,
  // and reloaded each from the state. That holds for an access that ends its block too (the interpreter
  // then runs nothing, and the page is entered again at the next block): a slow way that joined the code at
  // the next block's start would keep the registers of a loop through it in memory. Only an access that
  // ends the page, or that runs on into a word that decodes to nothing, goes on in the page's code.
  bool resumes_after(u32 k) const;

  std::string leave();
  std::string leave_to(u32 pc) { return fmt::format("{{ n = 0x{:08X}u; {} }}", pc, leave()); }
  // The way out to `pc` from the current word: where that is a word of the copy of the next page's words
  // and `pc` one of that page's past the copy that its own code goes on to, into that page's function
  // (page_run_on), else as leave_to.
  bool runs_on_past_copy(u32 pc) const {
    return at >= kWords && pc > words[at].address && pc - (page + kGcnPageSize) < kGcnPageSize && (pc & 3) == 0;
  }
  std::string leave_at(u32 pc);

  // The shared exits and each loop's ways to them and into it, at the function's end. Returns where the
  // ways into the loops begin in the text, the last part of it.
  std::size_t shared_exits();
  // The way into word k's loop from outside it (p<k>).
  std::string loop_entry(u32 k) const;

  // Whether word k calls another page as a host call (page_call): an unconditional bl out of the page's
  // code, whose next word starts a block that has code.
  bool calls_out(u32 k) const;
  // Whether word k is a conditional branch back to the head of its own block (a loop of one block).
  bool loops_on_its_block(u32 k) const;
  // Whether word k is a conditional branch back to the head of an innermost loop of several blocks: one whose
  // words hold no other loop's branch back.
  bool closes_innermost_loop(u32 k) const;
  // Whether word k is a forward conditional branch from an inner loop of a nest out into a loop around it.
  bool leaves_inner_loop(u32 k) const;
  // The generator's own check of what it writes against what carry_states found.
  void expect_carry_unchanged(u32 k, const char* how) const;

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
  void instruction(u32 k);
  void branch(u32 k);
  // A hook site's code around or in place of the instruction. Returns true when it emitted the
  // instruction itself.
  bool site(u32 k, const HookSite& h);
  void leave_where_hook_changed_bindings(u32 address);
};

}  // namespace sablon::translator
