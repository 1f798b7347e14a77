// Low-bit selects: `clrlwi t,s,31`, `neg t,t` and `and t,t,x` make x where s is odd and 0 where it is even,
// the step of a bitwise CRC. As three instructions the host runs them one after another, each waiting on
// the last (and, negate, and); as a select they are a bit test and a conditional move, one step shorter on
// the chain that such a loop runs round. Two whole CRC steps one after the other (each a select with
// `srwi s,s,1` and `xor s,s,t`) are made together, both bits tested at once (see isa::op_crc_steps).
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

// A select found at its first word: the words of the negation and the and, and the register x.
struct LowBitSelect {
  u32 negation;
  u32 last;
  u32 chosen;
};

// The select that begins at word k, if one does: the three words lie in one block in that order, with only
// instructions between them that change registers alone (no access, branch, exception or call, so that no
// way leaves the block there and the interim values of t are never seen) and that neither read nor write t
// nor write x. The page then makes t whole at word k and the other two words do nothing more.
std::optional<LowBitSelect> low_bit_select_at(std::span<const Word> words, const std::vector<bool>& starts, u32 k);

// Two CRC steps, which the page makes whole at their first word (SelectRole::kSteps): ten words on the same
// t, s and x, three registers, each step the words of a select with `srwi s,s,1` among them after its first
// word and `xor s,s,t` (or s,t,s) after them, and no block starting inside. Nothing between the words can
// see s or t there, so the other nine words do nothing more.
inline constexpr u32 kCrcStepsWords = 10;

// The roles of a page's words in the selects: by word, what the page calls in place of its semantics
// (kSteps: the first word of two CRC steps, with the first step's select).
enum class SelectRole : u8 { kNone, kFirst, kRest, kSteps };
struct SelectRoles {
  std::vector<SelectRole> role;
  std::vector<LowBitSelect> select;  // by first word
};
SelectRoles low_bit_selects(std::span<const Word> words, const std::vector<bool>& starts);
// Gives the words of the select that begins at word k, if one does, back to their own semantics: a hook
// site there may make t itself in place of the first word.
void drop_select(SelectRoles& roles, u32 k);
// Gives the CRC steps that begin at word k, if they do, back to their two selects and their shifts and
// xors.
void drop_crc_steps(SelectRoles& roles, u32 k);

}  // namespace sablon::translator
