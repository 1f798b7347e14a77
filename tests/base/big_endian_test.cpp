/*
 * Checks the bounded big-endian reader and writer, the plain loads and stores of both byte orders,
 * and the bulk conversion of 16-bit runs. The reader and writer carry a position and a failure
 * state, so their expectations depend on the order of the calls. The run test surrounds its data
 * with guard values to catch accesses outside the requested run.
 */
#include "base/big_endian.hpp"

#include <gtest/gtest.h>

#include <array>

#include "base/little_endian.hpp"

namespace sablon {
namespace {

TEST(BigEndianReader, ReadsFieldsInOrderAndStopsAtTheEnd) {
  const std::array<u8, 10> bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02};
  BigEndianReader in{bytes};
  EXPECT_EQ(in.u16(), 0x1234);
  EXPECT_EQ(in.u32(), 0x56789ABCu);
  EXPECT_EQ(in.u8(), 0xDE);
  EXPECT_TRUE(in.ok());
  // Seven of the ten bytes are used by now, so a four-byte read fails as a whole and yields 0, not
  // a partial value.
  EXPECT_EQ(in.u32(), 0u) << "only three bytes remain";
  EXPECT_FALSE(in.ok());
  // Three bytes are still there, yet the earlier failure makes this read return 0 too.
  EXPECT_EQ(in.u8(), 0) << "a failed reader stays failed";
}

TEST(BigEndianReader, RefusesLengthsPastTheEndWithoutWrapping) {
  const std::array<u8, 4> bytes{0, 2, 0xAA, 0xBB};
  BigEndianReader in{bytes};
  // The two-byte prefix is read first and gives the length 2, which then covers exactly the rest
  // of the array.
  const auto payload = in.bytes(in.u16());
  ASSERT_EQ(payload.size(), 2u);
  EXPECT_EQ(payload[1], 0xBB);
  EXPECT_TRUE(in.at_end());

  BigEndianReader huge{bytes};
  // Adding this length to any nonzero position would wrap to a small number, so the bound has to
  // be checked without that sum.
  EXPECT_TRUE(huge.bytes(~u64{0}).empty());
  EXPECT_FALSE(huge.ok());
}

TEST(BigEndianWriter, WritesBigEndianAndRefusesOverflow) {
  std::array<u8, 6> out{};
  BigEndianWriter w{out};
  w.u32(0xCAFEBABE);
  w.u16(0x0102);
  EXPECT_TRUE(w.ok());
  EXPECT_EQ(out, (std::array<u8, 6>{0xCA, 0xFE, 0xBA, 0xBE, 0x01, 0x02}));
  // Four and two bytes have filled the array. The seventh is refused and the bytes already written
  // stay as they were.
  w.u8(7);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(load_be32(out.data()), 0xCAFEBABEu);
  EXPECT_EQ(load_be64(std::array<u8, 8>{1, 2, 3, 4, 5, 6, 7, 8}.data()), 0x0102030405060708ull);
}

// Every run length around the eight-word step, at an odd byte offset, leaves the words around the run alone.
TEST(BigEndianRuns, LoadAndStoreWordRunsOfAnyLength) {
  for (std::size_t count = 0; count <= 19; ++count) {
    std::array<u8, 1 + 2 * 19> bytes{};
    // The factor 0x11 is odd, so all 39 bytes differ and a swapped or shifted byte cannot go
    // unnoticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<u8>(0x11 * i + 3);
    // One guard word, up to 19 converted words and one more guard word make 21.
    std::array<u16, 21> words;
    words.fill(0xEEEE);
    load_be16_run(&bytes[1], &words[1], count);
    EXPECT_EQ(words[0], 0xEEEE);
    EXPECT_EQ(words[count + 1], 0xEEEE) << count;
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(words[1 + i], (bytes[1 + 2 * i] << 8) | bytes[2 + 2 * i]) << count;

    std::array<u8, 2 + 2 * 19> out;
    out.fill(0x5A);
    store_be16_run(&out[1], &words[1], count);
    EXPECT_EQ(out[0], 0x5A);
    EXPECT_EQ(out[1 + 2 * count], 0x5A) << count;
    EXPECT_TRUE(std::equal(&out[1], &out[1 + 2 * count], &bytes[1])) << count;
  }
}

TEST(LittleEndian, LoadsAndStoresLowByteFirstAtAnyAlignment) {
  const std::array<u8, 9> bytes{0xFF, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
  EXPECT_EQ(load_le16(bytes.data() + 1), 0x5678);
  EXPECT_EQ(load_le32(bytes.data() + 1), 0x12345678u);
  EXPECT_EQ(load_le64(bytes.data() + 1), 0x9ABCDEF012345678ull);
  std::array<u8, 5> out{};
  // Storing at offset 1 must leave out[0] at 0, which the whole-array comparison proves.
  store_le32(out.data() + 1, 0xCAFEBABE);
  EXPECT_EQ(out, (std::array<u8, 5>{0, 0xBE, 0xBA, 0xFE, 0xCA}));
  store_le16(out.data(), 0x0102);
  EXPECT_EQ(out[0], 0x02);
  EXPECT_EQ(out[1], 0x01);
}

}  // namespace
}  // namespace sablon
