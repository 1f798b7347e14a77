// General registers that a block writes again before it ends: a write whose value is read up to the next
// write, or nearly, goes to the page's locals, and the block's last write reaches the state. Kept in the
// state, each such write is a store, and the compiler keeps it where a way out lies between it and the next
// (an access's slow way, which reads the state), though the next write overwrites it on the common way. In
// a local, the value lives until the next write and goes to the state only on those ways out.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/hook_sites.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

// By word, as bits by register number: `locals`, the registers that the instruction reaches through the
// page's locals (its environment's mask, beside the loop's); `load_before`, those of them that it reads
// before its write gives the local a value, copied from the state first; `store_after`, those whose last
// write of the block it is, stored from the local after it. Every way out of an instruction's own code
// stores its `locals` first. Only runs of instructions that leave the page's code by no other way than an
// access's slow way hold such locals: register work and the integer accesses that run on into their
// next word; any other instruction, a hook site and a block's end end the run. Only the blocks of loops of
// wide arithmetic (`wide`, by word: loops that hold the carry as a word and keep registers, see page_loops)
// hold them: the hashes' rounds write temporaries again and again between their accesses, while in other
// loops (the compression workload's) the locals' longer lives cost more spills than the stores they saved.
// (An instruction's environment with locals also looks for its loop's copy of the fault range's base, which
// only loops that keep registers take.) `kept` gives, by word, the registers that its loop keeps in locals
// already, which stay as they are.
struct WrittenAgain {
  std::vector<u32> locals;
  std::vector<u32> load_before;
  std::vector<u32> store_after;
};
WrittenAgain written_again(std::span<const Word> words, const std::vector<bool>& starts,
                           const std::vector<bool>& resumes, std::span<const HookSite> sites,
                           const std::vector<bool>& wide, const std::vector<u32>& kept);

}  // namespace sablon::translator
