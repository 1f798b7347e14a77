#include "translator/page_loops.hpp"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string_view>

#include "runtime/isa/fields.hpp"
#include "runtime/page_support.hpp"
#include "runtime/spr.hpp"
#include "translator/instruction_registers.hpp"

namespace sablon::translator {
namespace {

struct Graph {
  std::span<const std::vector<u32>> successors;
  std::vector<std::vector<u32>> predecessors;
};

// The strongly connected parts of the graph cut down to the `active` blocks (Tarjan's algorithm; a page
// has at most 1024 blocks, so the recursion stays shallow enough).
class Parts {
 public:
  Parts(const Graph& g, const std::vector<bool>& active)
      : g_(g), active_(active), index_(active.size(), -1), low_(active.size(), 0), on_stack_(active.size(), false) {
    for (u32 v = 0; v < active.size(); ++v) {
      if (active_[v] && index_[v] < 0) visit(v);
    }
  }
  std::vector<std::vector<u32>> parts;

 private:
  void visit(u32 v) {
    index_[v] = low_[v] = next_++;
    stack_.push_back(v);
    on_stack_[v] = true;
    for (const u32 w : g_.successors[v]) {
      if (!active_[w]) continue;
      if (index_[w] < 0) {
        visit(w);
        low_[v] = std::min(low_[v], low_[w]);
      } else if (on_stack_[w]) {
        low_[v] = std::min(low_[v], index_[w]);
      }
    }
    if (low_[v] != index_[v]) return;
    std::vector<u32>& part = parts.emplace_back();
    u32 w;
    do {
      w = stack_.back();
      stack_.pop_back();
      on_stack_[w] = false;
      part.push_back(w);
    } while (w != v);
  }

