/*
 * Checks the support layer beneath the DSP code: state serialisation, log and alert printing,
 * boolean parsing and checksums. The tests share no state. Those that look at printed text create
 * a CapturedOutput before the first print and then compare its lines in order. The checksum tests
 * also cover the helper that builds fake microcode for a wanted selector.
 */
#include <gtest/gtest.h>

#include <array>

#include "dsp/hash.hpp"
#include "dsp/log.hpp"
#include "dsp/pointer_wrap.hpp"
#include "dsp/settings.hpp"
#include "dsp_machine.hpp"

namespace {

TEST(DspPointerWrap, RoundTripsValuesInOrderAndMeasuresFirst) {
  u32 a = 0x11223344;
  bool b = true;
  std::array<u16, 3> c{1, 2, 3};
  auto measure = PointerWrap::measurer(9);
  measure.Do(a);
  measure.Do(b);
  measure.DoArray(c);
  // The position counts from the starting offset, so it ends as the full block size: 9 + 4 for the
  // u32, 1 for the bool and 6 for three u16s with no length in front, giving 20.
  EXPECT_EQ(measure.position(), 9u + 4 + 1 + 6);

  std::vector<u8> block(measure.position());
  auto writer = PointerWrap::writer(block, 9);
  writer.Do(a);
  writer.Do(b);
  writer.DoArray(c);
  EXPECT_TRUE(writer.IsWriteMode());
  EXPECT_EQ(block[9 + 4], 1);

  u32 a2 = 0;
  bool b2 = false;
  std::array<u16, 3> c2{};
  block[9 + 4] = 7;  // any non-zero byte reads as true
  auto reader = PointerWrap::reader(block, 9);
  reader.Do(a2);
  reader.Do(b2);
  reader.DoArray(c2);
  EXPECT_TRUE(reader.IsReadMode());
  EXPECT_EQ(reader.position(), block.size());
  EXPECT_EQ(a2, a);
  EXPECT_TRUE(b2);
  EXPECT_EQ(c2, c);
}

TEST(DspPointerWrap, ShortInputDropsToMeasuringAndAssignsNothing) {
  const std::array<u8, 3> bytes{1, 2, 3};
  auto reader = PointerWrap::reader(bytes);
  u32 word = 0xDEADBEEF;
  u8 byte = 0x55;
  reader.Do(word);
  // A u32 does not fit in three bytes, so the reader stops assigning but keeps counting: 4 for the
  // word, then 1 for the byte, which makes the final position 5.
  EXPECT_TRUE(reader.IsMeasureMode());
  reader.Do(byte);
  EXPECT_EQ(word, 0xDEADBEEFu);
  EXPECT_EQ(byte, 0x55);
  EXPECT_EQ(reader.position(), 5u);
}

TEST(DspPointerWrap, RefusedModeTouchesNothingButAdvances) {
  std::array<u8, 4> bytes{9, 9, 9, 9};
  auto reader = PointerWrap::reader(bytes);
  reader.SetMode(PointerWrap::Mode::Refused);
  u16 value = 1;
  reader.Do(value);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(reader.position(), 2u);
  EXPECT_EQ(reader.GetMode(), PointerWrap::Mode::Refused);
}

TEST(DspLog, PrintsErrorsWarningsAndNoticesWithTheirOrigin) {
  dsp_test::CapturedOutput output;
  // Keep this call and the __LINE__ statement on adjacent lines: the expected origin is worked out
  // as the line just before that statement.
  DSP::LogWarning("voice {} is {:04x}", 3, 0xAB);
  const int line = __LINE__ - 1;
  DSP::LogInfo("never shown {}", 1);
  DSP::LogError("broken");
  DSP::LogNotice("noted");
  // Four calls give three lines because the info message is dropped.
  ASSERT_EQ(output.lines.size(), 3u);
  EXPECT_EQ(output.lines[0], fmt::format("[dsp-log] {}:{} voice 3 is 00ab", Common::UnitName(__FILE__), line));
  EXPECT_TRUE(output.lines[1].ends_with(" broken"));
  EXPECT_TRUE(output.lines[2].starts_with("[dsp-log] "));
}

TEST(DspLog, AlertsPrintAndAnswerWithoutAsking) {
  dsp_test::CapturedOutput output;
  EXPECT_FALSE(DSP::Alert("plain {:08x}", 0x12u));
  EXPECT_TRUE(DSP::AlertYesNo("question"));
  Core::DisplayMessage("shown", 3000);
  ASSERT_EQ(output.lines.size(), 3u);
  EXPECT_TRUE(output.lines[0].starts_with("[dsp-alert] "));
  EXPECT_TRUE(output.lines[0].ends_with(" plain 00000012"));
  EXPECT_EQ(output.lines[2], "[dsp-hle] shown");
}

TEST(DspSettings, ParsesOnlyTheListedBooleanSpellings) {
  for (const char* text : {"1", "true", "True", "TRUE"}) {
    bool value = false;
    EXPECT_TRUE(Common::TryParse(text, &value)) << text;
    EXPECT_TRUE(value) << text;
  }
  for (const char* text : {"0", "false", "False", "FALSE"}) {
    bool value = true;
    EXPECT_TRUE(Common::TryParse(text, &value)) << text;
    EXPECT_FALSE(value) << text;
  }
  for (const char* text : {"yes", "tRUE", "fAlse", "", " 1"}) {
    // Starting from true shows that a refused spelling leaves the target alone; a parser that
    // wrote false before failing would be caught.
    bool value = true;
    EXPECT_FALSE(Common::TryParse(text, &value)) << text;
    EXPECT_TRUE(value) << text;
  }
  std::string mixed = "DumpUCode";
  Common::ToLower(mixed);
  EXPECT_EQ(mixed, "dumpucode");
}

TEST(DspSettings, MicrocodeDumpingIsOffAndThereAreNoFiles) {
  EXPECT_FALSE(Config::Get(Config::MAIN_DUMP_UCODE));
  std::string text;
  EXPECT_FALSE(File::ReadFileToString("anything", text));
  EXPECT_TRUE(File::GetUserPath(0).empty());
}

TEST(DspHash, MicrocodeChecksumRotatesAfterEveryByte) {
  const std::array<u8, 3> abc{'a', 'b', 'c'};
  const std::array<u8, 1> one{1};
  // Each byte is XORed in, then the sum rotates left by 3: 0x61 gives 0x308, XOR 0x62 and rotate
  // gives 0x1B50, XOR 0x63 and rotate gives 0xD998.
  EXPECT_EQ(Common::HashEctor(abc), 0x0000D998u);
  EXPECT_EQ(Common::HashEctor(one), 0x00000008u);
  EXPECT_EQ(Common::HashEctor({}), 0u);
  // Adler-32 of "Wikipedia", the format's own worked example.
  const std::string wiki = "Wikipedia";
  EXPECT_EQ(Common::HashAdler32({reinterpret_cast<const u8*>(wiki.data()), wiki.size()}), 0x11E60398u);
}

TEST(DspHash, MadeUpCodeHitsAnySelector) {
  for (const u32 selector : {0x00000000u, 0xFFFFFFFFu, 0xDD7E72D5u, 0x4E8A8B21u, 0x80000001u}) {
    EXPECT_EQ(Common::HashEctor(dsp_test::code_with_checksum(selector)), selector) << std::hex << selector;
  }
}

}  // namespace
