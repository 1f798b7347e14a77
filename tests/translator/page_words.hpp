// A short run of page words as the generator's analyses take them, for their tests: decoded from their bits
// at `page`, with a block start at the first word and at `start`.
#pragma once

#include <vector>

#include "translator/page_word.hpp"

namespace sablon::translator {

struct TestBlock {
  std::vector<Word> words;
  std::vector<bool> starts;
};

inline TestBlock test_block(u32 page, const std::vector<u32>& bits, u32 start = 0) {
  TestBlock block;
  for (const u32 b : bits) block.words.push_back(analyse(page + 4 * static_cast<u32>(block.words.size()), b));
  block.starts.assign(block.words.size(), false);
  block.starts[0] = true;
  block.starts[start] = true;
  return block;
}

}  // namespace sablon::translator