  const Graph& g_;
  const std::vector<bool>& active_;
  std::vector<int> index_;
  std::vector<int> low_;
  std::vector<bool> on_stack_;
  std::vector<u32> stack_;
  int next_ = 0;
};

bool is_loop(const Graph& g, const std::vector<u32>& part) {
  if (part.size() > 1) return true;
  const auto& next = g.successors[part[0]];
  return std::find(next.begin(), next.end(), part[0]) != next.end();
}

// The headers of a loop: the blocks that control enters it at from outside, or where only the switch
// enters it (the loop starts the page, or is entered from another page), the lowest block, as the page
// and the loop are entered at their first word. `in_part` is all false, and left so.
std::vector<u32> headers_of(const Graph& g, const std::vector<u32>& part, std::vector<bool>& in_part) {
  for (const u32 v : part) in_part[v] = true;
  std::vector<u32> headers;
  for (const u32 v : part) {
    const auto& from = g.predecessors[v];
    if (std::any_of(from.begin(), from.end(), [&](u32 p) { return !in_part[p]; })) headers.push_back(v);
  }
  if (headers.empty()) headers.push_back(*std::min_element(part.begin(), part.end()));
  for (const u32 v : part) in_part[v] = false;
  return headers;
}
// The blocks of a loop but its headers, which hold the loops nested in it.
std::vector<bool> inside_headers(const Graph& g, const std::vector<u32>& part, std::vector<bool>& in_part) {
  std::vector<bool> inner(in_part.size(), false);
  for (const u32 v : part) inner[v] = true;
  for (const u32 v : headers_of(g, part, in_part)) inner[v] = false;
  return inner;
}

bool named(const isa::Instruction* row, std::initializer_list<std::string_view> names) {
  return row != nullptr && std::find(names.begin(), names.end(), std::string_view(row->semantics)) != names.end();
}

// Whether the instruction may change XER[SO]: the o-forms, and the moves to XER (mtspr and mcrxr).
bool may_change_summary_overflow(const Word& w) {
  if (named(w.row, {"op_mcrxr"})) return true;
  if (named(w.row, {"op_mtspr"})) return isa::spr_number(w.bits) == kSprXer;
  return (w.bits >> 26) == 31 && isa::oe(w.bits) &&
         named(w.row, {"op_add", "op_addc", "op_adde", "op_addme", "op_addze", "op_subf", "op_subfc", "op_subfe",
                       "op_subfme", "op_subfze", "op_neg", "op_mullw", "op_divw", "op_divwu"});
}

// Whether an instruction other than a compare, a record form or a branch reads or sets condition register
// fields through its environment: the logic on its bits, the field and word moves, stwcx. and host calls.
bool reaches_cr_fields_otherwise(const Word& w) {
  return named(w.row, {"op_crand", "op_crandc", "op_creqv", "op_crnand", "op_crnor", "op_cror", "op_crorc", "op_crxor",
                       "op_mcrf", "op_mcrxr", "op_mfcr", "op_mtcrf", "op_stwcx_rc", "op_host_call"});
}

// The condition register field that a conditional branch tests, as a bit by field (0 for one that tests none).
u32 field_tested(const Word& w) {
  if (w.row == nullptr || (w.flags & isa::kBranch) == 0 || (isa::bo(w.bits) & isa::kBoIgnoreCondition) != 0) return 0;
  if (!named(w.row, {"op_bc", "op_bclr", "op_bcctr"})) return 0;
  return 1u << (isa::bi(w.bits) / 4);
}

Graph graph_of(std::span<const std::vector<u32>> successors) {
  Graph g{successors, std::vector<std::vector<u32>>(successors.size())};
  for (u32 v = 0; v < successors.size(); ++v) {
    for (const u32 w : successors[v]) g.predecessors[w].push_back(v);
  }
  return g;
}

// Keeps the headers of the loops among the `active` blocks, and at the outermost level the blocks that
// lie in no loop. A loop's header is the block that control enters it at from outside; where the page's
// own code enters it at several blocks (a loop the compiler cannot optimise whatever the switch does),
// each is kept, and where only the switch enters it (the loop starts the page, or is entered from
// another page), the lowest block, as the page and the loop are entered at their first word. With
// the headers taken out, the loops nested inside are found the same way.
void keep_headers(const Graph& g, const std::vector<bool>& active, bool outermost, std::vector<bool>& keep) {
  const Parts found(g, active);
  std::vector<bool> in_part(active.size(), false);
  for (const std::vector<u32>& part : found.parts) {
    if (!is_loop(g, part)) {
      if (outermost) keep[part[0]] = true;
      continue;
    }
    for (const u32 v : headers_of(g, part, in_part)) keep[v] = true;
    keep_headers(g, inside_headers(g, part, in_part), false, keep);
  }
}

}  // namespace

std::vector<bool> entry_cases(std::span<const std::vector<u32>> successors, const std::vector<bool>& is_start,
                              const std::vector<bool>& must_keep) {
  const Graph g = graph_of(successors);
  std::vector<bool> keep(successors.size(), false);
  keep_headers(g, is_start, true, keep);
  for (u32 v = 0; v < keep.size(); ++v) keep[v] = is_start[v] && (keep[v] || must_keep[v]);
  return keep;
}

std::vector<u32> register_loops(std::span<const std::vector<u32>> successors, const std::vector<bool>& is_start,
                                const std::vector<bool>& leaves) {
  const Graph g = graph_of(successors);
  std::vector<u32> loop_of(successors.size(), kInNoLoop);
  u32 count = 0;
  std::vector<bool> in_part(successors.size(), false);
  const auto find = [&](const auto& self, const std::vector<bool>& active) -> void {
    const Parts found(g, active);
    for (const std::vector<u32>& part : found.parts) {
      if (!is_loop(g, part)) continue;
      if (std::none_of(part.begin(), part.end(), [&](u32 v) { return leaves[v]; })) {
        for (const u32 v : part) loop_of[v] = count;
        ++count;
        continue;
      }
      self(self, inside_headers(g, part, in_part));
    }
  };
  find(find, is_start);
  return loop_of;
}

PageLoops page_loops(const std::vector<Word>& words, const std::vector<u32>& block_loops,
                     const std::vector<bool>& starts, const std::vector<u32>& ends, u32 page) {
  const u32 count = static_cast<u32>(words.size());
  std::vector<u32> depth(count, 0);
  for (u32 k = 0; k < count; ++k) {
    const Word& w = words[k];
    if (!w.static_target || isa::lk(w.bits) || *w.static_target > w.address || *w.static_target < page) continue;
    for (u32 j = (*w.static_target - page) / 4; j <= k; ++j) ++depth[j];
  }
  PageLoops loops{std::vector<u32>(count, kInNoLoop), {}, {}, depth};
  std::vector<std::array<u64, 32>> weights;
  std::vector<u32> written;
  std::vector<bool> ctr;
  std::vector<u32> fields;
  // By loop: the fields that something but a branch after a compare or record form of its own block reads
  // (or that something else sets), and whether anything may change SO (see page_holds_cr_difference).
  std::vector<u32> fields_read_otherwise;
  std::vector<bool> changes_summary_overflow;
  std::vector<bool> no_fields, carries;
  std::vector<bool> arithmetic, state_fpscr;
  for (u32 b = 0; b < count; ++b) {
    const u32 loop = block_loops[b];
    if (!starts[b] || loop == kInNoLoop) continue;
    if (weights.size() <= loop) {
      weights.resize(loop + 1);
      written.resize(loop + 1, 0);
      ctr.resize(loop + 1, false);
      fields.resize(loop + 1, 0);
      fields_read_otherwise.resize(loop + 1, 0);
      changes_summary_overflow.resize(loop + 1, false);
      no_fields.resize(loop + 1, false);
      carries.resize(loop + 1, false);
      arithmetic.resize(loop + 1, false);
      state_fpscr.resize(loop + 1, false);
    }
    u32 block_writes = 0;
    u32 exposed = 0;
    u32 fields_set = 0;  // by the block's compares and record forms so far
    for (u32 k = b; k < ends[b]; ++k) {
      if (may_change_summary_overflow(words[k])) changes_summary_overflow[loop] = true;
      if (reaches_cr_fields_otherwise(words[k])) {
        fields_read_otherwise[loop] = 0xFF;
        fields_set = 0;
      }
      fields_read_otherwise[loop] |= field_tested(words[k]) & ~fields_set;
      fields_set |= cr_fields_set(words[k].row, words[k].bits);
      loops.loop_of[k] = loop;
      const GprUse use = gpr_use(words[k].row, words[k].bits);
      fields[loop] |= cr_fields_set(words[k].row, words[k].bits);
      const bool floating_work = words[k].row != nullptr && (words[k].flags & (isa::kFloat | isa::kPaired)) != 0;
      if (extends_carry(words[k].row)) carries[loop] = true;
      if (floating_work || carries[loop]) no_fields[loop] = true;
      if (words[k].row != nullptr && (words[k].flags & isa::kArithmetic) != 0) arithmetic[loop] = true;
      if (reaches_state_fpscr(words[k].row, words[k].bits)) state_fpscr[loop] = true;
      exposed |= use.reads & ~block_writes;
      block_writes |= use.writes;
    }
    written[loop] |= block_writes;
    // A count-down branch carries CTR round its loop.
    for (u32 k = b; k < ends[b]; ++k) {
      const Word& w = words[k];
      if ((w.flags & isa::kBranch) != 0 && is(w.row, "op_bc") && (isa::bo(w.bits) & isa::kBoKeepCtr) == 0) {
        ctr[loop] = true;
      }
    }
    // (Summed without wrapping round: a sum that reached the largest count stays there.)
    const u64 v = u64{1} << std::min<u32>(3 * depth[b], 48);
    for (u32 r = 0; r < 32; ++r) {
      if ((exposed >> r) & 1) weights[loop][r] = std::min(weights[loop][r], ~u64{0} - v) + v;
    }
  }
  for (u32 loop = 0; loop < weights.size(); ++loop) {
    std::vector<u32> order;
    for (u32 r = 0; r < 32; ++r) {
      if (weights[loop][r] != 0 && ((written[loop] >> r) & 1) != 0) order.push_back(r);
    }
    const std::array<u64, 32>& weight = weights[loop];
    std::sort(order.begin(), order.end(),
              [&](u32 x, u32 y) { return weight[x] != weight[y] ? weight[x] > weight[y] : x < y; });
    if (ctr[loop]) order.insert(order.begin(), runtime::kLocalCtr);
    const u32 room = carries[loop] ? kCarryLoopGprs : kLoopGprs;
    if (order.size() > room) order.resize(room);
    for (u32 f = 0; f < 8 && !no_fields[loop]; ++f) {
      if (((fields[loop] >> f) & 1) == 0) continue;
      order.push_back(runtime::kLocalCrField + f);
      if (!changes_summary_overflow[loop] && ((fields_read_otherwise[loop] >> f) & 1) == 0) {
        order.push_back(runtime::kLocalCrDifference + f);
      }
    }
    std::sort(order.begin(), order.end());
    loops.gprs.push_back(std::move(order));
    loops.fpscr.push_back(arithmetic[loop] && !state_fpscr[loop]);
    loops.carry_word.push_back(carries[loop]);
  }
  return loops;
}

}  // namespace sablon::translator
