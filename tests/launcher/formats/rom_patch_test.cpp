// The IPS, IPS32 and BPS engines against patches written by the tests' own encoder.
#include "launcher/formats/rom_patch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/patch_encoder.hpp"

namespace {

using sablon::testing::bps_encode;
using sablon::testing::BpsAction;
using sablon::testing::ips_encode;
using sablon::testing::IpsRecord;

// The iterators do not convert to u8, so the braces pick the range constructor and the result
// holds the text's bytes, not two elements.
std::vector<u8> bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(IpsPatch, RecordsRunsAndGrowth) {
  const std::vector<u8> source = bytes("0123456789");
  struct Case {
    const char* name;
    std::vector<IpsRecord> records;
    bool wide;
    std::string expected;
  };
  // A record is an offset and its data, or an offset, no data, a run length and the byte to
  // repeat. Writing at 12 in a source of 10 bytes fills 10 and 11 with zeros, and a run of length
  // zero grows the output to its offset without writing its byte. The expected texts with zeros
  // need an explicit length, as a plain literal would end at the first one.
  const std::vector<Case> cases = {
      {"empty patch", {}, false, "0123456789"},
      {"record", {{2, bytes("ab")}}, false, "01ab456789"},
      {"run", {{1, {}, 3, 'z'}}, false, "0zzz456789"},
      {"zero-length run extends", {{12, {}, 0, 'q'}}, false, std::string("0123456789\0\0", 12)},
      {"past the end", {{12, bytes("xy")}}, false, std::string("0123456789\0\0xy", 14)},
      {"wide", {{3, bytes("W")}}, true, "012W456789"},
  };
  for (const Case& c : cases) {
    std::vector<u8> out;
    ASSERT_TRUE(ips_apply(source, ips_encode(c.records, c.wide), out)) << c.name;
    EXPECT_EQ(std::string(out.begin(), out.end()), c.expected) << c.name;
  }
  // A patch may end without its terminator.
  std::vector<u8> out;
  ASSERT_TRUE(ips_apply(source, ips_encode({{0, bytes("A")}}, false, false), out));
  EXPECT_EQ(out[0], 'A');
}

TEST(IpsPatch, AnOffsetSpellingEofEndsThePatch) {
  const std::vector<u8> source = bytes("abc");
  std::vector<u8> out;
  // The three offset bytes 45 4F 46 are the letters E, O and F, the same as the terminator, so the
  // record's data is never applied.
  ASSERT_TRUE(ips_apply(source, ips_encode({{0x454F46, bytes("x")}}, false), out));
  EXPECT_EQ(out, source);
}

TEST(IpsPatch, AWideOffsetAbove16MiBIsApplied) {
  const std::vector<u8> source(16, 1);
  std::vector<u8> out;
  // 16 << 20 is 2^24, the first offset that three bytes cannot hold. One byte written at 5 past it
  // makes the output 6 bytes longer than 2^24, with zeros between the source and that byte.
  ASSERT_TRUE(ips_apply(source, ips_encode({{(16u << 20) + 5, bytes("Z")}}, true), out));
  ASSERT_EQ(out.size(), (16u << 20) + 6);
  EXPECT_EQ(out.back(), 'Z');
  EXPECT_EQ(out[(16u << 20) + 4], 0);
}

TEST(IpsPatch, RefusesDamagedPatchesAndLeavesNoOutput) {
  const std::vector<u8> source = bytes("0123456789");
  // The layout is 5 bytes of magic, 3 of offset, 2 of size, then the data from byte 10. Cutting at
  // 12 leaves two of the four data bytes, cutting at 9 one of the two size bytes.
  auto good = ips_encode({{2, bytes("abcd")}}, false);
  const std::vector<std::vector<u8>> bad = {
      bytes("PATC"),
      bytes("PATCH"),
      bytes("XXXXXEOF"),
      {good.begin(), good.begin() + 12},              // data cut short
      {good.begin(), good.begin() + 9},               // size field cut short
      ips_encode({{0xFFFFFFFFu, bytes("a")}}, true),  // past what any image may grow to
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    // Starts filled, so that finding it empty shows the failed call cleared it.
    std::vector<u8> out = {9, 9};
    EXPECT_FALSE(ips_apply(source, bad[i], out)) << i;
    EXPECT_TRUE(out.empty()) << i;
  }
}

TEST(BpsPatch, EveryActionWithOverlappingTargetCopies) {
  const std::vector<u8> source = bytes("ABCDEFGHIJKLMNOP");
  // source read 4, target read "xyz", source copy from 10, target copy of the last three bytes twice over.
  std::vector<u8> target = bytes("ABCDxyzKLMN");
  // Each step repeats the byte three back, so "LMN" grows by "LMNLMN" to 17 bytes. The matching
  // action copies 6 bytes from 8 when only 3 exist there; it has to go byte by byte, as its second
  // half reads what its first half wrote.
  for (int i = 0; i < 6; ++i) target.push_back(target[target.size() - 3]);
  const std::vector<BpsAction> actions = {
      {BpsAction::SourceRead, 4},
      {BpsAction::TargetRead, 3, 0, bytes("xyz")},
      {BpsAction::SourceCopy, 4, 10},
      {BpsAction::TargetCopy, 6, 8},
  };
  const auto patch = bps_encode(source, target, actions, "<meta/>");
  EXPECT_EQ(ips_detect_format(patch), PatchFormat::Bps);
  std::vector<u8> out;
  ASSERT_TRUE(rom_patch_apply(source, patch, out));
  EXPECT_EQ(out, target);
  // One flipped byte anywhere fails a CRC-32; another source fails the source's.
  for (std::size_t i = 0; i < patch.size(); ++i) {
    auto damaged = patch;
    damaged[i] ^= 0x10;
    EXPECT_FALSE(bps_apply(source, damaged, out)) << i;
    EXPECT_TRUE(out.empty());
  }
  // The length stays the same, so the source's size cannot be what gets the patch refused.
  auto other = source;
  other[3] = '!';
  EXPECT_FALSE(bps_apply(other, patch, out));
}

TEST(BpsPatch, RefusesActionsOutsideTheirBuffers) {
  const std::vector<u8> source = bytes("0123");
  struct Case {
    const char* name;
    std::vector<u8> target;
    std::vector<BpsAction> actions;
  };
  // The source has 4 bytes. A target copy at offset 0 fails as the first action because no output
  // exists yet to copy from.
  const std::vector<Case> cases = {
      {"source read past the source", bytes("012345"), {{BpsAction::SourceRead, 6}}},
      {"source copy before the start", bytes("01"), {{BpsAction::SourceCopy, 2, -1}}},
      {"target copy of nothing yet", bytes("00"), {{BpsAction::TargetCopy, 2, 0}}},
      {"actions short of the target", bytes("0123"), {{BpsAction::SourceRead, 2}}},
      {"action past the target", bytes("01"), {{BpsAction::SourceRead, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<u8> out;
    EXPECT_FALSE(bps_apply(source, bps_encode(source, c.target, c.actions), out)) << c.name;
  }
  // A target size near 2^64 is refused, never thrown.
  std::vector<u8> huge = {'B', 'P', 'S', '1'};
  sablon::testing::bps_number(huge, source.size());
  // This is 2^64 - 6, far beyond what could be allocated. The patch's own checksum goes last, over
  // all bytes before it, so that it matches and is not the reason for the refusal.
  sablon::testing::bps_number(huge, ~u64{0} - 5);
  sablon::testing::bps_number(huge, 0);
  sablon::testing::put_le32(huge, sablon::testing::zlib_crc(source));
  sablon::testing::put_le32(huge, 0);
  sablon::testing::put_le32(huge, sablon::testing::zlib_crc(huge));
  std::vector<u8> out;
  EXPECT_FALSE(bps_apply(source, huge, out));
}

}  // namespace
