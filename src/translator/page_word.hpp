// A word of a page as the page generator sees it: its instruction's row and what control does after it.
#pragma once

#include <optional>
#include <string_view>

#include "base/types.hpp"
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

// Whether the word's row is the instruction whose meaning is `semantics`.
inline bool is(const isa::Instruction* row, const char* semantics) {
  return row != nullptr && std::string_view(row->semantics) == semantics;
}

}  // namespace sablon::translator
