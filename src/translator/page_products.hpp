// The two halves of a 32 x 32 -> 64 multiply that a block computes from the same two registers, which the
// page computes once.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/hook_sites.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

// Pairs mullw (without OE) and mulhwu that take the same two register values in one block: for each word,
// the index of the word that computes the product they share, or none. The first of the two computes it,
// before it writes its own result, so neither of them may write an operand before the second reads it,
// nor may any word between them; both lie after the block's start, where every entry into the page's own
// code comes in, and no hook site is among them, whose code may run in place of the instruction.
// `ends` gives each word's block end.
std::vector<std::optional<u32>> product_pairs(const std::vector<Word>& words, const std::vector<u32>& ends,
                                              std::span<const HookSite> sites);

}  // namespace sablon::translator
