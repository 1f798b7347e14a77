#include "translator/page_generator.hpp"

#include <fmt/format.h>

#include <algorithm>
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
#include "translator/page_emitter.hpp"
#include "translator/page_loops.hpp"
#include "translator/page_pairs.hpp"
#include "translator/page_products.hpp"
#include "translator/page_run_on.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {
namespace {

// Where the table of what each word owes goes in a page's text, before the code that reads it, and where
// the page's tables go, before its functions, which each name them.
constexpr std::string_view kOwedTablePlace = "@owed@\n";
constexpr std::string_view kTablesPlace = "@tables@\n";

// How many words of the page's code its entry functions may hold together (see entry_regions): each is
// compiled again (a program of small functions that call one another across pages took nearly twice as
// long to build with a page's words of them), and a call's cost weighs most beside a small body.
constexpr u32 kEntryWordsPerPage = 160;

// The blocks that control reaches from the block at `entry` inside the page's own code: by its branches
// and skips (`successors`), by the way back after a call out, and by running on from a block's last word
// into the next block's, which the text does where the word may go on. The text of these blocks, in
// address order, is therefore whole: no block runs on into one left out. Empty where the blocks hold more
// than `limit` words.
std::vector<bool> entry_region(const PageEmitter& em, u32 entry, const std::vector<std::vector<u32>>& successors,
                               const std::vector<u32>& ends, u32 limit) {
  std::vector<bool> in(em.count, false);
  std::vector<u32> pending{entry};
  u32 words = 0;
  while (!pending.empty()) {
    const u32 k = pending.back();
    pending.pop_back();
    if (in[k]) continue;
    in[k] = true;
    words += ends[k] - k;
    if (words > limit) return {};
    pending.insert(pending.end(), successors[k].begin(), successors[k].end());
    const u32 last = ends[k] - 1;
    const Word& w = em.words[last];
    if (ends[k] < em.count && w.row != nullptr && (w.falls_through || em.calls_out(last))) pending.push_back(ends[k]);
  }
  return in;
}

// Where a page function's text has its parts: where the text after the word's computation begins, where
// the switch on the word begins and ends, where each word's code begins (and where the last one's ends),
// and where the ways into the loops begin among the shared exits (the text after them ends the function).
struct PageText {
  std::size_t body = 0;
  std::size_t switch_begins = 0;
  std::size_t switch_ends = 0;
  std::vector<std::size_t> word;
  std::size_t exits = 0;
  std::size_t loop_entries = 0;
};

// A word that has an entry function, and the blocks of its code (entry_region).
struct EntryRegion {
  u32 word;
  std::vector<bool> blocks;
};

// The words of `targets` that have entry functions: those the switch has a case for, whose code is small
// (entry_region), the smallest first, as many as the page's share allows; in address order. Not a word whose
// case tests the registers (`guards`, see BlockFloatFacts): the caller of an entry function leaves the state
// behind, which the way to the interpreter needs.
std::vector<EntryRegion> entry_regions(const PageEmitter& em, u32 page, std::span<const u32> targets,
                                       const std::vector<bool>& has_case, std::span<const u32> guards,
                                       const std::vector<std::vector<u32>>& successors, const std::vector<u32>& ends) {
  struct Candidate {
    u32 words;
    EntryRegion region;
  };
  std::vector<Candidate> candidates;
  for (const u32 target : targets) {
    if (!in_page(page, target) || !has_case[em.index_of(target)] || guards[em.index_of(target)] != 0) continue;
    const u32 k = em.index_of(target);
    std::vector<bool> blocks = entry_region(em, k, successors, ends, kEntryWordsPerPage);
    if (blocks.empty()) continue;
    u32 words = 0;
    for (u32 j = 0; j < em.count; ++j) words += blocks[j] ? ends[j] - j : 0;
    candidates.push_back({words, {k, std::move(blocks)}});
  }
  // Smallest first; among equal sizes, the lower word first, so every build of a page chooses the same.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    return a.words != b.words ? a.words < b.words : a.region.word < b.region.word;
  });
  std::vector<EntryRegion> regions;
  u32 budget = kEntryWordsPerPage;
  for (Candidate& c : candidates) {
    if (c.words > budget) break;
    budget -= c.words;
    regions.push_back(std::move(c.region));
  }
  std::sort(regions.begin(), regions.end(), [](const EntryRegion& a, const EntryRegion& b) { return a.word < b.word; });
  return regions;
}

