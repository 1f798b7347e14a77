// A word of a page as the page generator sees it: its instruction's row and what control does after it.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "base/types.hpp"
#include "runtime/cpu_state.hpp"
#include "runtime/isa/table.hpp"

namespace sablon::translator {

struct Word {
  u32 address;
  u32 bits;
  const isa::Instruction* row;
  u16 flags = 0;                     // the row's, or none for moves without side effects
  std::optional<u32> static_target;  // b and bc
  bool unconditional = false;        // the branch is always taken
  bool falls_through = true;         // control may go on to the next word inside the function
};

// Whether `target` is a word of the page at `page`.
inline bool in_page(u32 page, u32 target) { return target - page < kGcnPageSize && (target & 3) == 0; }
// Whether control can go to `target` inside the function of the page at `page`, whose words are `words`. A
// word that decodes to nothing has no code there to go to (the word before may run on into it, but a jump
// cannot): the page leaves with it as the PC, and the entry there raises the illegal instruction on the
// interpreter. The words may run on past the page, into its copy of the next page's first words.
inline bool has_label(std::span<const Word> words, u32 page, u32 target) {
  return target - page < 4 * words.size() && (target & 3) == 0 && words[(target - page) / 4].row != nullptr;
}

// Whether the word's row is the instruction whose meaning is `semantics`.
inline bool is(const isa::Instruction* row, const char* semantics) {
  return row != nullptr && std::string_view(row->semantics) == semantics;
}

// The word at `address` decoded, with what control does after it: calls leave the page (the return comes
// back through the dispatcher), as do unconditional branches out of it, dynamic branches and the
// instructions after which the dispatcher must look again. Moves to and from LR, CTR and XER carry no
// flags: they have no side effects and cannot raise.
Word analyse(u32 address, u32 bits);

// The floating-point and paired-single compares, which set their field through their environment (they
// ignore the record bit).
bool float_compare(const Word& w);

// The floating-point and paired-single instructions whose meaning sets a condition register field in the
// state rather than through its environment: mcrfs and the record forms. The page stores its condition
// register before them and reads it back after.
bool sets_state_cr(const Word& w);

// The instructions whose single-precision result may leave its register's second half owed in a page's
// own code (see page_pay_halves): the arithmetic's common case and the single loads. Every other one that
// writes a floating-point register writes both halves or the first alone.
bool may_owe_half(const Word& w);

// Whether the instruction may write the first half of the register its rD field names without the second:
// the floating-point instructions but those that may owe the second and the stores, whose rD field names the
// register whose first half they store.
bool may_write_first_half(const Word& w);

// The instructions before which a page pays every owed second half: those that leave the block's code or
// reach the state beyond their operands (a paired-single one reads second halves).
bool pays_all_before(const Word& w);

// The bit of its field (isa::kCrLt or kCrGt) that the conditional branch at word k + 1 tests, where word k
// is an integer compare of that field and the branch tests less or greater; else 0. The compare then tests
// that first (see isa::outcome).
u32 compare_tested(std::span<const Word> words, u32 k);

}  // namespace sablon::translator
