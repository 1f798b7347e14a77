/*
 * Checks the conversions between DSP code words, big-endian byte strings, assembler text and files
 * against exact strings. File access goes through services shared by the whole process: without a
 * FakeFiles object nothing stands behind them and saving fails, and with one the files land in a
 * map that the test can read. Comparison reports are read back by capturing standard output around
 * each call, so the wording of the messages is part of what is tested.
 */
#include "dsp/tools/code_util.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dsp/settings.hpp"

namespace {

// Files of the DSP code's file services, in memory for one test.
class FakeFiles {
 public:
  // Both lambdas hold this object's address, so it must stay in place for as long as the services
  // are installed.
  FakeFiles() {
    File::SetFileServices({[this](const std::filesystem::path& path, std::string& out) {
                             const auto it = files.find(path.string());
                             if (it == files.end()) return false;
                             out = it->second;
                             return true;
                           },
                           [this](const std::filesystem::path& path, std::string_view text) {
                             files[path.string()] = std::string(text);
                             return true;
                           }});
  }
  // Takes the lambdas out again before the map dies; otherwise later file calls in the process
  // would reach a destroyed object.
  ~FakeFiles() { File::SetFileServices({}); }
  std::map<std::string, std::string> files;
};

TEST(DspCodeUtil, BigEndianBytesAndFiles) {
  const std::vector<u16> code{0x1234, 0xABCD};
  EXPECT_EQ(DSP::CodeToBinaryStringBE(code), std::string("\x12\x34\xAB\xCD", 4));
  // The odd fifth byte 0x77 makes no whole word and is dropped.
  EXPECT_EQ(DSP::BinaryStringBEToCode(std::string("\x12\x34\xAB\xCD\x77", 5)), code);
  EXPECT_TRUE(DSP::BinaryStringBEToCode("\x01").empty());

  EXPECT_FALSE(DSP::SaveBinary(code, "code.bin"));  // the program has no files behind the services
  EXPECT_FALSE(DSP::LoadBinary("code.bin").has_value());
  FakeFiles files;
  EXPECT_TRUE(DSP::SaveBinary(code, "code.bin"));
  EXPECT_EQ(DSP::LoadBinary("code.bin"), code);
}

TEST(DspCodeUtil, CompareReportsDifferencesAndExtraWords) {
  const std::vector<u16> three{0x0080, 0x0010, 0x0021};
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(DSP::Compare(three, three));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Equal instruction words: 3 / 3\n");

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(DSP::Compare({}, {}));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Equal instruction words: 0 / 0\n");

  const std::vector<u16> two{0x0080, 0x0010};
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(DSP::Compare(two, three));
  const std::string longer = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(longer.substr(0, 24), "Size difference! 1=2 2=3");
  EXPECT_NE(longer.find("Extra code words:\n!! 0002 : 0021 - halt"), std::string::npos);
  // The count covers the shorter length, so the extra third word is not in the total.
  EXPECT_NE(longer.find("Equal instruction words: 2 / 2\n"), std::string::npos);

  // A differing immediate: the two-word instruction before it is shown as well.
  const std::vector<u16> other{0x0080, 0x0011, 0x0021};
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(DSP::Compare(three, other));
  const std::string immediate = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(immediate.find("!! 0001 : 0010 vs 0011"), std::string::npos);
  EXPECT_NE(immediate.find(
                "   (or 0000 : 0080 0010 vs 0080 0011 - lri         $AR0, #0x0010  vs  lri         $AR0, #0x0011)\n"),
            std::string::npos)
      << immediate;
}

TEST(DspCodeUtil, AssembleAndDisassembleWholePrograms) {
  std::vector<u16> code{0xFFFF};
  EXPECT_FALSE(DSP::Assemble("FOO", code));
  // A failed assembly must leave the caller's vector as it was, which the 0xFFFF marks.
  EXPECT_EQ(code, std::vector<u16>{0xFFFF});
  ASSERT_TRUE(DSP::Assemble("lri $ar0, #0x10\nhalt", code));
  EXPECT_EQ(code, (std::vector<u16>{0x0080, 0x0010, 0x0021}));
  std::string text;
  EXPECT_FALSE(DSP::Disassemble({}, false, text));
  ASSERT_TRUE(DSP::Disassemble(code, false, text));
  EXPECT_EQ(text, "0080 0010 lri         $AR0, #0x0010\n0021      halt        \n");
}

TEST(DspCodeUtil, DumpsAMicrocodeAndItsDisassembly) {
  const std::vector<u8> bytes{0x00, 0x80, 0x00, 0x10, 0x00, 0x21};
  EXPECT_FALSE(DSP::DumpDSPCode(bytes.data(), bytes.size(), 0x1a2b3c4d));  // nothing behind the services
  FakeFiles files;
  ASSERT_TRUE(DSP::DumpDSPCode(bytes.data(), bytes.size(), 0x1a2b3c4d));
  // The length is given because the bytes contain zeros, which would otherwise end the literal at
  // once.
  EXPECT_EQ(files.files["DSP_UC_1A2B3C4D.bin"], std::string("\x00\x80\x00\x10\x00\x21", 6));
  EXPECT_EQ(files.files["DSP_UC_1A2B3C4D.txt"],
            "0000 0080 0010 lri         $AR0, #0x0010\n0002 0021      halt        \n");
  files.files.clear();
  // One byte is too short for a word: the raw dump is still written, but there is nothing to
  // disassemble, so the call fails without a text file.
  EXPECT_FALSE(DSP::DumpDSPCode(bytes.data(), 1, 0x5));
  EXPECT_EQ(files.files.count("DSP_UC_00000005.bin"), 1u);
  EXPECT_EQ(files.files.count("DSP_UC_00000005.txt"), 0u);
}

}  // namespace