// An entry function's text from the page function's: the count, and the count up to which the caller
// added its retired instructions, come in as its arguments (see runtime::PageEntryFunction), every way out answers the
// caller (page_back), and the exits answer it as they leave (page_exit_back).
std::string entry_text(std::string text) {
  const auto replace_all = [&text](std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  };
  replace_all("return;", "return page_back(s);");
  replace_all("page_exit(s, ", "return page_exit_back(s, ");
  return text;
}

// The entry functions of a page whose function's text is `text`: each is the page's code entered at its
// word with no switch (`case_jumps` holds the switch's jump for it), and only the code that control
// reaches from there is written again: an instruction that goes to the interpreter and on to a word of
// the page (the way back to the switch) goes on in the page function, at which the state then stands.
std::string entry_functions(const PageEmitter& em, const std::string& text, const PageText& at, const std::string& name,
                            std::span<const EntryRegion> regions, std::span<const std::string> case_jumps,
                            const std::vector<u32>& ends) {
  std::string out;
  constexpr std::string_view kCount = "u64 c = s->cycles;\n  u64 b = c;\n";
  for (const EntryRegion& region : regions) {
    const u32 k = region.word;
    std::string body;
    std::string preamble = text.substr(at.body, at.switch_begins - at.body);
    const std::size_t count_at = preamble.find(kCount);
    if (count_at == std::string::npos) throw std::logic_error("page generator: no count in the page's preamble");
    // (A hook site at the word reads the state's count, which the caller leaves stale.)
    preamble.replace(count_at, kCount.size(),
                     em.has_site[k] ? "u64 c = cycles;\n  s->cycles = c;\n  u64 b = counted;\n"
                                    : "u64 c = cycles;\n  u64 b = counted;\n");
    body += preamble;
    body += fmt::format("  {}\nenter:\n  {}(s);\n  return;\n", case_jumps[k], name);
    body.append(text, at.switch_ends, at.word[0] - at.switch_ends);
    for (u32 j = 0; j < em.count; ++j) {
      if (region.blocks[j]) body.append(text, at.word[j], at.word[ends[j]] - at.word[j]);
    }
    body.append(text, at.exits, at.loop_entries - at.exits);
    for (u32 j = 0; j < em.count; ++j) {
      if (em.entered[j] && region.blocks[j]) body += em.loop_entry(j);
    }
    out +=
        fmt::format("SABLON_PAGE_ENTRY u64 {}(CPUState* __restrict s, u64 cycles, u64 counted) {{\n  u32 word = {};\n",
                    entry_function_name(name, em.page + 4 * k), k);
    out += entry_text(std::move(body));
    out += "}\n";
  }
  return out;
}

// The page's function and its entry functions, or, with `plan`, only which of `called` have entry
// functions (into `plan`, nothing written).
GeneratedPage generate(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                       std::span<const u32> entries, std::span<const u8> next, std::span<const u32> called,
                       std::span<const CallTarget> callees, std::vector<u32>* plan);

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

std::vector<u32> call_targets_outside(u32 page, std::span<const u8> bytes) {
  std::vector<u32> targets;
  for (u32 k = 0; k < kWords; ++k) {
    const Word w = analyse(page + 4 * k, load_be32(bytes.data() + 4 * k));
    if (w.static_target && w.unconditional && isa::lk(w.bits) && *w.static_target - page >= kGcnPageSize)
      targets.push_back(*w.static_target);
  }
  return targets;
}

GeneratedPage generate_page(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                            std::span<const u32> entries, std::span<const u8> next, std::span<const u32> called,
                            std::span<const CallTarget> callees) {
  return generate(page, bytes, sites, entries, next, called, callees, nullptr);
}

std::vector<u32> entry_words(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                             std::span<const u32> entries, std::span<const u8> next, std::span<const u32> called) {
  std::vector<u32> plan;
  generate(page, bytes, sites, entries, next, called, {}, &plan);
  return plan;
}

