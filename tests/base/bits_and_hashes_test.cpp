/*
 * Pins down the arithmetic edges of three small helpers with fixed values: bit fields at a
 * register's limits, range checks whose sums or products would overflow 64 bits, and the FNV-1a
 * hash.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/bit_field.hpp"
#include "base/checked_range.hpp"
#include "base/fnv1a.hpp"

namespace sablon {
namespace {

TEST(BitField, GetsSetsAndSignExtends) {
  using Width = BitField<4, 6>;
  EXPECT_EQ(Width::mask, 0x3F0u);
  EXPECT_EQ(Width::get(0xFFFFu), 0x3Fu);
  EXPECT_EQ(Width::set(0xFFFF'FFFFu, 0), 0xFFFF'FC0Fu);
  EXPECT_EQ(Width::set(0, 0x7F), 0x3F0u) << "bits that do not fit are dropped";
  // Bit 9 is the top bit of this six-bit field, so the raw value 32 reads as 32 - 64 = -32.
  EXPECT_EQ(Width::get_signed(0x200u), -32);
  using Whole = BitField<0, 32>;
  // At full width, building the mask by shifting a 32-bit one by 32 would be undefined.
  EXPECT_EQ(Whole::mask, 0xFFFF'FFFFu);
}

TEST(CheckedRange, SumsDoNotWrap) {
  EXPECT_TRUE(range_within(0, 16, 16));
  EXPECT_TRUE(range_within(16, 0, 16));
  // An empty range may sit at the end, as in the line above, but not beyond it.
  EXPECT_FALSE(range_within(17, 0, 16));
  // The sum would wrap to 3, which is below 16 and would pass a naive comparison.
  EXPECT_FALSE(range_within(8, ~u64{0} - 4, 16));
  EXPECT_FALSE(checked_add(~u64{0}, 1).has_value());
  // The product is 2^64, which would wrap to 0.
  EXPECT_FALSE(checked_mul(u64{1} << 33, u64{1} << 31).has_value());
  std::array<u8, 8> bytes{};
  EXPECT_TRUE(checked_subspan(std::span<u8>{bytes}, 4, 4).has_value());
  EXPECT_FALSE(checked_subspan(std::span<u8>{bytes}, 5, 4).has_value());
}

TEST(Fnv1a64, MatchesPublishedValues) {
  // Reference values of the FNV-1a 64-bit test suite.
  EXPECT_EQ(fnv1a64(std::string_view{""}), 0xCBF29CE484222325ull);
  EXPECT_EQ(fnv1a64(std::string_view{"a"}), 0xAF63DC4C8601EC8Cull);
  EXPECT_EQ(fnv1a64(std::string_view{"foobar"}), 0x85944171F73967E8ull);
  // A page of zero bytes, the identity of an all-zero guest page.
  const std::vector<u8> zero_page(4096, 0);
  EXPECT_EQ(fnv1a64(zero_page), 0xB93A0C83CE3B6325ull);
}

}  // namespace
}  // namespace sablon
