// Which block starts of a page keep a case in its entry switch. The compiler optimises a loop (keeps what
// does not change in host registers, moves invariant loads out) only when the loop has one way in. A case
// for every block start would give each loop as many ways in from the switch as it has blocks, so cases
// are kept only for blocks that lie in no loop and for the headers of loops, inner ones too; every other
// block start is entered out of line, one block at a time, until control reaches a kept entry.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/page_word.hpp"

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

// A loop of the page keeps some of its general registers, and CTR, in locals: read from the state where
// control comes into the loop and stored wherever it leaves, so that the loop's own code reaches them in
// host registers; every other register, and every register outside the loops, is the state's. The loops
// are those of register_loops, and what each keeps is chosen in page_loops. A loop keeps at most
// kLoopGprs: a local lives through the whole loop, and more of them than the host has registers to spare
// would be spilled, each to a stack slot that costs what the state's word does and crowds out the page's
// other locals. A loop with arithmetic that carries from one word into the next (extends_carry) keeps
// kCarryLoopGprs: the carry's local and the halves of its wide values already hold host registers there.
inline constexpr u32 kLoopGprs = 8;
inline constexpr u32 kCarryLoopGprs = 6;
struct PageLoops {
  std::vector<u32> loop_of;            // by word: the loop of register_loops it lies in, or kInNoLoop
  std::vector<std::vector<u32>> gprs;  // by loop: the registers it keeps in locals, ascending
  std::vector<bool> fpscr;             // by loop: whether it keeps the FPSCR in the page's local throughout
  std::vector<u32> depth;              // by word: how many of the page's branches back run round it
  std::vector<bool> carry_word;        // by loop: whether it holds the carry as a word (runtime::PageCarryWord)
};
// The registers that a loop keeps are those that carry a value from one round to the next, or from one of
// its blocks to another: written in the loop and read in a block before that block writes them. Kept in
// the state, each such value makes the trip through memory on the loop's way; a register that a block
// writes and then reads is taken from a host register anyway (only its store stays), and a local of it
// would live through the whole loop. Each is weighed by the blocks that read it so, eightfold for each
// loop around a block (the ranges of the backward branches around it). CTR comes first where a branch
// of the loop counts it down. Beyond those, a loop keeps the condition register fields that its integer
// compares and record forms set, unless it holds floating-point work (the out-of-line calls of that work
// take the host's caller-saved registers, and a field beside the word was one more value to keep round them)
// or arithmetic that carries from one word into the next (extends_carry: such loops already keep the carry
// and the halves of wide values live, and a field more is one value too many for the host's registers).
// A loop with floating-point arithmetic keeps the FPSCR in the page's local from where control comes in to
// where it leaves, across its blocks and rounds, rather than from the start to the end of each block's run
// of arithmetic, unless an instruction of the loop reaches the state's word itself (a move from or to the
// FPSCR, a host call); the generator also leaves out the loops with a hook site. A loop with arithmetic that
// carries from one word into the next holds the carry as a word of all zeros or all ones, in a local of its
// own from where control comes in to where it leaves, unless it has a hook site; the rest of the page keeps
// the 0 or 1 (see runtime::PageCarryWord).

PageLoops page_loops(const std::vector<Word>& words, const std::vector<u32>& block_loops,
                     const std::vector<bool>& starts, const std::vector<u32>& ends, u32 page);

}  // namespace sablon::translator
