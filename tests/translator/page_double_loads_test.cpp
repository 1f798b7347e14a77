/*
 * Checks when a double load may be taken as one whole access, judging by the stores ahead of it in
 * its block. Small words are encoded by hand, test_block() turns them into a block, and
 * loads_double_word_whole() is asked about the last word. That word must therefore be the load in
 * every case.
 */
#include <gtest/gtest.h>

#include <vector>

#include "page_words.hpp"
#include "translator/page_float_facts.hpp"

namespace sablon::translator {
namespace {

constexpr u32 kPage = 0x80004000;

// D-form words: opcode, the register it stores or loads, the base register and the displacement.
constexpr u32 d_form(u32 opcode, u32 r, u32 base, u32 displacement) {
  // The mask keeps a negative displacement from spilling into the register fields.
  return opcode << 26 | r << 21 | base << 16 | (displacement & 0xFFFF);
}
constexpr u32 stw(u32 r, u32 base, u32 d) { return d_form(36, r, base, d); }
constexpr u32 stwu(u32 r, u32 base, u32 d) { return d_form(37, r, base, d); }
constexpr u32 stfd(u32 r, u32 base, u32 d) { return d_form(54, r, base, d); }
constexpr u32 lfd(u32 r, u32 base, u32 d) { return d_form(50, r, base, d); }
constexpr u32 addi(u32 r, u32 a, u32 value) { return d_form(14, r, a, value); }
constexpr u32 kStwx = 0x7D64492E;  // stwx r11,r4,r9

// The load at the last word, after the others in its block (or, with a block start at `start`, from there).
TEST(PageDoubleLoads, AWholeLoadWhereNoStoreOfTheBlockBeforeItMayHaveWrittenItsDoubleWord) {
  struct Case {
    const char* what;
    std::vector<u32> words;
    u32 start;
    bool whole;
  };
  // The load covers bytes 8 to 15 from r1. A word stored at 12 lies inside them, while words at 4
  // and 16 only touch their ends. A double stored at 4 covers 4 to 11 and so overlaps half. Once
  // r1 moves, displacements no longer compare: a store at 16 followed by r1 + 8 has written
  // exactly the word that the load finds at 8.
  const Case cases[] = {
      {"nothing stored before it", {addi(3, 3, 1), lfd(1, 1, 8)}, 0, true},
      {"both words stored just before (an integer's conversion)",
       {stw(11, 1, 8), stw(5, 1, 12), lfd(1, 1, 8)},
       0,
       false},
      {"its second word stored", {stw(5, 1, 12), lfd(1, 1, 8)}, 0, false},
      {"a word past its end", {stw(5, 1, 16), stw(5, 1, 4), lfd(1, 1, 8)}, 0, true},
      {"the same double word stored whole", {stfd(2, 1, 8), lfd(1, 1, 8)}, 0, true},
      {"a double word across it", {stfd(2, 1, 4), lfd(1, 1, 8)}, 0, false},
      {"through another base register", {stw(5, 3, 8), lfd(1, 1, 8)}, 0, true},
      {"the base register moved since", {stw(5, 1, 16), addi(1, 1, 8), lfd(1, 1, 8)}, 0, false},
      {"the base register moved by the store itself", {stwu(5, 1, 16), lfd(1, 1, 8)}, 0, false},
      {"an indexed store", {kStwx, lfd(1, 1, 8)}, 0, false},
      {"both words stored in the block before", {stw(11, 1, 8), stw(5, 1, 12), lfd(1, 1, 8)}, 2, true},
  };
  for (const Case& c : cases) {
    const TestBlock block = test_block(kPage, c.words, c.start);
    EXPECT_EQ(loads_double_word_whole(block.words, block.starts, static_cast<u32>(c.words.size() - 1)), c.whole)
        << c.what;
  }
}

}  // namespace
}  // namespace sablon::translator
