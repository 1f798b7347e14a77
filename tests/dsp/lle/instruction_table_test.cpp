/*
 * Checks the instruction table and its lookups: the direct lookup against a linear search, the
 * coverage of the word space, the properties of the rows, the choice of extension and the name
 * helpers. The table is initialised once for the whole suite and the tests then only read it, so
 * they do not depend on each other's order. Several results are compared as pointers, which
 * demands the very same row and not just an equal one.
 */
#include "dsp/lle/instruction_table.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class InstructionTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { DSP::InitInstructionTable(); }
};

TEST_F(InstructionTable, DirectLookUpAgreesWithTheFirstMatchingRowForEveryWord) {
  for (u32 w = 0; w < 0x10000; ++w) {
    const DSP::DSPOPCTemplate* linear = DSP::FindOpInfoByOpcode(static_cast<u16>(w));
    const DSP::DSPOPCTemplate* direct = DSP::GetOpTemplate(static_cast<u16>(w));
    // The search gives null for a word that no row matches, where the direct lookup gives the
    // address of cw, so null is mapped to cw before comparing.
    ASSERT_EQ(direct, linear != nullptr ? linear : &DSP::cw) << std::hex << w;
  }
}

TEST_F(InstructionTable, MainRowsNeverOverlapAndLeaveExactlyTheKnownGaps) {
  // The gaps of the instruction set, worked out from the data sheet rather than the table.
  const std::vector<std::pair<u16, u16>> gaps{
      {0x0020, 0x0020}, {0x0022, 0x003F}, {0x00A0, 0x00BF}, {0x0100, 0x01FF}, {0x0201, 0x020F}, {0x0221, 0x023F},
      {0x0241, 0x025F}, {0x0261, 0x026F}, {0x0281, 0x028F}, {0x02A1, 0x02AF}, {0x02C1, 0x02C9}, {0x02CC, 0x02CF},
      {0x02E0, 0x02EF}, {0x0301, 0x030F}, {0x0321, 0x033F}, {0x0341, 0x035F}, {0x0361, 0x037F}, {0x0381, 0x039F},
      {0x03A1, 0x03BF}, {0x03C1, 0x03FF}, {0x2A00, 0x2BFF}};
  std::vector<bool> is_gap(0x10000, false);
  std::size_t gap_count = 0;
  for (const auto& [from, to] : gaps) {
    for (u32 w = from; w <= to; ++w) is_gap[w] = true;
    // Both ends are inclusive, so 0x0022 to 0x003F adds 30. A word listed in two ranges would be
    // counted twice here but marked only once, which the fixed total below exposes.
    gap_count += to - from + 1u;
  }
  EXPECT_EQ(gap_count, 1215u);
  for (u32 w = 0; w < 0x10000; ++w) {
    int matches = 0;
    // Counting every match instead of stopping at the first shows that no word fits two rows, so
    // the order of the rows cannot affect decoding.
    for (const auto& t : DSP::s_opcodes) matches += t.matches(static_cast<u16>(w)) ? 1 : 0;
    ASSERT_EQ(matches, is_gap[w] ? 0 : 1) << std::hex << w;
    if (is_gap[w]) {
      ASSERT_EQ(DSP::GetOpTemplate(static_cast<u16>(w)), &DSP::cw);
    }
  }
}

TEST_F(InstructionTable, TableShapeHoldsWhatDecodersRelyOn) {
  for (const auto& t : DSP::s_opcodes) {
    SCOPED_TRACE(t.mnemonic);
    EXPECT_EQ(t.extended, t.opcode >= 0x3000);
    if (t.extended) {
      EXPECT_EQ(t.size, 1);
    }
    EXPECT_EQ(t.opcode & ~t.mask, 0);
    for (std::size_t i = t.operand_count; i < DSP::kMaxOperands; ++i) EXPECT_EQ(t.operands[i].mask, 0);
    for (std::size_t i = 0; i < t.operand_count; ++i) {
      // Operand fields lie outside the fixed bits, except the implied "other accumulator" kinds.
      const auto& o = t.operands[i];
      const bool implied =
          o.kind == DSP::OperandKind::AccumulatorMidOther || o.kind == DSP::OperandKind::AccumulatorOther;
      if (o.word == 0 && !implied) {
        EXPECT_EQ(o.mask & t.mask, 0) << i;
      }
      if (o.word == 1) {
        EXPECT_EQ(t.size, 2);
      }
    }
  }
  // These pin positions in the table, so inserting or removing a row above one of them fails here
  // even if every word still decodes correctly.
  EXPECT_STREQ(DSP::s_opcodes[21].mnemonic, "RET");
  EXPECT_STREQ(DSP::s_opcodes[78].mnemonic, "JMPX8");
  EXPECT_STREQ(DSP::s_opcodes[85].mnemonic, "JMP");
  EXPECT_STREQ(DSP::s_opcodes[117].mnemonic, "CALLR");
  EXPECT_STREQ(DSP::s_opcodes[229].mnemonic, "MOVPZ");
}

TEST_F(InstructionTable, ExtensionSelectionAndOverlaps) {
  for (u32 b = 0; b < 256; ++b) ASSERT_NE(DSP::FindExtOpInfoByOpcode(static_cast<u16>(b)), nullptr);
  // Without bit 7 the low byte 0xC3 becomes 0x43 and selects L. Under 0x40C3 the same byte is used
  // whole and selects LDAX.
  EXPECT_STREQ(DSP::GetExtOpTemplate(0x30C3)->mnemonic, "L");  // bit 7 belongs to the main opcode
  EXPECT_STREQ(DSP::GetExtOpTemplate(0x40C3)->mnemonic, "LDAX");
  // Bit 2 of the selector adds N, as in 0xC7, and bit 3 adds M, so 0xFF with both set is LDAXNM.
  EXPECT_STREQ(DSP::GetExtOpTemplate(0x40C7)->mnemonic, "LDAXN");
  EXPECT_STREQ(DSP::GetExtOpTemplate(0x40FF)->mnemonic, "LDAXNM");
  EXPECT_STREQ(DSP::GetExtOpTemplate(0x40C0)->mnemonic, "LD");
}

TEST_F(InstructionTable, NamesAndLabels) {
  EXPECT_EQ(DSP::FindOpInfoByName("NOP"), &DSP::s_opcodes[0]);
  // Names must match in case and in full: neither a lower-case spelling nor a prefix finds the
  // row.
  EXPECT_EQ(DSP::FindOpInfoByName("nop"), nullptr);
  EXPECT_EQ(DSP::FindOpInfoByName("NO"), nullptr);
  EXPECT_EQ(DSP::FindExtOpInfoByName("XXX"), &DSP::s_opcodes_ext[0]);
  EXPECT_EQ(DSP::pdname(0xFFFE), "CMBH");
  // An address without a label comes back as lower-case hex, padded to four digits.
  EXPECT_EQ(DSP::pdname(0xFFB0), "0xffb0");
  EXPECT_EQ(DSP::pdname(0x0010), "0x0010");
  EXPECT_EQ(DSP::pdname(0xFFA3), "COEF_A2_1");
  EXPECT_STREQ(DSP::pdregname(0x1E), "AC0.M");
  EXPECT_STREQ(DSP::pdregnamelong(0x0C), "Call stack");
  // Labels run without a hole from 0xFFA0, so an address minus 0xFFA0 is its index: entry 3 is
  // 0xFFA3, the COEF_A2_1 looked up above.
  for (std::size_t i = 0; i < DSP::pdlabels.size(); ++i) EXPECT_EQ(DSP::pdlabels[i].address, 0xFFA0 + i);
}

}  // namespace
