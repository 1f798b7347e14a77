#include "translator/page_float_facts.hpp"

#include "runtime/isa/fields.hpp"
#include "translator/instruction_registers.hpp"

namespace sablon::translator {
namespace {

struct Facts {
  u32 singles = 0;
  bool fp_on = false;
  bool operator==(const Facts&) const = default;
};
constexpr Facts kUnknown{};

// What the block at word k leaves where control goes on from its end inside the function, from what it
// finds where it begins: unknown where anything but the page's own code of its instructions runs in it.
Facts after_block(std::span<const Word> words, u32 page, const std::vector<bool>& starts,
                  std::span<const HookSite> sites, u32 k, Facts facts) {
  for (u32 i = k; i < words.size() && (i == k || !starts[i]); ++i) {
    const Word& w = words[i];
    if (w.row == nullptr || site_at(sites, page + 4 * i) != nullptr || is(w.row, "op_host_call")) return kUnknown;
    if ((w.flags & isa::kBranch) != 0 && isa::lk(w.bits)) return kUnknown;
    facts.singles = singles_after(w.row, w.bits, facts.singles);
    if ((w.flags & isa::kFloat) != 0) facts.fp_on = true;
    if (!w.falls_through) break;
  }
  return facts;
}

}  // namespace

BlockFloatFacts block_float_facts(std::span<const Word> words, u32 page, std::span<const std::vector<u32>> successors,
                                  const std::vector<bool>& starts, const std::vector<bool>& has_case,
                                  std::span<const HookSite> sites) {
  const u32 count = static_cast<u32>(words.size());
  std::vector<std::vector<u32>> predecessors(count);
  for (u32 k = 0; k < count; ++k) {
    for (const u32 t : successors[k]) predecessors[t].push_back(k);
  }
  // A block whose word before is a call comes in from the call's way back (page_call), after the callee ran.
  std::vector<bool> known(count, false);
  for (u32 t = 0; t < count; ++t) {
    const bool after_call =
        t > 0 && words[t - 1].row != nullptr && (words[t - 1].flags & isa::kBranch) != 0 && isa::lk(words[t - 1].bits);
    known[t] = starts[t] && !has_case[t] && !after_call && !predecessors[t].empty();
  }
  // From all known where it may be, down to what every way in leaves. Every cycle of the graph passes through
  // a block with a case, known to hold nothing, so the facts rest on what the page's entries find.
  std::vector<Facts> in(count, kUnknown);
  for (u32 t = 0; t < count; ++t) {
    if (known[t]) in[t] = Facts{~0u, true};
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (u32 t = 0; t < count; ++t) {
      if (!known[t]) continue;
      Facts meet{~0u, true};
      for (const u32 p : predecessors[t]) {
        const Facts out = after_block(words, page, starts, sites, p, in[p]);
        meet.singles &= out.singles;
        meet.fp_on = meet.fp_on && out.fp_on;
      }
      if (meet != in[t]) {
        in[t] = meet;
        changed = true;
      }
    }
  }
  BlockFloatFacts facts{std::vector<u32>(count, 0), std::vector<bool>(count, false)};
  for (u32 t = 0; t < count; ++t) {
    facts.singles[t] = in[t].singles;
    facts.fp_on[t] = in[t].fp_on;
  }
  return facts;
}

}  // namespace sablon::translator
