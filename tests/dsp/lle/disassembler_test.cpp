/*
 * Compares the disassembler's text with exact expected lines, spacing included. One settings
 * object produces full listings with address and words, the other bare instructions; single
 * instructions go through a helper and whole buffers through Disassemble. The tests with the
 * largest buffers turn on positions being reduced to 15 bits, so that longer code reads its
 * beginning again.
 */
#include "dsp/tools/disassembler.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

DSP::AssemblerSettings listing_settings() {
  DSP::AssemblerSettings s;
  s.show_words = true;
  s.show_address = true;
  s.symbolic_addresses = true;
  s.symbolic_registers = true;
  s.lowercase_mnemonics = true;
  return s;
}

DSP::AssemblerSettings plain_settings() {
  DSP::AssemblerSettings s;
  s.symbolic_registers = true;
  return s;
}

// The position is the helper's own copy and the success result is dropped, so callers judge the
// text alone.
std::string one(const DSP::AssemblerSettings& settings, std::vector<u16> words, u16 pc = 0) {
  std::string text;
  DSP::DSPDisassembler(settings).DisassembleOpcode(words, &pc, text);
  return text;
}

TEST(DspDisassembler, ListingLines) {
  const std::vector<u16> code{0x0080, 0x1234, 0x4C19, 0x0020};
  std::string text;
  ASSERT_TRUE(DSP::DSPDisassembler(listing_settings()).Disassemble(code, text));
  // The two-word lri moves the next line to 0002. An unknown word is printed as raw data and does
  // not make the whole call fail.
  EXPECT_EQ(text,
            "0000 0080 1234 lri         $AR0, #0x1234\n"
            "0002 4c19      add'mv      $ACC0, $ACC1 : $AX0.H, $AC1.L\n"
            "0003 0020      cw          0x0020\t\t; *** UNKNOWN OPCODE ***\n");
}

TEST(DspDisassembler, OperandForms) {
  const auto s = plain_settings();
  struct Case {
    std::vector<u16> words;
    const char* text;
  };
  const std::vector<Case> cases{
      {{0x14BF}, "ASL         $ACC0, #-1"},  // six-bit immediates are signed
      {{0x1401}, "LSL         $ACC0, #1"},
      {{0x08FF}, "LRIS        $AX0.L, #0xff"},
      {{0x2CFE}, "SRS         @0xfffe, $AC0.L"},  // short addresses are sign-extended
      {{0x3000}, "XORR        $AC0.M, $AX0.H"},   // bit 7 clear, no extension
      {{0x3080}, "XORC        $AC0.M, $AC1.M"},   // the other accumulator is implied
      {{0x4C00}, "ADD         $ACC0, $ACC1"},
      {{0x4C01}, "ADD'XXX     $ACC0, $ACC1 : 0x0001"},
      {{0xE900}, "MADDC       $AC0.M, $AX1.H"},
      {{0xF900}, "ADDPAXZ     $ACC1, $AX0"},
      {{0xFA00}, "ADDPAXZ     $ACC0, $AX1"},
      {{0xFD00}, "CLRL        $AC1.L"},
      {{0x1700 | 0x60 | 0xF}, "JMPR        $AR3"},
      {{0x02DF}, "RET         "},
      {{0x8100 | 0x0800 | 0x43}, "CLR'L       $ACC1 : $AX0.L, @$AR3"},
      {{0x1883}, "LRRD        $AR3, @$AR0"},
  };
  for (const auto& c : cases) EXPECT_EQ(one(s, c.words), c.text) << std::hex << c.words[0];

  auto symbolic = s;
  symbolic.symbolic_addresses = true;
  EXPECT_EQ(one(symbolic, {0x2CFE}), "SRS         @CMBH, $AC0.L");
  // The number after an unknown extension is not an address, so it stays a number.
  EXPECT_EQ(one(symbolic, {0x4C01}), "ADD'XXX     $ACC0, $ACC1 : 0x0001");
  auto numbered = s;
  numbered.symbolic_registers = false;
  numbered.use_tabs = true;
  EXPECT_EQ(one(numbered, {0x4C00}), "ADD\t$32, $33");
}

TEST(DspDisassembler, EndsOfTheBuffer) {
  const DSP::DSPDisassembler d(listing_settings());
  std::string text;
  EXPECT_TRUE(d.Disassemble({}, text));
  EXPECT_EQ(text, "");

  std::vector<u16> lri{0x0080};
  EXPECT_FALSE(d.Disassemble(lri, text));
  EXPECT_EQ(text, "0000 0080 ???? ; Insufficient data for large immediate\n");

  u16 pc = 5;
  text.clear();
  EXPECT_FALSE(d.DisassembleOpcode(lri, &pc, text));
  // A position outside the words must not move when the call fails.
  EXPECT_EQ(pc, 5);
  EXPECT_EQ(text, "; outside memory");

  std::vector<u16> huge(0x10000, 0);
  text.clear();
  EXPECT_FALSE(d.Disassemble(huge, text));
  EXPECT_EQ(text, "; code too large for 16-bit addressing\n");

  // One word fewer than the refused size. The lri reads two words at 0xFFFE, and the next position
  // would be 0x10000, which a u16 cannot hold, so the walk has to end there; the address is
  // printed reduced, as 7ffe.
  huge.resize(0xFFFF);
  huge[0x7FFE] = 0x0080;  // read again at 0xFFFE, its second word takes the walk past 16 bits
  text.clear();
  EXPECT_TRUE(d.Disassemble(huge, text));
  EXPECT_EQ(text.substr(text.size() - 41), "7ffe 0080 0000 lri         $AR0, #0x0000\n");
}

TEST(DspDisassembler, PositionsWrapAt32KWords) {
  std::vector<u16> code(0x8001, 0x0000);
  code[0] = 0x0021;
  std::string text;
  ASSERT_TRUE(DSP::DSPDisassembler(listing_settings()).Disassemble(code, text));
  // rfind looks for the last match, so the listing's first line is not the one that counts.
  EXPECT_NE(text.rfind("0000 0021      halt"), 0u);  // the word at 0x8000 reads as the first one again
}

}  // namespace
