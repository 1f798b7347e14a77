// Which block starts of a page keep a case in its entry switch. The compiler optimises a loop (keeps what
// does not change in host registers, moves invariant loads out) only when the loop has one way in. A case
// for every block start would give each loop as many ways in from the switch as it has blocks, so cases
// are kept only for blocks that lie in no loop and for the headers of loops, inner ones too; every other
// block start is entered out of line, one block at a time, until control reaches a kept entry.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"

namespace sablon::translator {

// `successors[k]` lists the blocks that control may go to inside the function from the block starting at
// word k (empty for words that start no block); `is_start[k]` and `must_keep[k]` mark the block starts and
// those that need a case whatever the loops. Returns the block starts that keep a case. Every cycle of the
// graph passes through one of them, so an entry without a case reaches a kept one before it could
// come round to itself.
std::vector<bool> entry_cases(std::span<const std::vector<u32>> successors, const std::vector<bool>& is_start,
                              const std::vector<bool>& must_keep);

// The loops of the page that keep general registers in locals: the strongly connected parts of the graph
// of `successors` among the block starts that hold a cycle, each with every loop nested in it. A loop
// with a block of `leaves` (one that leaves the function on its way, as a call does) gives way to the
// loops nested in it, found the same way once its headers are taken out. For each block start, the index
// of the loop it lies in (counted from 0), or kInNoLoop.
inline constexpr u32 kInNoLoop = ~0u;
std::vector<u32> register_loops(std::span<const std::vector<u32>> successors, const std::vector<bool>& is_start,
                                const std::vector<bool>& leaves);

}  // namespace sablon::translator
