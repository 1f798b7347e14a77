// The ways into and out of a page's code: the labels of its shared exits, the jumps between its words and
// its loops, the ways past its end, and the shared exits themselves at the function's end.
#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "translator/page_emitter.hpp"
#include "translator/page_run_on.hpp"

namespace sablon::translator {

std::string PageEmitter::owing_target(u32 k, const std::string& label) {
  if (owed_at[k] == 0) return label;
  if (std::find(owing_exits.begin(), owing_exits.end(), label) == owing_exits.end()) owing_exits.push_back(label);
  return label + "_owing";
}

std::string PageEmitter::go_owing(u32 k, const std::string& label) {
  if (owed_at[k] == 0) return fmt::format("goto {};", label);
  return fmt::format("{{ word = {}; goto {}; }}", k, owing_target(k, label));
}

void PageEmitter::pay_owed() {
  if (owed != 0) line(pay(std::exchange(owed, 0)));
}

std::string PageEmitter::store_gprs(u32 loop) const {
  std::string text = keeps_fpscr(loop) ? "page_end_kept_fpscr(fpscr, fpp, s); " : "";
  if (holds_carry_word(loop)) text += "ca = page_bit(caw); ";
  if (mask(loop) != 0) text += fmt::format("page_store_locals<0x{:X}u>(s, gpr, crf, cr); ", mask(loop));
  return text;
}

std::string PageEmitter::load_gprs(u32 loop) const {
  std::string text = keeps_fpscr(loop) ? "page_keep_fpscr(fpscr, s); " : "";
  if (holds_carry_word(loop)) text += "caw = page_carry_word(page_bit(ca) != 0); ";
  if (mask(loop) != 0) text += fmt::format("page_load_locals<0x{:X}u>(s, gpr, crf, cr); ", mask(loop));
  return text;
}

std::string PageEmitter::raised_label() {
  raises = true;
  if (!keeps(current)) return "raised";
  loop_raises[current] = true;
  return fmt::format("raised{}", current);
}

std::string PageEmitter::resume_label() {
  resumes = true;
  if (!keeps(current)) return "resume";
  loop_resumes[current] = true;
  return fmt::format("resume{}", current);
}

std::string PageEmitter::bail_label() {
  const std::string_view copied = at >= kWords ? "_copied" : "";
  if (at >= kWords) bails_copied = true;
  if (!keeps(current)) return fmt::format("bail{}", copied);
  (at >= kWords ? loop_bails_copied : loop_bails)[current] = true;
  return fmt::format("bail{}{}", current, copied);
}

std::string PageEmitter::jump_to(u32 t) {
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

std::string PageEmitter::runs_into(u32 to, const std::string& jump) {
  return fmt::format("{{ if (page_runs_into(s, 0x{:08X}u, c, {})) {} {} }}", to, next_function, jump, leave_to(to));
}

std::string PageEmitter::run_off(u32 k) {
  if (k + 1 == count) return leave_at(page + 4 * count);
  return fmt::format("if (!page_runs_into(s, 0x{:08X}u, c, {})) {}", page + kGcnPageSize, next_function,
                     leave_to(page + kGcnPageSize));
}

std::string PageEmitter::leave() {
  const bool clean = carry_local && !carry_changed;
  const std::string_view kind = clean ? "_clean" : "";
  (clean ? leaves_clean : leaves) = true;
  if (!keeps(current)) return fmt::format("goto leave{};", kind);
  (clean ? loop_leaves_clean : loop_leaves)[current] = true;
  return fmt::format("goto leave{}{};", current, kind);
}

std::string PageEmitter::leave_at(u32 pc) {
  if (!runs_on_past_copy(pc)) return leave_to(pc);
  const bool clean = carry_local && !carry_changed;
  const std::string_view kind = clean ? "_clean" : "";
  (clean ? runs_on_clean : runs_on) = true;
  if (!keeps(current)) return fmt::format("{{ n = 0x{:08X}u; goto run_on{}; }}", pc, kind);
  (clean ? loop_runs_on_clean : loop_runs_on)[current] = true;
  return fmt::format("{{ n = 0x{:08X}u; goto run_on{}{}; }}", pc, current, kind);
}

std::string PageEmitter::loop_entry(u32 k) const {
  return fmt::format("p{}:\n  {}goto w{};\n", k, load_gprs(loops.loop_of[k]), k);
}

std::size_t PageEmitter::shared_exits() {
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
    line(
        fmt::format("if (page_enter_without_case(s, 0x{:08X}u, kBlockEnd, word, {}) != kPageReturns) {{", page, count));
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
  const std::size_t loop_entries = out.size();
  for (u32 k = 0; k < count; ++k) {
    if (entered[k]) out += loop_entry(k);
  }
  return loop_entries;
}

void PageEmitter::expect_carry_unchanged(u32 k, const char* how) const {
  if (carry_changed && !carry.changed_at[k]) {
    throw std::logic_error(
        fmt::format("page generator: the carry may have changed where page {:08X} {} word {}", page, how, k));
  }
}

}  // namespace sablon::translator
