#include "translator/page_float_facts.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "page_words.hpp"
#include "runtime/isa/fields.hpp"

namespace sablon::translator {
namespace {

constexpr u32 kPage = 0x80004000;

constexpr u32 lfs(u32 d, u32 base, u32 displacement) { return 48u << 26 | d << 21 | base << 16 | displacement; }
constexpr u32 fmuls(u32 d, u32 a, u32 c) { return 59u << 26 | d << 21 | a << 16 | c << 6 | 25u << 1; }
constexpr u32 fadd(u32 d, u32 a, u32 b) { return 63u << 26 | d << 21 | a << 16 | b << 11 | 21u << 1; }
constexpr u32 kAddi = 0x38630004;  // addi r3,r3,4
constexpr u32 kBlr = 0x4E800020;
// bdnz and b to `to` from `at`, and bl far out of the page.
constexpr u32 bdnz(u32 at, u32 to) { return 16u << 26 | 16u << 21 | ((4 * (to - at)) & 0xFFFC); }
constexpr u32 b(u32 at, u32 to) { return 18u << 26 | ((4 * (to - at)) & 0x3FFFFFC); }
constexpr u32 kBlOut = 18u << 26 | 0x100000 | 1;

// A loop's constants, loaded before it, need no test in its arithmetic where its head's case tests them, and
// the way back from a call tests only those that a loop inside, not holding the call, takes.
TEST(PageFloatFacts, CasesAndWaysBackFromCallsTestTheSinglesThatALoopInsideTakes) {
  struct Look {
    u32 at;       // the block looked at
    u32 guard;    // what its entry tests
    u32 singles;  // what its code may take as singles
  };
  struct Case {
    const char* what;
    std::vector<u32> words;
    std::vector<u32> cases;   // the block starts that the switch enters
    std::vector<u32> starts;  // the other block starts
    std::vector<Look> looks;
  };
  const Case cases[] = {
      {"a loop's head: its constant and the single it loads again",
       {lfs(5, 3, 0), lfs(2, 3, 4), fmuls(1, 2, 5), lfs(2, 3, 8), bdnz(4, 2), kBlr},
       {2},
       {5},
       {{2, 1u << 2 | 1u << 5, 1u << 2 | 1u << 5}}},
      {"a loop that makes its operand a double",
       {lfs(5, 3, 0), lfs(2, 3, 4), fmuls(1, 2, 5), fadd(5, 5, 5), bdnz(4, 2), kBlr},
       {2},
       {5},
       {{2, 1u << 2, 1u << 2}}},
      {"a loop's head where nothing before it loads the constant",
       {kAddi, lfs(2, 3, 4), fmuls(1, 2, 5), lfs(2, 3, 8), bdnz(4, 2), kBlr},
       {2},
       {5},
       {{2, 1u << 2, 1u << 2}}},
      {"the way back from a call into a loop inside, and that loop's head",
       {lfs(20, 3, 0), kBlOut, kAddi, fmuls(1, 20, 20), bdnz(4, 3), b(5, 1), kBlr},
       {1, 3},
       {2, 5, 6},
       {{2, 1u << 20, 1u << 20}, {3, 1u << 20, 1u << 20}}},
      {"the way back from a call in the loop that takes it",
       {lfs(20, 3, 0), kBlOut, fmuls(1, 20, 20), bdnz(3, 1), kBlr},
       {1},
       {2, 4},
       {{2, 0, 0}}},
      {"the way back from a call in a loop beside the one that takes it",
       {lfs(20, 3, 0), kBlOut, bdnz(2, 1), fmuls(1, 20, 20), bdnz(4, 3), b(5, 1), kBlr},
       {1, 3},
       {2, 5, 6},
       {{2, 0, 0}}},
      {"the way back from a call to a register that callees need not keep",
       {lfs(5, 3, 0), kBlOut, kAddi, fmuls(1, 5, 5), bdnz(4, 3), b(5, 1), kBlr},
       {1, 3},
       {2, 5, 6},
       {{2, 0, 0}}},
  };
  for (const Case& c : cases) {
    TestBlock block = test_block(kPage, c.words);
    const u32 count = static_cast<u32>(c.words.size());
    std::vector<bool> has_case(count, false);
    for (const u32 k : c.cases) block.starts[k] = has_case[k] = true;
    for (const u32 k : c.starts) block.starts[k] = true;
    // Each block's ways on: its branch inside the page, and running on into the next block.
    std::vector<std::vector<u32>> successors(count);
    for (u32 k = 0; k < count; ++k) {
      if (!block.starts[k]) continue;
      u32 end = k + 1;
      while (end < count && !block.starts[end]) ++end;
      const Word& last = block.words[end - 1];
      const bool call = (last.flags & isa::kBranch) != 0 && isa::lk(last.bits);
      if (last.static_target && *last.static_target >= kPage && *last.static_target < kPage + 4 * count && !call) {
        successors[k].push_back((*last.static_target - kPage) / 4);
      }
      if (last.falls_through && end < count) successors[k].push_back(end);
    }
    const BlockFloatFacts facts = block_float_facts(block.words, kPage, successors, block.starts, has_case, {});
    for (const Look& look : c.looks) {
      EXPECT_EQ(facts.guards[look.at], look.guard) << c.what << ", block " << look.at;
      EXPECT_EQ(facts.singles[look.at], look.singles) << c.what << ", block " << look.at;
    }
  }
}

}  // namespace
}  // namespace sablon::translator
