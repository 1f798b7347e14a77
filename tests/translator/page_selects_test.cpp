/*
 * Checks the recognition of a PowerPC idiom that picks a value by a register's low bit, and of
 * pairs of CRC steps built on it. Helpers encode the instructions, test_block() makes a block of
 * them, and the results are compared by word index. The first test asks about a single select at
 * word 0. The later ones read the role that low_bit_selects() gives each word, and undo a pair
 * with drop_crc_steps().
 */
#include "translator/page_selects.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "page_words.hpp"

namespace sablon::translator {
namespace {

constexpr u32 kPage = 0x80004000;

// The parameters follow assembler order, destination first, but the source register goes into the
// higher field. The same holds for and_ and xor_, whereas neg, addi and lbz have their destination
// there.
constexpr u32 rlwinm(u32 a, u32 s, u32 sh, u32 mb, u32 me, u32 rc = 0) {
  return 21u << 26 | s << 21 | a << 16 | sh << 11 | mb << 6 | me << 1 | rc;
}
// PowerPC numbers bits from the top, so bit 31 is the lowest and the mask 31 to 31 keeps that one
// alone.
constexpr u32 clrlwi_31(u32 a, u32 s, u32 rc = 0) { return rlwinm(a, s, 0, 31, 31, rc); }
// Rotating left by 31 is rotating right by 1, and the mask from 1 drops the bit that came round to
// the top.
constexpr u32 srwi_1(u32 a, u32 s) { return rlwinm(a, s, 31, 1, 31); }
constexpr u32 neg(u32 d, u32 a, u32 oe = 0, u32 rc = 0) {
  return 31u << 26 | d << 21 | a << 16 | oe << 10 | 104 << 1 | rc;
}
constexpr u32 and_(u32 a, u32 s, u32 b, u32 rc = 0) { return 31u << 26 | s << 21 | a << 16 | b << 11 | 28 << 1 | rc; }
// The value is not masked, so it must fit in 16 bits without a sign; a negative one would
// overwrite the register fields.
constexpr u32 addi(u32 d, u32 a, u32 value) { return 14u << 26 | d << 21 | a << 16 | value; }
constexpr u32 lbz(u32 d, u32 a, u32 displacement) { return 34u << 26 | d << 21 | a << 16 | displacement; }

// The select of t = r10 from s = r9 and x = r6, unless something between its words or in them stops it.
TEST(PageSelects, TheThreeWordsMakeOneSelectOnlyWhereNothingBetweenThemCanSeeOrChangeThem) {
  struct Case {
    const char* what;
    std::vector<u32> words;
    // The word index of the negation, that of the and, and the number of the register x; nullopt
    // where no select may be made.
    std::optional<LowBitSelect> select;
    u32 start = 0;  // another block start, if not 0
  };
  // With s = 5 the first word gives t = 1, the negation 0xFFFFFFFF and the and gives x; with s = 4
  // all three give 0. Two low bits break this, since t = 2 negates to 0xFFFFFFFE, which is no full
  // mask. Record forms and the overflow form also write condition or overflow bits, which a plain
  // select would leave out. Shifting s is harmless once t has been taken from it.
  const Case cases[] = {
      {"the three words", {clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6)}, LowBitSelect{1, 2, 6}},
      {"x first in the and", {clrlwi_31(10, 9), neg(10, 10), and_(10, 6, 10)}, LowBitSelect{1, 2, 6}},
      {"x the same as s", {clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 9)}, LowBitSelect{1, 2, 9}},
      {"s shifted after the first word (the CRC step)",
       {clrlwi_31(10, 9), srwi_1(9, 9), neg(10, 10), and_(10, 10, 6)},
       LowBitSelect{2, 3, 6}},
      {"x changed between", {clrlwi_31(10, 9), addi(6, 6, 1), neg(10, 10), and_(10, 10, 6)}, std::nullopt},
      {"t read between", {clrlwi_31(10, 9), addi(11, 10, 0), neg(10, 10), and_(10, 10, 6)}, std::nullopt},
      {"t written between", {clrlwi_31(10, 9), neg(10, 11), and_(10, 10, 6)}, std::nullopt},
      {"an access between (its slow way would see t)",
       {clrlwi_31(10, 9), lbz(12, 3, 0), neg(10, 10), and_(10, 10, 6)},
       std::nullopt},
      {"a block start at the negation", {clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6)}, std::nullopt, 1},
      {"a block start at the and", {clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6)}, std::nullopt, 2},
      {"the and with t alone", {clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 10)}, std::nullopt},
      {"a record form first", {clrlwi_31(10, 9, 1), neg(10, 10), and_(10, 10, 6)}, std::nullopt},
      {"a negation that sets overflow", {clrlwi_31(10, 9), neg(10, 10, 1), and_(10, 10, 6)}, std::nullopt},
      {"a record form last", {clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6, 1)}, std::nullopt},
      {"two low bits", {rlwinm(10, 9, 0, 30, 31), neg(10, 10), and_(10, 10, 6)}, std::nullopt},
  };
  for (const Case& c : cases) {
    const TestBlock block = test_block(kPage, c.words, c.start);
    const std::optional<LowBitSelect> found = low_bit_select_at(block.words, block.starts, 0);
    // An assertion, so that a found select is only compared field by field when one was expected.
    ASSERT_EQ(found.has_value(), c.select.has_value()) << c.what;
    if (!found) continue;
    EXPECT_EQ(found->negation, c.select->negation) << c.what;
    EXPECT_EQ(found->last, c.select->last) << c.what;
    EXPECT_EQ(found->chosen, c.select->chosen) << c.what;
  }
}

