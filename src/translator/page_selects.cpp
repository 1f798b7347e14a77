#include "translator/page_selects.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "runtime/isa/fields.hpp"
#include "translator/instruction_registers.hpp"

namespace sablon::translator {
namespace {

// How far past its first word a select may reach.
constexpr u32 kSelectReach = 8;

bool named(const isa::Instruction* row, std::initializer_list<std::string_view> names) {
  return row != nullptr && std::find(names.begin(), names.end(), std::string_view(row->semantics)) != names.end();
}

// The instructions that may stand between a select's words: they change registers only, and their registers
// are those that gpr_use names.
bool registers_only(const Word& w) {
  return (w.flags & (isa::kReachesOut | isa::kBranch)) == 0 &&
         named(w.row, {"op_addi", "op_addis", "op_add",  "op_subf",  "op_neg",   "op_mullw",  "op_and",
                       "op_andc", "op_or",    "op_xor",  "op_slw",   "op_srw",   "op_rlwinm", "op_srawi",
                       "op_ori",  "op_oris",  "op_xori", "op_xoris", "op_extsb", "op_extsh",  "op_cntlzw"});
}

bool low_bit_of(const Word& w) {
  return named(w.row, {"op_rlwinm"}) && isa::sh(w.bits) == 0 && isa::mb(w.bits) == 31 && isa::me(w.bits) == 31 &&
         !isa::rc(w.bits);
}
bool negation_of(const Word& w, u32 t) {
  return named(w.row, {"op_neg"}) && isa::rd(w.bits) == t && isa::ra(w.bits) == t && !isa::oe(w.bits) &&
         !isa::rc(w.bits);
}
// The register that `and t,t,x` (or `and t,x,t`) takes as x, if the word is one.
std::optional<u32> and_with(const Word& w, u32 t) {
  if (!named(w.row, {"op_and"}) || isa::rc(w.bits) || isa::ra(w.bits) != t) return std::nullopt;
  const u32 s = isa::rs(w.bits);
  const u32 b = isa::rb(w.bits);
  if (s == t && b != t) return b;
  if (b == t && s != t) return s;
  return std::nullopt;
}

// `srwi s,s,1` and `xor s,s,t` (or s,t,s), no record forms.
bool shift_of(const Word& w, u32 s) {
  return named(w.row, {"op_rlwinm"}) && isa::ra(w.bits) == s && isa::rs(w.bits) == s && isa::sh(w.bits) == 31 &&
         isa::mb(w.bits) == 1 && isa::me(w.bits) == 31 && !isa::rc(w.bits);
}
bool xor_of(const Word& w, u32 s, u32 t) {
  if (!named(w.row, {"op_xor"}) || isa::rc(w.bits) || isa::ra(w.bits) != s) return false;
  const u32 a = isa::rs(w.bits);
  const u32 b = isa::rb(w.bits);
  return (a == s && b == t) || (a == t && b == s);
}

// One CRC step from word k, whose select is given: the shift among its next three words, the xor after.
bool crc_step_at(std::span<const Word> words, const LowBitSelect& select, u32 k, u32 t, u32 s) {
  if (isa::ra(words[k].bits) != t || isa::rs(words[k].bits) != s || select.last > k + 3) return false;
  u32 shifts = 0;
  for (u32 j = k + 1; j <= k + 3; ++j) {
    if (j != select.negation && j != select.last) shifts += shift_of(words[j], s) ? 1 : 0;
  }
  return shifts == 1 && xor_of(words[k + 4], s, t);
}

// Whether the words from k, whose selects at k and k + 5 are given, are two CRC steps.
bool crc_steps_at(std::span<const Word> words, const std::vector<bool>& starts, const LowBitSelect& first,
                  const LowBitSelect& second, u32 k) {
  if (k + kCrcStepsWords > words.size() || first.chosen != second.chosen) return false;
  for (u32 j = k + 1; j < k + kCrcStepsWords; ++j) {
    if (starts[j] || !words[j - 1].falls_through) return false;
  }
  const u32 t = isa::ra(words[k].bits);
  const u32 s = isa::rs(words[k].bits);
  if (t == s || first.chosen == s) return false;
  return crc_step_at(words, first, k, t, s) && crc_step_at(words, second, k + 5, t, s);
}

}  // namespace

std::optional<LowBitSelect> low_bit_select_at(std::span<const Word> words, const std::vector<bool>& starts, u32 k) {
  if (!low_bit_of(words[k])) return std::nullopt;
  const u32 t = isa::ra(words[k].bits);
  const u32 t_bit = 1u << t;
  std::optional<u32> negation;
  const u32 end = std::min<u32>(static_cast<u32>(words.size()), k + 1 + kSelectReach);
  u32 written = 0;  // by the words between the first and the and, but the negation
  for (u32 j = k + 1; j < end; ++j) {
    const Word& w = words[j];
    if (starts[j] || !words[j - 1].falls_through) return std::nullopt;
    if (!negation) {
      if (negation_of(w, t)) {
        negation = j;
        continue;
      }
    } else if (const std::optional<u32> x = and_with(w, t)) {
      if (((written >> *x) & 1) != 0) return std::nullopt;
      return LowBitSelect{*negation, j, *x};
    }
    if (!registers_only(w)) return std::nullopt;
    const GprUse use = gpr_use(w.row, w.bits);
    if (((use.reads | use.writes) & t_bit) != 0) return std::nullopt;
    written |= use.writes;
  }
  return std::nullopt;
}

SelectRoles low_bit_selects(std::span<const Word> words, const std::vector<bool>& starts) {
  SelectRoles roles{std::vector<SelectRole>(words.size(), SelectRole::kNone),
                    std::vector<LowBitSelect>(words.size(), LowBitSelect{})};
  for (u32 k = 0; k < words.size(); ++k) {
    if (roles.role[k] != SelectRole::kNone) continue;
    const std::optional<LowBitSelect> select = low_bit_select_at(words, starts, k);
    if (!select) continue;
    roles.role[k] = SelectRole::kFirst;
    roles.select[k] = *select;
    roles.role[select->negation] = SelectRole::kRest;
    roles.role[select->last] = SelectRole::kRest;
  }
  // Two CRC steps from a select's first word, taken from the first word on: the first pair of a longer run
  // of steps keeps its first step.
  for (u32 k = 0; k + kCrcStepsWords <= words.size(); ++k) {
    if (roles.role[k] != SelectRole::kFirst || roles.role[k + 5] != SelectRole::kFirst) continue;
    if (!crc_steps_at(words, starts, roles.select[k], roles.select[k + 5], k)) continue;
    roles.role[k] = SelectRole::kSteps;
    for (u32 j = k + 1; j < k + kCrcStepsWords; ++j) roles.role[j] = SelectRole::kRest;
    k += kCrcStepsWords - 1;
  }
  return roles;
}

void drop_crc_steps(SelectRoles& roles, u32 k) {
  if (roles.role[k] != SelectRole::kSteps) return;
  for (u32 j = k; j < k + kCrcStepsWords; ++j) roles.role[j] = SelectRole::kNone;
  for (const u32 first : {k, k + 5}) {
    roles.role[first] = SelectRole::kFirst;
    roles.role[roles.select[first].negation] = SelectRole::kRest;
    roles.role[roles.select[first].last] = SelectRole::kRest;
  }
}

void drop_select(SelectRoles& roles, u32 k) {
  if (roles.role[k] != SelectRole::kFirst) return;
  roles.role[k] = SelectRole::kNone;
  roles.role[roles.select[k].negation] = SelectRole::kNone;
  roles.role[roles.select[k].last] = SelectRole::kNone;
}

}  // namespace sablon::translator
