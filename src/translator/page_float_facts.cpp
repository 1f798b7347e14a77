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

// What the block at word k leaves where control goes on from its end inside the function to the block at word
// t, from what it finds where it begins: unknown where anything but the page's own code of its instructions
// runs in it. Where it ends in a call (not a conditional one) that comes back to t, what it leaves before the
// call: the way back tests what t is to find (see the guards of BlockFloatFacts).
Facts after_block(std::span<const Word> words, u32 page, const std::vector<bool>& starts,
                  std::span<const HookSite> sites, u32 k, u32 t, Facts facts) {
  for (u32 i = k; i < words.size() && (i == k || !starts[i]); ++i) {
    const Word& w = words[i];
    if (w.row == nullptr || site_at(sites, page + 4 * i) != nullptr || is(w.row, "op_host_call")) return kUnknown;
    if ((w.flags & isa::kBranch) != 0 && isa::lk(w.bits)) {
      return i + 1 == t && w.unconditional ? Facts{facts.singles, false} : kUnknown;
    }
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

// The registers whose first halves the operand tests of the single-precision arithmetic `w` look at.
u32 tested_operands(const Word& w) {
  if (w.row == nullptr || !operands_hold_singles(w.row, w.bits, ~0u)) return 0;
  u32 tested = 0;
  for (u32 r = 0; r < 32; ++r) {
    const u32 others = ~(1u << r);
    if (!operands_hold_singles(w.row, w.bits, others) ||
        (addend_holds_single(w.row, w.bits, ~0u) && !addend_holds_single(w.row, w.bits, others))) {
      tested |= 1u << r;
    }
  }
  return tested;
}

// Whether a way leads from block `from` back to it without passing through block `avoided` (none, where it is
// no block's).
bool cycles_without(const std::vector<std::vector<u32>>& successors, u32 from, u32 avoided) {
  std::vector<bool> seen(successors.size(), false);
  std::vector<u32> pending = successors[from];
  while (!pending.empty()) {
    const u32 c = pending.back();
    pending.pop_back();
    if (c == from) return true;
    if (c == avoided || seen[c]) continue;
    seen[c] = true;
    pending.insert(pending.end(), successors[c].begin(), successors[c].end());
  }
  return false;
}

// By block start, the registers that a test there of singles would spare a test in a loop: those that the
// operand tests of single-precision arithmetic in a block on a cycle look at, on some way from the block on
// which nothing writes them first. A test where a block is entered costs each entry about what one operand
// test does, so it pays only where it spares those of a loop's every round. The way back from a call
// (`after_calls`) is tested on every round of a loop that holds the call, and so spares only the tests of the
// loops inside: those that it does not run in, but enters on every round of its own.
std::vector<u32> needed_in_loops(std::span<const Word> words, const std::vector<bool>& starts,
                                 const std::vector<std::vector<u32>>& predecessors,
                                 const std::vector<bool>& after_calls) {
  const u32 count = static_cast<u32>(words.size());
  std::vector<u32> blocks;
  std::vector<u32> block_of(count, 0);
  for (u32 k = 0; k < count; ++k) {
    if (!starts[k]) continue;
    block_of[k] = static_cast<u32>(blocks.size());
    blocks.push_back(k);
  }
  const u32 n = static_cast<u32>(blocks.size());
  std::vector<std::vector<u32>> successors(n);
  for (u32 t = 0; t < count; ++t) {
    if (!starts[t]) continue;
    for (const u32 p : predecessors[t]) successors[block_of[p]].push_back(block_of[t]);
  }
  // Each block's own: what its arithmetic tests before the block writes it (on a cycle only), and what it writes.
  std::vector<u32> used(n, 0);
  std::vector<u32> written(n, 0);
  for (u32 a = 0; a < n; ++a) {
    const bool on_cycle = cycles_without(successors, a, n);
    for (u32 i = blocks[a]; i < count && (i == blocks[a] || !starts[i]); ++i) {
      const Word& w = words[i];
      if (w.row == nullptr) break;
      if (on_cycle) used[a] |= tested_operands(w) & ~written[a];
      written[a] |= ~singles_after(w.row, w.bits, ~0u) | singles_after(w.row, w.bits, 0);
      if (!w.falls_through) break;
    }
  }
  // Back from the uses, as far as a write.
  const auto needed_from = [&](const std::vector<u32>& uses) {
    std::vector<u32> needed = uses;
    for (bool changed = true; changed;) {
      changed = false;
      for (u32 a = n; a-- > 0;) {
        u32 after = 0;
        for (const u32 b : successors[a]) after |= needed[b];
        const u32 need = uses[a] | (after & ~written[a]);
        if (need != needed[a]) {
          needed[a] = need;
          changed = true;
        }
      }
    }
    return needed;
  };
  const std::vector<u32> everywhere = needed_from(used);
  std::vector<u32> needed(count, 0);
  for (u32 a = 0; a < n; ++a) {
    needed[blocks[a]] = everywhere[a];
    if (!after_calls[blocks[a]] || everywhere[a] == 0) continue;
    // The uses round a loop that a does not run in but, on every round of the loops that a runs in, enters:
    // on a cycle that does not pass through a, while every cycle through a passes through their block.
    std::vector<u32> outside(n, 0);
    for (u32 b = 0; b < n; ++b) {
      if (used[b] != 0 && b != a && cycles_without(successors, b, a) && !cycles_without(successors, a, b)) {
        outside[b] = used[b];
      }
    }
    needed[blocks[a]] = needed_from(outside)[a];
  }
  return needed;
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
  std::vector<bool> guarded(count, false);
  std::vector<bool> after_calls(count, false);
  for (u32 t = 0; t < count; ++t) {
    const bool after_call =
        t > 0 && words[t - 1].row != nullptr && (words[t - 1].flags & isa::kBranch) != 0 && isa::lk(words[t - 1].bits);
    // (The call's own block comes back here, by the way back, which the block's successors do not list.)
    if (after_call && starts[t]) {
      u32 call_block = t - 1;
      while (call_block > 0 && !starts[call_block]) --call_block;
      predecessors[t].push_back(call_block);
    }
    // (Not where a hook runs as the block is entered, which may write the registers after the test.)
    const bool entered = has_case[t] || after_call;
    known[t] = starts[t] && !predecessors[t].empty() && (!entered || site_at(sites, page + 4 * t) == nullptr);
    guarded[t] = known[t] && entered;
    after_calls[t] = after_call;
  }
  const std::vector<u32> needed = needed_in_loops(words, starts, predecessors, after_calls);
  // From all known where it may be, down to what every way in leaves. A block with a case, or after a call,
  // holds no more than its test looks at (what a loop's arithmetic needs) and nothing of MSR[FP], which it does
  // not test. The way back from a call tests only the registers that callees keep by the calling convention
  // (f14 to f31): the others may come back with anything, and a test that failed would send every way back
  // to the interpreter.
  constexpr u32 kKeptByCallees = 0xFFFFC000u;
  const Facts top{~0u, true};
  const auto entry_limit = [&](u32 t) {
    return !guarded[t] ? top : Facts{needed[t] & (after_calls[t] ? kKeptByCallees : ~0u), false};
  };
  std::vector<Facts> in(count, kUnknown);
  for (u32 t = 0; t < count; ++t) {
    if (known[t]) in[t] = entry_limit(t);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (u32 t = 0; t < count; ++t) {
      if (!known[t]) continue;
      Facts meet = entry_limit(t);
      for (const u32 p : predecessors[t]) {
        const Facts out = after_block(words, page, starts, sites, p, t, in[p]);
        meet.singles &= out.singles;
        meet.fp_on = meet.fp_on && out.fp_on;
      }
      if (meet != in[t]) {
        in[t] = meet;
        changed = true;
      }
    }
  }
  BlockFloatFacts facts{std::vector<u32>(count, 0), std::vector<bool>(count, false), std::vector<u32>(count, 0)};
  for (u32 t = 0; t < count; ++t) {
    facts.singles[t] = in[t].singles;
    facts.fp_on[t] = in[t].fp_on;
    if (guarded[t]) facts.guards[t] = in[t].singles;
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
