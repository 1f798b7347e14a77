/*
 * Walks the item table of a SYSCONF image from front to back and picks out one value. Each item's
 * end is the next item's start, so the items must lie edge to edge, and a single malformed one
 * discards a bias already found. Nothing is kept between calls.
 */
#include "ios/fs/sysconf.hpp"

#include <string_view>

#include "base/big_endian.hpp"

namespace sablon::nand {

namespace {

constexpr u32 kTrailerOffset = 16380;
// The largest count whose offset table still ends at the trailer: 6 + 2 * 8187 = 16380.
constexpr u32 kMaxItems = 8186;

enum ItemType : u8 {
  kBigArray = 1,    // u16 length - 1, then the bytes
  kSmallArray = 2,  // u8 length - 1, then the bytes
  kByte = 3,
  kShort = 4,
  kLong = 5,
  kLongLong = 6,
  kBool = 7,
};

// Bytes of a fixed-size value by type; 0 for the arrays and the invalid type 0.
constexpr u8 kFixedValueSize[8] = {0, 0, 0, 1, 2, 4, 8, 1};

}  // namespace

std::optional<u32> sysconf_clock_bias(std::span<const u8> sysconf) {
  if (sysconf.size() != kSysconfSize) return std::nullopt;
  const std::string_view magic(reinterpret_cast<const char*>(sysconf.data()), 4);
  const std::string_view trailer(reinterpret_cast<const char*>(sysconf.data() + kTrailerOffset), 4);
  const u32 count = load_be16(sysconf.data() + 4);
  if (magic != "SCv0" || trailer != "SCed" || count < 1 || count > kMaxItems) return std::nullopt;
  int aspect_items = 0;
  int bias_items = 0;
  u32 bias = 0;
  for (u32 i = 0; i < count; ++i) {
    const u32 start = load_be16(sysconf.data() + 6 + 2 * i);
    const u32 end = load_be16(sysconf.data() + 6 + 2 * (i + 1));
    // The table holds count + 1 offsets after 6 header bytes, so items start at 6 + 2 * (count +
    // 1) = 2 * (count + 4) or later.
    if (start < 2 * (count + 4) || start >= end || end > kTrailerOffset) return std::nullopt;
    const u8 head = sysconf[start];
    // For example 0xA5 gives type 5 and a name of 6 characters, as "IPL.CB" needs.
    const u8 type = head >> 5;
    const u32 name_length = (head & 0x1F) + 1u;
    u32 at = start + 1 + name_length;
    if (at > end || type == 0) return std::nullopt;
    const std::string_view name(reinterpret_cast<const char*>(sysconf.data() + start + 1), name_length);
    u32 value_size;
    if (type == kBigArray) {
      if (at + 2 > end) return std::nullopt;
      value_size = load_be16(sysconf.data() + at) + 1u;
      at += 2;
    } else if (type == kSmallArray) {
      if (at + 1 > end) return std::nullopt;
      value_size = sysconf[at] + 1u;
      at += 1;
    } else {
      value_size = kFixedValueSize[type];
    }
    // The value must fill the item exactly; a type 5 item named "IPL.CB" spans 1 + 6 + 4 = 11
    // bytes.
    if (at + value_size != end) return std::nullopt;
    if (name == "IPL.AR") {
      if (type != kByte || ++aspect_items > 1) return std::nullopt;
    } else if (name == "IPL.CB") {
      if (type != kLong || ++bias_items > 1) return std::nullopt;
      bias = load_be32(sysconf.data() + at);
    }
  }
  if (aspect_items != 1 || bias_items != 1) return std::nullopt;
  return bias;
}

}  // namespace sablon::nand
