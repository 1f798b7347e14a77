#include "translator/page_loops.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "translator/page_word.hpp"

namespace sablon::translator {
namespace {

struct Case {
  const char* name;
  u32 blocks;
  std::vector<std::pair<u32, u32>> edges;
  std::vector<u32> kept;  // worked out by hand from the loops of each graph
};

std::vector<bool> kept_cases(const Case& c, std::vector<bool> must_keep = {}) {
  std::vector<std::vector<u32>> successors(c.blocks);
  for (auto [from, to] : c.edges) successors[from].push_back(to);
  must_keep.resize(c.blocks, false);
  return entry_cases(successors, std::vector<bool>(c.blocks, true), must_keep);
}

// Whether every cycle of the graph passes through a kept block: with the kept blocks taken out, a
// depth-first walk finds no way back to a block on its path.
bool cycles_all_kept(const Case& c, const std::vector<bool>& kept) {
  std::vector<int> state(c.blocks, 0);  // 0 unseen, 1 on the path, 2 done
  auto walk = [&](auto&& self, u32 v) -> bool {
    state[v] = 1;
    for (auto [from, to] : c.edges) {
      if (from != v || kept[to]) continue;
      if (state[to] == 1 || (state[to] == 0 && !self(self, to))) return false;
    }
    state[v] = 2;
    return true;
  };
  for (u32 v = 0; v < c.blocks; ++v) {
    if (!kept[v] && state[v] == 0 && !walk(walk, v)) return false;
  }
  return true;
}

TEST(PageLoops, KeepsBlocksOutsideLoopsAndTheHeadersOfEveryLoop) {
  const Case cases[] = {
      {"straight code", 3, {{0, 1}, {1, 2}}, {0, 1, 2}},
      {"one-block loop", 3, {{0, 1}, {1, 1}, {1, 2}}, {0, 1, 2}},
      // 0: b 2; 1: body; 2: cond, bc 1. Entered at its condition, which is the header.
      {"rotated loop", 4, {{0, 2}, {1, 2}, {2, 1}, {2, 3}}, {0, 2, 3}},
      // A branch in the middle of the loop: 1 header, 2 and 3 the two ways, 4 the latch.
      {"loop with a branch inside", 6, {{0, 1}, {1, 2}, {1, 3}, {2, 4}, {3, 4}, {4, 1}, {4, 5}}, {0, 1, 5}},
      // Outer loop 1..4 with the inner loop 2..3 (3 branches back to 2, 4 back to 1).
      {"nested loops", 6, {{0, 1}, {1, 2}, {2, 3}, {3, 2}, {3, 4}, {4, 1}, {4, 5}}, {0, 1, 2, 5}},
      // Entered at both 1 and 2 by the page's own code.
      {"loop entered at two blocks", 4, {{0, 1}, {0, 2}, {1, 2}, {2, 1}, {2, 3}}, {0, 1, 2, 3}},
      // Only the switch enters it: the lowest block is the header.
      {"loop entered only from outside the page", 3, {{2, 1}, {1, 2}, {1, 0}}, {0, 1}},
  };
  for (const Case& c : cases) {
    const std::vector<bool> kept = kept_cases(c);
    std::vector<u32> got;
    for (u32 v = 0; v < c.blocks; ++v) {
      if (kept[v]) got.push_back(v);
    }
    EXPECT_EQ(got, c.kept) << c.name;
    EXPECT_TRUE(cycles_all_kept(c, kept)) << c.name;
  }
}

TEST(PageLoops, KeepsWhatMustBeKeptAndOnlyBlockStarts) {
  const Case rotated{"rotated loop", 4, {{0, 2}, {1, 2}, {2, 1}, {2, 3}}, {}};
  EXPECT_TRUE(kept_cases(rotated, {false, true, false, false})[1]);
  std::vector<std::vector<u32>> successors(4);
  successors[0] = {2};
  successors[2] = {2};
  const std::vector<bool> kept = entry_cases(successors, {true, false, true, false}, std::vector<bool>(4, true));
  EXPECT_EQ(kept, (std::vector<bool>{true, false, true, false}));
}

// A one-block loop at 0x80001000 in which each of r3 to r12 carries its value round (add rN,rN,rN), the last
// of them by `second` in place of add, closed by a branch back to its start.
std::vector<u32> kept_registers(u32 second) {
  constexpr u32 kPage = 0x80001000;
  std::vector<Word> words;
  for (u32 r = 3; r <= 12; ++r) {
    const u32 xo = r == 12 ? second : 266;
    words.push_back(analyse(kPage + 4 * (r - 3), (31u << 26) | (r << 21) | (r << 16) | (r << 11) | (xo << 1)));
  }
  words.push_back(analyse(kPage + 40, (18u << 26) | ((-40u) & 0x03FFFFFCu)));
  const u32 count = static_cast<u32>(words.size());
  std::vector<u32> block_loops(count, 0);
  std::vector<bool> starts(count, false);
  starts[0] = true;
  const PageLoops loops = page_loops(words, block_loops, starts, std::vector<u32>(count, count), kPage);
  return loops.gprs.at(0);
}

TEST(PageLoops, KeepsFewerRegistersInLoopsThatCarryFromWordToWord) {
  // (All weigh alike, and the lower numbers come first.)
  EXPECT_EQ(kept_registers(266), (std::vector<u32>{3, 4, 5, 6, 7, 8, 9, 10}));  // add: kLoopGprs
  EXPECT_EQ(kept_registers(138), (std::vector<u32>{3, 4, 5, 6, 7, 8}));         // adde: kCarryLoopGprs
}

}  // namespace
}  // namespace sablon::translator
