// What a page's code knows of the floating-point state where each of its blocks begins: the registers that
// hold single-precision values (see singles_after) and whether MSR[FP] is set. Known only of a block that
// nothing but the page's own code of its blocks before it can reach: one without a case in the page's
// switch (so that no entry from outside, no interpreted run and no way back from the interpreter comes in
// there), not the way back from a call out of the page, and reached only from blocks in whose code no hook,
// host call, call or word handed to the interpreter runs. There it is what every block before it leaves.
// A block with a case (a loop's head, mostly) or after a call knows the singles as well where its case, or the
// call's way back, tests that the state holds them (`guards`), and runs on the interpreter where it does not:
// so the constants that a loop reads and never writes need no test in its arithmetic. The tests look only at
// the registers that the single-precision arithmetic of a loop entered from there takes as operands.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/hook_sites.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

struct BlockFloatFacts {
  std::vector<u32> singles;  // by word, at block starts: the registers known to hold singles
  std::vector<bool> fp_on;   // by word, at block starts: MSR[FP] known to be set
  std::vector<u32> guards;   // by word, at blocks with a case: the registers that the case tests hold singles
  u32 fp_tests = 0;          // the page's floating-point instructions that find MSR[FP] not known set
  u32 fp_words = 0;          // and all its floating-point instructions
};

// `successors[k]` lists the blocks that control goes to inside the function from the block starting at word
// k, `starts` marks the block starts and `has_case` those the page's switch enters.
BlockFloatFacts block_float_facts(std::span<const Word> words, u32 page, std::span<const std::vector<u32>> successors,
                                  const std::vector<bool>& starts, const std::vector<bool>& has_case,
                                  std::span<const HookSite> sites);

// Whether the double-word load at word k (lfd and its forms) may load its double word as one host load: where
// no store of its block before it may have written a part of that double word, for the host forwards a
// store to a load only where the store holds every byte loaded, and two word stores followed by the load of
// their double word (the integer-to-double conversion through the stack) stall a whole load. A store through
// another base register is taken to reach other memory; one through the same register, unchanged since, by
// its displacement; any other (an indexed form, a multiple or paired one, a base register written between)
// may write anything.
bool loads_double_word_whole(std::span<const Word> words, const std::vector<bool>& starts, u32 k);

}  // namespace sablon::translator
