#include <gtest/gtest.h>

#include <array>

#include "renderer/orlith/frame/range.hpp"

namespace {

TEST(ByteBuffer, OwnedBufferGrowsZeroFillingPaddingAndDoubling) {
  orlith::ByteBuffer buffer;
  const std::array<std::uint8_t, 3> bytes{7, 8, 9};
  buffer.append(bytes.data(), bytes.size());
  EXPECT_EQ(buffer.capacity(), 3u);  // an empty buffer allocates exactly what is needed
  buffer.pad_to(8);
  EXPECT_EQ(buffer.size(), 8u);
  EXPECT_EQ(buffer.capacity(), 8u);
  for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(buffer.data()[i], 0) << i;
  buffer.append(bytes.data(), 1);
  EXPECT_EQ(buffer.capacity(), 16u);
  buffer.pad_to_stride(12);  // 9 bytes become 12: strides need not be powers of two
  EXPECT_EQ(buffer.size(), 12u);
  buffer.pad_to(0);
  EXPECT_EQ(buffer.size(), 12u);
}

TEST(ByteBuffer, WrappedMemoryKeepsItsPaddingBytesAndNeverGrows) {
  std::array<std::uint8_t, 16> area;
  area.fill(0xAA);
  orlith::ByteBuffer buffer;
  buffer.wrap(area.data(), area.size());
  buffer.append("x", 1);
  buffer.pad_to(4);
  EXPECT_EQ(buffer.size(), 4u);
  EXPECT_EQ(area[1], 0xAA);  // padding inside the capacity is left as it was
  EXPECT_EQ(buffer.extend(12), 4u);
  EXPECT_DEATH(buffer.append("y", 1), "overflow");
}

}  // namespace
