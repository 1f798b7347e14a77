#include "base/big_endian.hpp"

#include <gtest/gtest.h>

#include <array>

namespace sablon {
namespace {

TEST(BigEndianReader, ReadsFieldsInOrderAndStopsAtTheEnd) {
  const std::array<u8, 10> bytes{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0x01, 0x02};
  BigEndianReader in{bytes};
  EXPECT_EQ(in.u16(), 0x1234);
  EXPECT_EQ(in.u32(), 0x56789ABCu);
  EXPECT_EQ(in.u8(), 0xDE);
  EXPECT_TRUE(in.ok());
  EXPECT_EQ(in.u32(), 0u) << "only three bytes remain";
  EXPECT_FALSE(in.ok());
  EXPECT_EQ(in.u8(), 0) << "a failed reader stays failed";
}

TEST(BigEndianReader, RefusesLengthsPastTheEndWithoutWrapping) {
  const std::array<u8, 4> bytes{0, 2, 0xAA, 0xBB};
  BigEndianReader in{bytes};
  const auto payload = in.bytes(in.u16());
  ASSERT_EQ(payload.size(), 2u);
  EXPECT_EQ(payload[1], 0xBB);
  EXPECT_TRUE(in.at_end());

  BigEndianReader huge{bytes};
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
  w.u8(7);
  EXPECT_FALSE(w.ok());
  EXPECT_EQ(load_be32(out.data()), 0xCAFEBABEu);
  EXPECT_EQ(load_be64(std::array<u8, 8>{1, 2, 3, 4, 5, 6, 7, 8}.data()), 0x0102030405060708ull);
}

}  // namespace
}  // namespace sablon