constexpr u32 xor_(u32 a, u32 s, u32 b) { return 31u << 26 | s << 21 | a << 16 | b << 11 | 316 << 1; }

// A CRC step on t = r10, s = r9 and x = r6, as the compiler writes it: the shift after the first word.
std::vector<u32> crc_step(u32 t = 10, u32 s = 9, u32 x = 6) {
  // One step makes s = (s >> 1) ^ (x if the low bit of s was set, else 0). With s = 3 and x = 12,
  // t becomes 12, s shifts to 1 and the xor leaves 13. The shift may move ahead of the negation,
  // but it must follow the first word, which reads the bit that the shift drops.
  return {clrlwi_31(t, s), neg(t, t), and_(t, t, x), srwi_1(s, s), xor_(s, s, t)};
}
// The first vector is taken by value, so a step can be joined to itself and used again.
std::vector<u32> joined(std::vector<u32> a, const std::vector<u32>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Which words begin two CRC steps made together: where ten words are two whole steps on the same three
// registers, and nothing inside them starts a block; the first pair of a longer run is taken from its start.
TEST(PageSelects, TwoWholeCrcStepsOnTheSameRegistersAreMadeTogether) {
  struct Case {
    const char* what;
    std::vector<u32> words;
    std::vector<u32> steps;  // the words that begin two steps
    u32 start = 0;
  };
  const std::vector<u32> step = crc_step();
  const std::vector<u32> shift_first = {clrlwi_31(10, 9), srwi_1(9, 9), neg(10, 10), and_(10, 6, 10), xor_(9, 10, 9)};
  // A step is five words, so a second pair can begin no earlier than word 10, and a third step
  // without a partner begins nothing. With x the same as s, the first xor changes x before the
  // second step reads it. With t the same as s, the first word destroys the value that is to be
  // shifted.
  const Case cases[] = {
      {"two steps", joined(step, step), {0}},
      {"the shift first, the and's and the xor's operands the other way round", joined(step, shift_first), {0}},
      {"three steps: the first two", joined(joined(step, step), step), {0}},
      {"four steps: two pairs", joined(joined(step, step), joined(step, step)), {0, 10}},
      {"one step", step, {}},
      {"a block start at the second step", joined(step, step), {}, 5},
      {"a block start at the last xor", joined(step, step), {}, 9},
      {"x changed in the second step", joined(step, crc_step(10, 9, 7)), {}},
      {"x the same as s", joined(crc_step(10, 9, 9), crc_step(10, 9, 9)), {}},
      {"t the same as s", joined(crc_step(9, 9, 6), crc_step(9, 9, 6)), {}},
      {"the xor into another register",
       joined({clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6), srwi_1(9, 9), xor_(11, 9, 10)}, step),
       {}},
      {"no shift", joined({clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6), addi(11, 11, 1), xor_(9, 9, 10)}, step), {}},
      {"the shift of another register",
       joined({clrlwi_31(10, 9), neg(10, 10), and_(10, 10, 6), srwi_1(11, 11), xor_(9, 9, 10)}, step),
       {}},
  };
  for (const Case& c : cases) {
    const TestBlock block = test_block(kPage, c.words, c.start);
    const SelectRoles roles = low_bit_selects(block.words, block.starts);
    std::vector<u32> steps;
    for (u32 k = 0; k < roles.role.size(); ++k) {
      // Only the first word of a pair is expected to carry this role, so a pair adds one index to
      // the list.
      if (roles.role[k] == SelectRole::kSteps) steps.push_back(k);
    }
    EXPECT_EQ(steps, c.steps) << c.what;
  }
}

// Steps given back (a hook site among their words) are their two selects again, with their own shifts and
// xors.
TEST(PageSelects, DroppedCrcStepsAreTheirTwoSelectsAgain) {
  const TestBlock block = test_block(kPage, joined(crc_step(), crc_step()));
  SelectRoles roles = low_bit_selects(block.words, block.starts);
  // Dropping is only meaningful at a word that begins a pair, so the test stops here if none was
  // found.
  ASSERT_EQ(roles.role[0], SelectRole::kSteps);
  drop_crc_steps(roles, 0);
  using enum SelectRole;
  // In each step the first three words are the select again, and the shift and the xor, words 3
  // and 4 and then 8 and 9, have no role.
  EXPECT_EQ(roles.role, (std::vector{kFirst, kRest, kRest, kNone, kNone, kFirst, kRest, kRest, kNone, kNone}));
}

}  // namespace
}  // namespace sablon::translator
