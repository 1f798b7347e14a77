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
  return roles;
}

void drop_select(SelectRoles& roles, u32 k) {
  if (roles.role[k] != SelectRole::kFirst) return;
  roles.role[k] = SelectRole::kNone;
  roles.role[roles.select[k].negation] = SelectRole::kNone;
  roles.role[roles.select[k].last] = SelectRole::kNone;
}

}  // namespace sablon::translator
