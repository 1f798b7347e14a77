// Whole rounds of a counted loop of one block whose 32-bit words pair up into 64-bit values. Code for the
// 32-bit processor does its 64-bit arithmetic a word at a time: a sum as addc and adde, a product as three
// mullw, a mulhwu and two adds, a rotate as two pairs of a shift and an rlwimi. The rounds here compute each
// such word from the 64-bit value it is a half of (the high word of a sum, of a product, of a rotate), so
// that the host makes one add, one multiply or one rotate where the page made several, and a value that one
// 64-bit step makes and another takes stays whole between them, across the loop's rounds too.
//
// A round runs whole or not at all: before it, every access it makes is tested as the page's own tested
// way tests it (RAM, and for a store, no mark on its page), the count of instructions to the deadline and
// the count register are tested, and only then does it run, with no way out inside it. Where a test fails
// the block runs as the page's code does, instruction by instruction. A round that another round follows
// leaves out the words that the next round writes before it reads them; the last one writes every register
// the block writes, with what the page's code would have left there.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/types.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

// How the page's code names what the rounds read and leave: a general register, the count register and the
// carry (a local of type PageBit or PageCarryWord; empty where the page keeps none).
struct PairRoundNames {
  std::function<std::string(u32)> gpr;
  std::string ctr;
  std::string carry;
};

// The rounds of the block of `words[head]` to `words[end - 1]`, where that block is a loop of its own (it
// ends in a bdnz back to its head) made of the integer work, word accesses and 64-bit steps the rounds know,
// with at least one 64-bit step among them; none otherwise. The text goes where the block's label is,
// before its own code, and reads the page's `c`, `end` and `s`; `sets_carry` says whether it may change the
// carry.
struct PairRounds {
  std::string text;
  bool sets_carry = false;
};
std::optional<PairRounds> pair_rounds(std::span<const Word> words, u32 head, u32 end, const PairRoundNames& names);

}  // namespace sablon::translator
