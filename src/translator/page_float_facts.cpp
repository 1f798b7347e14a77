#include "translator/page_float_facts.hpp"

#include <string_view>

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

// The bytes that a D-form store writes from its displacement, or 0 for the stores whose reach the fact does
// not place (every other store, and dcbz).
u32 displaced_store_size(std::string_view name) {
  struct Row {
    std::string_view name;
    u32 size;
  };
  static constexpr Row kStores[] = {{"op_stb", 1},  {"op_stbu", 1}, {"op_sth", 2},   {"op_sthu", 2}, {"op_stw", 4},
                                    {"op_stwu", 4}, {"op_stfs", 4}, {"op_stfsu", 4}, {"op_stfd", 8}, {"op_stfdu", 8}};
  for (const Row& row : kStores) {
    if (row.name == name) return row.size;
  }
  return 0;
}

bool stores(const Word& w) {
  return w.row != nullptr && (w.flags & isa::kMemory) != 0 && !std::string_view(w.row->semantics).starts_with("op_l");
}

}  // namespace

bool loads_double_word_whole(std::span<const Word> words, const std::vector<bool>& starts, u32 k) {
  const Word& load = words[k];
  const std::string_view name = load.row->semantics;
  if (name != "op_lfd" && name != "op_lfdu") return false;
  const u32 base = isa::ra(load.bits);
  const s32 at = static_cast<s32>(isa::simm(load.bits));
  // Back through the block, with whether the base register is written between there and the load.
  bool base_written = false;
  for (u32 j = k; j-- > 0 && !starts[j + 1];) {
    const Word& w = words[j];
    if (w.row == nullptr) return false;
    // (An update form's store is made at the base register's old value.)
    const u32 written = gpr_use(w.row, w.bits).writes | (reaches_state_gprs(w.row) ? ~0u : 0);
    if (((written >> base) & 1) != 0) base_written = true;
    if (stores(w)) {
      const u32 size = displaced_store_size(w.row->semantics);
      if (size == 0) return false;
      if (isa::ra(w.bits) == base) {
        const s32 from = static_cast<s32>(isa::simm(w.bits));
        if (base_written || (from < at + 8 && at < from + static_cast<s32>(size))) {
          // A double-word store of the same double word is forwarded whole.
          if (base_written || size != 8 || from != at) return false;
        }
      }
    }
  }
  return true;
}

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
  bool on = false;
  for (u32 t = 0; t < count; ++t) {
    if (starts[t]) on = facts.fp_on[t];
    if (words[t].row == nullptr || (words[t].flags & isa::kFloat) == 0) continue;
    facts.fp_tests += on ? 0 : 1;
    facts.fp_words += 1;
    on = true;
  }
  return facts;
}

}  // namespace sablon::translator
