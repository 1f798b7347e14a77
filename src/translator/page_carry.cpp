/*
 * Works out where the carry local may differ from the state's bit by carrying a changed mark
 * through each block and along its edges inside the page. Calls that could store the carry first
 * are marked before the passes, which repeat until no block start gains a mark. A last step
 * withdraws the store from calls whose callee is marked anyway.
 */
#include "translator/page_carry.hpp"

#include "runtime/isa/fields.hpp"

namespace sablon::translator {

bool carry_changed_after(const Word& w, bool changed) {
  if (is(w.row, "op_host_call")) return false;
  return changed || (w.row->flags & isa::kCarry) != 0;
}

PageCarry carry_states(std::span<const Word> words, u32 page, const std::vector<bool>& starts,
                       const std::vector<u32>& ends, const std::vector<bool>& site,
                       const std::vector<bool>& calls_out) {
  const u32 count = static_cast<u32>(words.size());
  PageCarry carry{std::vector<bool>(count, false), std::vector<bool>(count, false)};
  const auto index_of = [&](u32 address) { return (address - page) / 4; };
  for (u32 k = 0; k < count; ++k) {
    const Word& w = words[k];
    carry.call_stores[k] = w.row != nullptr && (w.flags & isa::kBranch) != 0 && w.static_target &&
                           has_label(words, page, *w.static_target) && w.unconditional && isa::lk(w.bits) &&
                           *w.static_target != w.address + 4;
  }
  for (bool again = true; again;) {
    again = false;
    const auto reach = [&](u32 t, bool changed) {
      // Marks are only ever added, so the passes must end; a backward branch is picked up by the
      // next pass.
      if (changed && !carry.changed_at[t]) again = carry.changed_at[t] = true;
    };
    for (u32 k = 0; k < count; ++k) {
      if (!starts[k] || words[k].row == nullptr) continue;
      bool changed = carry.changed_at[k];
      for (u32 i = k; i < ends[k] && words[i].row != nullptr; ++i) {
        const Word& w = words[i];
        // The order matters: a site clears the mark before its own instruction acts, a storing
        // call before its edge is followed, and a call out only after.
        if (site[i]) changed = false;
        changed = carry_changed_after(w, changed);
        if (carry.call_stores[i]) changed = false;
        if (w.static_target && has_label(words, page, *w.static_target)) reach(index_of(*w.static_target), changed);
        if (calls_out[i]) changed = false;
        if (!w.falls_through) break;
        if (i + 1 == ends[k] && ends[k] < count && words[ends[k]].row != nullptr) reach(ends[k], changed);
      }
    }
  }
  // A call whose callee is reached changed some other way stores nothing. That changes no block's state:
  // a call does not run on into the next word, and its one edge goes to a block counted changed already.
  for (u32 k = 0; k < count; ++k) {
    if (carry.call_stores[k] && carry.changed_at[index_of(*words[k].static_target)]) carry.call_stores[k] = false;
  }
  return carry;
}

}  // namespace sablon::translator
