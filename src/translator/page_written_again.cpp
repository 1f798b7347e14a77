#include "translator/page_written_again.hpp"

#include <vector>

#include "translator/instruction_registers.hpp"

namespace sablon::translator {
namespace {

// How many instructions a written value's local may outlive its last read before the next write: the
// local is live there only for the ways out, and each such register is one the loop's other values
// cannot have.
constexpr u32 kLocalSlack = 2;

// Whether the instruction may hold such locals: one whose only way out of the page's own code is an
// access's slow way (see the header).
bool holds_locals(const Word& w, bool resumes, std::span<const HookSite> sites) {
  if (w.row == nullptr || reaches_state_gprs(w.row) || is(w.row, "op_host_call")) return false;
  if (site_at(sites, w.address) != nullptr) return false;
  constexpr u16 kOtherWays =
      isa::kRaises | isa::kEndsBlock | isa::kFloat | isa::kPaired | isa::kQuantised | isa::kBranch;
  if ((w.flags & kOtherWays) != 0) return false;
  return (w.flags & isa::kMemory) == 0 || resumes;
}

}  // namespace

WrittenAgain written_again(std::span<const Word> words, const std::vector<bool>& starts,
                           const std::vector<bool>& resumes, std::span<const HookSite> sites,
                           const std::vector<bool>& wide, const std::vector<u32>& kept) {
  const u32 count = static_cast<u32>(words.size());
  WrittenAgain again{std::vector<u32>(count, 0), std::vector<u32>(count, 0), std::vector<u32>(count, 0)};
  u32 k = 0;
  while (k < count) {
    if (!wide[k] || kept[k] == 0 || !holds_locals(words[k], resumes[k], sites)) {
      ++k;
      continue;
    }
    // A run: from k, up to a block's end or an instruction that may not hold locals.
    u32 end = k + 1;
    if (words[k].falls_through) {
      while (end < count && !starts[end] && holds_locals(words[end], resumes[end], sites)) {
        if (!words[end++].falls_through) break;
      }
    }
    for (u32 r = 0; r < 32; ++r) {
      const u32 bit = 1u << r;
      if ((kept[k] & bit) != 0) continue;
      std::vector<u32> writes;
      for (u32 j = k; j < end; ++j) {
        if ((gpr_use(words[j].row, words[j].bits).writes & bit) != 0) writes.push_back(j);
      }
      const auto reads = [&](u32 j) { return (gpr_use(words[j].row, words[j].bits).reads & bit) != 0; };
      // Whether the value of the i-th write stays in the local up to the next write: where it is read up to
      // that write, or nearly (see kLocalSlack), so that the local lives little longer than the value does.
      const auto held = [&](std::size_t i) {
        if (i + 1 >= writes.size()) return false;
        u32 last_read = writes[i];
        for (u32 j = writes[i] + 1; j <= writes[i + 1]; ++j) {
          if (reads(j)) last_read = j;
        }
        return writes[i + 1] - last_read <= kLocalSlack;
      };
      for (std::size_t i = 0; i < writes.size(); ++i) {
        const u32 w = writes[i];
        const bool before = i > 0 && held(i - 1);
        const bool after = held(i);
        // The write reads the value before it where that is in the local; it writes the local where its own
        // value stays there.
        if ((before && reads(w)) || after) again.locals[w] |= bit;
        if (after && reads(w) && !before) again.load_before[w] |= bit;
        if (before && reads(w) && !after) again.store_after[w] |= bit;
        if (after) {
          for (u32 j = w + 1; j < writes[i + 1]; ++j) again.locals[j] |= bit;
        }
      }
    }
    k = end;
  }
  return again;
}

}  // namespace sablon::translator
