/*
 * Pins down the assembler's output word by word, its error codes and messages, and its agreement
 * with the disassembler. Most tests hand source text to small helpers that build a new assembler
 * for each call, so labels and errors do not carry over. The last test goes full circle: it
 * disassembles each possible first word, assembles the text again and compares the bits that carry
 * meaning. File access is replaced for the include test only, which resets it at the end.
 */
#include "dsp/tools/assembler.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dsp/settings.hpp"
#include "dsp/tools/disassembler.hpp"

namespace {

struct Result {
  bool ok = false;
  std::vector<u16> words;
  DSP::AssemblerError error = DSP::AssemblerError::OK;
  std::string message;
};

// With tolerate set, some faulty input still yields words, as the 12A3 case among the expressions
// shows.
Result assemble(const std::string& text, bool tolerate = false) {
  DSP::AssemblerSettings settings;
  settings.tolerate_errors = tolerate;
  DSP::DSPAssembler assembler(settings);
  Result r;
  r.ok = assembler.Assemble(text, r.words);
  r.error = assembler.GetError();
  r.message = assembler.GetErrorString();
  return r;
}

// Records a failure without ending the test, so the caller's comparison still runs on whatever
// words came back.
std::vector<u16> words(const std::string& text) {
  const Result r = assemble(text);
  EXPECT_TRUE(r.ok) << text << "\n" << r.message;
  return r.words;
}

DSP::AssemblerError error_of(const std::string& text) {
  const Result r = assemble(text);
  EXPECT_FALSE(r.ok) << text;
  return r.error;
}

using E = DSP::AssemblerError;

TEST(DspAssembler, InstructionsAndExtensions) {
  EXPECT_EQ(words("lri $ar0, #0x10"), (std::vector<u16>{0x0080, 0x0010}));
  EXPECT_EQ(words("LRI $AR0, #0X10"), (std::vector<u16>{0x0080, 0x0010}));
  // CW without an operand emits 0.
  EXPECT_EQ(words("CW 0x1234\nCW\nCWX 5"), (std::vector<u16>{0x1234, 0x0000, 0x0005}));
  EXPECT_EQ(words("S15\nS16\nS40"), (std::vector<u16>{0x8D00, 0x8E00, 0x8F00}));
  // ADDR ACC0 += AX0.L, with MV AX0.H <- AC1.L in the low byte of the same word.
  EXPECT_EQ(words("ADDR'MV $ACC0, $AX0.L : $AX0.H, $AC1.L"), (std::vector<u16>{0x4000 | 0x10 | (2 << 2) | 1}));
  EXPECT_EQ(words("MADDC $AC1.M, $AX1.H"), (std::vector<u16>{0xEB00}));
  EXPECT_EQ(words("ADDPAXZ $ACC1, $AX0"), (std::vector<u16>{0xF900}));
  EXPECT_EQ(words("CLRL $AC1.L"), (std::vector<u16>{0xFD00}));
  // The shift amount is a signed six-bit field: -1 becomes 0x3F, and 0x1580 | 0x3F is 0x15BF.
  EXPECT_EQ(words("ASL $ACC1, #-1"), (std::vector<u16>{0x15BF}));
  // The instruction word keeps only the low byte of the address, 0xFE here. The next case reaches
  // the same word through the register's name.
  EXPECT_EQ(words("SRS @0xFFFE, $AC0.M"), (std::vector<u16>{0x2EFE}));
  EXPECT_EQ(words("SRS @CMBH, $AC0.M"), (std::vector<u16>{0x2EFE}));
  EXPECT_EQ(words("LRRI $AX0.H, $AR3"), (std::vector<u16>{0x1900 | 0x60 | 0x1A}));
}

TEST(DspAssembler, LabelsDirectivesAndComments) {
  EXPECT_EQ(words("X: EQU 5\nLRIS $AX0.L, #X"), (std::vector<u16>{0x0805}));
  EXPECT_EQ(words("ORG 0x10"), std::vector<u16>(16, 0));
  EXPECT_EQ(words("  NOP\nLOOP: JMP LOOP\n"), (std::vector<u16>{0x0000, 0x029F, 0x0001}));
  // A label may be used before it is defined. JMP takes two words and NOP one, which puts LATER at
  // 3.
  EXPECT_EQ(words("JMP LATER\nNOP\nLATER: HALT"), (std::vector<u16>{0x029F, 0x0003, 0x0000, 0x0021}));
  EXPECT_EQ(words("NOP /* a\nHALT ; still comment\n stop */ HALT // end\nHALT"),
            (std::vector<u16>{0x0000, 0x0021, 0x0021}));
  // Defining a label again is accepted when the value is the same, here 0 both times. Further down
  // the second A would be 1 instead of 0, which is an error.
  EXPECT_EQ(words("A: NOP\nORG 0\nA: NOP"), (std::vector<u16>{0x0000, 0x0000}));
  // Source that produces no words at all counts as a failure, even though each of its lines is
  // valid.
  EXPECT_FALSE(assemble("// nothing\nX: EQU 3\nY:").ok);
  EXPECT_EQ(error_of("EQU 5\nNOP"), E::UnknownOpcode);
  EXPECT_EQ(error_of("A: NOP\nA: NOP"), E::LabelAlreadyExists);
  EXPECT_EQ(error_of("ORG 0x12\nWARNPC 0x10"), E::PCOutOfRange);
  EXPECT_NE(assemble("ORG 0x12\nWARNPC 0x10").message.find("WARNPC at 0x0012, expected 0x0010 or less"),
            std::string::npos);
  EXPECT_EQ(words("SEGMENT \"DATA\"\nCW 1\nSEGMENT \"CODE\"\nCW 2"), (std::vector<u16>{0x0002, 0x0000}));
}

TEST(DspAssembler, Expressions) {
  struct Case {
    const char* expression;
    u16 value;
  };
  // The cases fix grouping and number forms. Minus and division group from the left: (8-2)-1 is 5.
  // & binds tighter than |: (6&3)|8 is 10, while 6&(3|8) would be 2. A leading zero does not mean
  // octal, and 0' starts a binary number. A negative result is cut to sixteen bits, so -6 becomes
  // 0xFFFA.
  const std::vector<Case> cases{
      {"8-2-1", 5}, {"16/4/2", 2}, {"5--3", 8},   {"2*3+1", 7}, {"(1+2)*3", 9},   {"0X1F", 31},         {"0'1010", 10},
      {"012", 12},  {"0Z", 0},     {"6&3|8", 10}, {"-X+7", 2},  {"2*-3", 0xFFFA}, {"0x7fff*2", 0xFFFE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(words(std::string("X: EQU 5\nCW ") + c.expression), std::vector<u16>{c.value}) << c.expression;
  }
  // A tolerated bad digit counts as 0 but keeps its place: 12, then 120, then 1203.
  EXPECT_EQ(assemble("CW 12A3", true).words, std::vector<u16>{1203});
  EXPECT_EQ(error_of("CW 12A3"), E::IncorrectDecimal);
  EXPECT_EQ(error_of("CW 5/0"), E::NumberOutOfRange);
  // The quotient 0x80000000 does not fit a signed 32-bit number, so this division is refused just
  // like one by zero.
  EXPECT_EQ(error_of("CW 0x80000000/-1"), E::NumberOutOfRange);
  EXPECT_EQ(error_of("CW (1+2"), E::NoMatchingBrackets);
  for (const char* unopened : {"CW 5)", "CW (1))"}) {
    // For a closing bracket too many, the message is looked for on stderr. The capture is closed
    // before the next round opens a new one.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(assemble(unopened).ok);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("ERROR: No matching brackets\n"), std::string::npos)
        << unopened;
  }
  // A negative difference is a 17-bit number, too wide for sixteen bits.
  EXPECT_EQ(error_of("LRI $AR0, #3-5"), E::NumberOutOfRange);
}

TEST(DspAssembler, OperandErrors) {
  EXPECT_EQ(error_of("LRRI $AX0.H, @$4"), E::InvalidRegister);
  EXPECT_EQ(words("LRRI $AX0.H, $AR0"), (std::vector<u16>{0x191A}));
  EXPECT_EQ(error_of("MRR @5, $AR0"), E::WrongParameter);
  EXPECT_EQ(error_of("LRI $AR0"), E::NotEnoughParameters);
  EXPECT_EQ(error_of("NOP $AR0"), E::WrongParameter);  // after "Too many parameters"
  EXPECT_EQ(error_of("FOO"), E::UnknownOpcode);
  EXPECT_EQ(error_of("LRI'MV $AR0, #1"), E::CantExtendOpcode);
  EXPECT_EQ(error_of("NOP : $AR0"), E::ExtensionParamsOnNonExtendableOpcode);
  EXPECT_EQ(error_of("XORR'LS $AC0.M, $AX0.H : $AX0.L, $AC0.M"), E::CantExtendOpcode);
  EXPECT_EQ(error_of("LRI $AR0, #FOO"), E::UndefinedLabel);
  EXPECT_EQ(error_of("ADD $AX0.L, $ACC1"), E::WrongParameterExpectedAccumulator);
  EXPECT_EQ(error_of("LRIS $AR0, #1"), E::InvalidRegister);
  EXPECT_EQ(error_of("INCLUDE 5"), E::ExpectedParamStr);

  // The field holds -32 to 31, so 32 is the first value too large.
  const Result shift = assemble("LSL $ACC0, #32");
  EXPECT_EQ(shift.error, E::NumberOutOfRange);
  EXPECT_NE(shift.message.find("Value must be from -0x20 to 0x1f, was 0x20\n"), std::string::npos);
  const Result bit = assemble("SBSET #8");
  EXPECT_NE(bit.message.find("Value must be from 0x0 to 0x7, was 0x8\n"), std::string::npos);
  // Lines count from 1, and the message quotes the source line with its indentation.
  const Result undefined = assemble("NOP\nNOP\n  LRI $AR0, #FOO");
  EXPECT_EQ(undefined.message, "At line 3:\n  LRI $AR0, #FOO\nERROR: Label not defined: FOO\n\n");
}

TEST(DspAssembler, NeverReportsAPartialProgramAsSuccess) {
  // A marker value: a failed call must leave the caller's vector as it was, although the NOP ahead
  // of the overlong line is valid.
  std::vector<u16> kept{0xAAAA};
  DSP::DSPAssembler assembler(DSP::AssemblerSettings{});
  EXPECT_FALSE(assembler.Assemble("NOP\n" + std::string(1100, 'N') + "\nHALT", kept));
  EXPECT_EQ(assembler.GetError(), E::UnknownError);
  EXPECT_EQ(kept, std::vector<u16>{0xAAAA});

  // Values that use a later label are 0 in the first pass; the second pass notices.
  EXPECT_EQ(error_of("X: EQU LATER\nLRIS $AX0.L, #X\nLATER: NOP"), E::LabelAlreadyExists);
  // In the first pass LATER counts as 0, so ORG goes to 0 and LATER lands on 1. The second pass
  // starts at 1 and finds LATER at 2, and that mismatch is the error.
  EXPECT_EQ(error_of("ORG LATER\nNOP\nLATER: NOP"), E::LabelAlreadyExists);
  EXPECT_EQ(error_of("ORG 0x10000\nNOP"), E::PCOutOfRange);
  // Moving back below the counted size still writes every word inside the output.
  EXPECT_EQ(words("ORG 5\nCW 7\nORG 2\nORG 1\nCW 9"), (std::vector<u16>{0, 9, 0, 0, 0, 7}));
  EXPECT_EQ(error_of("INCLUDE \"missing.s\""), E::UnknownError);
}

TEST(DspAssembler, IncludeReadsThroughTheFileServicesWithADepthLimit) {
  std::map<std::string, std::string> files{{"lib/part.s", "HALT\n"}, {"self.s", "NOP\nINCLUDE \"self.s\"\n"}};
  // The lambda holds a reference to the local map, so it must not stay installed once this test
  // returns. The checks below are non-fatal, which means the reset at the end is reached even when
  // one of them fails.
  File::SetFileServices({[&](const std::filesystem::path& path, std::string& out) {
                           const auto it = files.find(path.string());
                           if (it == files.end()) return false;
                           out = it->second;
                           return true;
                         },
                         {}});
  EXPECT_EQ(words("NOP\nINCDIR \"lib\"\nINCLUDE \"part.s\"\nNOP"), (std::vector<u16>{0x0000, 0x0021, 0x0000}));
  // The file includes itself, so only the depth limit ends the recursion.
  const Result loop = assemble("INCLUDE \"self.s\"");
  EXPECT_FALSE(loop.ok);
  EXPECT_NE(loop.message.find("of included file self.s"), std::string::npos);
  File::SetFileServices({});
}

// Bits of `word` that decide its meaning: fixed bits and operand fields of its instruction and extension.
u16 meaningful_bits(u16 word) {
  // Bits outside this mask do not show in the disassembled text and may come back different, so
  // the round trip must not compare them. A word without an instruction has to match in full.
  const DSP::DSPOPCTemplate* opc = DSP::FindOpInfoByOpcode(word);
  if (opc == nullptr) return 0xFFFF;
  u16 bits = opc->mask;
  // Operands in the second word are left out; the caller compares that word separately.
  for (const auto& o : opc->operand_list()) bits |= o.word == 0 ? o.mask : 0;
  if (!opc->extended) return bits;
  // Opcodes that begin with 3 give the extension seven bits, the other extendable ones eight.
  const u16 field = (opc->opcode >> 12) == 3 ? 0x7F : 0xFF;
  const u16 selector = DSP::extension_selector(word);
  if (selector == 0) return bits | field;  // a zero field means no extension
  const DSP::DSPOPCTemplate* ext = DSP::FindExtOpInfoByOpcode(selector);
  u16 ext_bits = ext->mask;
  for (const auto& o : ext->operand_list()) ext_bits |= o.mask;
  // Inside the extension field the extension's own mask replaces that of the main instruction;
  // outside it the main one stays.
  return static_cast<u16>((bits & ~field) | (ext_bits & field));
}

TEST(DspAssembler, EveryFirstWordSurvivesDisassemblyAndAssembly) {
  DSP::AssemblerSettings print;
  print.symbolic_registers = true;
  const DSP::DSPDisassembler disassembler(print);
  // A 32-bit counter is needed: a u16 would wrap from 0xFFFF to 0 and the loop would never end.
  for (u32 w = 0; w < 0x10000; ++w) {
    // The second word serves instructions that take two. Afterwards pc is 1 or 2, the number of
    // words used, which the assembled size must equal before back[1] may be read.
    const std::vector<u16> code{static_cast<u16>(w), 0x1234};
    u16 pc = 0;
    std::string text;
    ASSERT_TRUE(disassembler.DisassembleOpcode(code, &pc, text));
    DSP::DSPAssembler assembler(DSP::AssemblerSettings{});
    std::vector<u16> back;
    ASSERT_TRUE(assembler.Assemble(text, back)) << std::hex << w << ": " << text;
    ASSERT_EQ(back.size(), pc) << text;
    const u16 care = meaningful_bits(static_cast<u16>(w));
    ASSERT_EQ(back[0] & care, w & care) << std::hex << w << ": " << text << " -> " << back[0];
    if (pc == 2) {
      ASSERT_EQ(back[1], 0x1234) << text;
    }
  }
}

}  // namespace