namespace {

GeneratedPage generate(u32 page, std::span<const u8> bytes, std::span<const HookSite> sites,
                       std::span<const u32> entries, std::span<const u8> next, std::span<const u32> called,
                       std::span<const CallTarget> callees, std::vector<u32>* plan) {
  const u64 hash = fnv1a64(bytes.first(kGcnPageSize));
  PageEmitter em;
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
  em.has_site.assign(count, false);
  for (u32 k = 0; k < count; ++k) em.has_site[k] = site_at(sites, page + 4 * k) != nullptr;
  em.starts.assign(count, false);
  em.product_of.assign(count, std::nullopt);
  em.entered.assign(count, false);
  em.owed_at.assign(count, 0);
  for (const Word& w : em.words) {
    if (w.static_target && em.in_words(*w.static_target)) em.branched_to[em.index_of(*w.static_target)] = true;
  }
  const std::string name = page_function_name(page, hash);
  em.callees = callees;
  // The words of the page that other pages call, each once.
  std::vector<u32> own_entries;
  for (const u32 target : called) {
    if (in_page(page, target)) own_entries.push_back(target);
  }
  std::sort(own_entries.begin(), own_entries.end());
  own_entries.erase(std::unique(own_entries.begin(), own_entries.end()), own_entries.end());
  bool hooked = false;
  for (const HookSite& h : sites) hooked |= h.address - page < kGcnPageSize;

  em.out = page_file_header(page, hash);
  em.out += "#include \"runtime/page_support.hpp\"\n";
  // Block starts inside loops keep their labels where only the block before runs on into them.
  em.out += "#pragma GCC diagnostic ignored \"-Wunused-label\"\n";
  // A page that calls one defined before it in the same part file declares that function hidden after its
  // definition, where Clang ignores the attribute and warns.
  em.out += "#ifdef __clang__\n#pragma clang diagnostic ignored \"-Wignored-attributes\"\n#endif\n";
  if (hooked) em.out += "#include \"runtime/native_hooks.hpp\"\n";
  em.out += "\nusing namespace sablon::isa;\nusing namespace sablon::runtime;\n\n";
  em.out += fmt::format("void {}(CPUState* __restrict s);\n", name);
  if (copied != 0) em.out += fmt::format("void {}(CPUState* __restrict s);\n", em.next_function);
  for (const CallTarget& callee : callees) {
    // (Hidden, as every page function of the program is to the others, so that its address is a constant.)
    em.out += fmt::format("SABLON_PROGRAM_LOCAL void {}(CPUState* __restrict s);\n", callee.function);
    em.out += fmt::format("SABLON_PAGE_ENTRY u64 {}(CPUState* __restrict s, u64 cycles, u64 counted);\n",
                          entry_function_name(callee.function, callee.address));
  }
  em.out += kTablesPlace;
  em.out += fmt::format("void {}(CPUState* __restrict s) {{\n", name);
  // The offset rotated right by two is the word index, and above 0x3FF for an offset past 0xFFC or one
  // that is not a word's. The switch below tests its own range, so such an index costs the way in no
  // test of its own: it meets no case and leaves where the rare entries are served.
  em.line(fmt::format("u32 word = std::rotr(s->pc - 0x{:08X}u, 2);", page));
  // (Where the text's parts are: the entry functions share them.)
  PageText at;
  at.body = em.out.size();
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
  em.float_facts = block_float_facts(em.words, page, successors, starts, has_case, sites);
  const std::vector<EntryRegion> regions =
      entry_regions(em, page, own_entries, has_case, em.float_facts.guards, successors, ends);
  if (plan != nullptr) {
    for (const EntryRegion& region : regions) plan->push_back(page + 4 * region.word);
    return {};
  }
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
  if (!em.carry_local) em.loops.carry_word.assign(em.loops.carry_word.size(), false);
  // A loop with a hook site keeps the FPSCR only across runs of arithmetic, as the code outside loops does:
  // the site's code has ways of its own around the instruction, which end the run that it meets. Nor does it
  // hold condition register fields as differences, whose SO is the page's (a hook may change XER).
  for (u32 k = 0; k < count; ++k) {
    if (em.loops.loop_of[k] != kInNoLoop && site_at(sites, page + 4 * k) != nullptr) {
      em.loops.fpscr[em.loops.loop_of[k]] = false;
      em.loops.carry_word[em.loops.loop_of[k]] = false;
      std::erase_if(em.loops.gprs[em.loops.loop_of[k]], [](u32 r) { return r >= runtime::kLocalCrDifference; });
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
  {
    std::vector<bool> resumes(count, false);
    std::vector<bool> wide(count, false);
    std::vector<u32> kept(count, 0);
    for (u32 k = 0; k < count; ++k) {
      resumes[k] = em.resumes_after(k);
      wide[k] = em.holds_carry_word(em.loops.loop_of[k]);
      kept[k] = static_cast<u32>(em.mask(em.loops.loop_of[k]));
    }
    em.again = written_again(em.words, starts, resumes, sites, wide, kept);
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
  // The carry of the loops that hold it as a word (see PageLoops::carry_word), from where control comes in
  // to where it leaves.
  if (std::find(em.loops.carry_word.begin(), em.loops.carry_word.end(), true) != em.loops.carry_word.end()) {
    em.line("[[maybe_unused]] PageCarryWord caw;");
  }
  em.line("SABLON_PAGE_CR_FIELD_LOCALS;");
  // Declared here, without a value, so that no jump into the body passes an initialisation.
  for (u32 k = 0; k < count; ++k) {
    if (em.product_of[k] == k) em.line(fmt::format("[[maybe_unused]] u64 wide{};", k));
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
  std::string tables = fmt::format("static constexpr u16 {}_block_end[{}] = {{{}}};\n", name, count, block_end_table);
  em.line(fmt::format("[[maybe_unused]] constexpr const u16 (&kBlockEnd)[{}] = {}_block_end;", count, name));
  // What each word's ways out owe, where any does (see owing_target): written once the words are.
  em.out += kOwedTablePlace;
  at.switch_begins = em.out.size();
  em.out += "enter:\n";
  em.carry_changed = false;
  em.line("switch (word) {");
  std::vector<std::string> case_jumps(kWords);
  for (u32 k = 0; k < kWords; ++k) {
    if (has_case[k]) {
      case_jumps[k] = em.jump_to(k);
      // (The state is current here: where it does not hold the singles, the block runs on the interpreter.)
      const u32 guard = em.float_facts.guards[k];
      const std::string test =
          guard != 0 ? fmt::format("if (!page_holds_singles(s, 0x{:X}u)) goto bail; ", guard) : std::string();
      em.line(fmt::format("  case {}: {}{}", k, test, case_jumps[k]));
    }
  }
  em.line("  default: break;");
  em.line("}");
  at.switch_ends = em.out.size();
  at.word.assign(count + 1, 0);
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
    at.word[k] = em.out.size();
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
      em.singles = em.float_facts.singles[k];
      em.fp_on = em.float_facts.fp_on[k];
      em.fpscr_kept = em.keeps_fpscr(loop);
      if (k < kWords && ends[k] <= kWords &&
          std::none_of(em.has_site.begin() + k, em.has_site.begin() + ends[k], [](bool b) { return b; })) {
        const PairRoundNames names{[&](u32 r) { return em.gpr_text(r); },
                                   ((em.mask(loop) >> runtime::kLocalCtr) & 1) != 0 ? "gpr[32]" : "s->ctr",
                                   em.carry_local ? std::string(em.carry_name()) : std::string()};
        if (const std::optional<PairRounds> rounds = pair_rounds(em.words, k, ends[k], names)) {
          em.out += rounds->text;
          // The rounds leave the carry as the block's words do, and the block's ways out before its own
          // carrying words store it.
          if (rounds->sets_carry) em.carry_changed = true;
        }
      }
    }
    const HookSite* h = site_at(sites, page + 4 * k);
    if (h != nullptr && em.site(k, *h)) continue;
    em.instruction(k);
  }
  at.word[count] = at.exits = em.out.size();
  em.current = kNoLoop;
  at.loop_entries = em.shared_exits();
  std::string owed_table;
  if (!em.owing_exits.empty()) {
    for (u32 k = 0; k < count; ++k) {
      owed_table += fmt::format("{}0x{:X}u{}", k % 16 == 0 ? "\n      " : " ", em.owed_at[k], k + 1 < count ? "," : "");
    }
    tables += fmt::format("static constexpr u32 {}_owed_before[{}] = {{{}}};\n", name, count, owed_table);
    owed_table = fmt::format("  constexpr const u32 (&kOwedBefore)[{}] = {}_owed_before;\n", count, name);
  }
  em.out += "}\n";
  em.out += entry_functions(em, em.out, at, name, regions, case_jumps, ends);
  for (std::size_t place = em.out.find(kOwedTablePlace); place != std::string::npos;
       place = em.out.find(kOwedTablePlace, place + owed_table.size())) {
    em.out.replace(place, kOwedTablePlace.size(), owed_table);
  }
  em.out.replace(em.out.find(kTablesPlace), kTablesPlace.size(), tables);
  return {page, hash, name, fmt::format("overlay_{:08X}_h{:016X}.cpp", page, hash), std::move(em.out)};
}

}  // namespace

}  // namespace sablon::translator
