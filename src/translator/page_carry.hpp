// Where a page keeps XER's carry bit in a local (any instruction of the page reads or writes it), whether
// that local may differ from the state's bit, word by word. The local is read from the state where the
// page is entered, after a call out of it and wherever the state's bit may have changed, and stored before
// some calls inside the page; only a carrying instruction changes it. A way out of the page where it cannot
// differ stores the condition register alone: the read-modify-write of XER for nothing is much of what a
// short function's exit costs.
#pragma once

#include <span>
#include <vector>

#include "base/types.hpp"
#include "translator/page_word.hpp"

namespace sablon::translator {

// Whether the carry's local may differ from the state's bit after the instruction of `w`, from whether it
// may before: a carrying instruction changes the local, and after a host call the page goes on from the
// state's bit as the handler left it.
bool carry_changed_after(const Word& w, bool changed);

struct PageCarry {
  // By word, where a block begins: whether the local may differ there, from the blocks before it that run
  // on into it or branch to it, changed on their way (a hook site stores the carry and reads it back before
  // its instruction, a call out of the page reads it back after the call). Every other way into a block
  // (the entry switch, the way in for words without a case of their own) comes from the state's bit.
  std::vector<bool> changed_at;
  // By word: a call to a word of the page that stores the carry first, where it changed, so that the
  // callee's ways out need not. Only where the callee is not reached with the carry changed some other way
  // (its exits would store it all the same), and not a call to the next word, which code makes to read
  // the PC and which returns by no exit.
  std::vector<bool> call_stores;
};

// The carry of the page at `page`, whose blocks start where `starts` says and end before `ends[k]`;
// `site[k]` marks the words with a hook site, `calls_out[k]` the calls to other pages made as host calls.
PageCarry carry_states(std::span<const Word> words, u32 page, const std::vector<bool>& starts,
                       const std::vector<u32>& ends, const std::vector<bool>& site, const std::vector<bool>& calls_out);

}  // namespace sablon::translator
