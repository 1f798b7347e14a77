#include "ios/storage/sd_capacity.hpp"

namespace sablon::ios {

namespace {

// Below this size a version-1 card states the size exactly through C_SIZE_MULT classes 0..7 of
// 0x800800 << k bytes, with READ_BL_LEN 9.
constexpr u64 kSmallClassLimit = 0x40040000;
constexpr u64 kSmallClassUnit = 0x800800;
constexpr u64 kLargeVersion1Unit = 512 * 1024;  // READ_BL_LEN 10 with C_SIZE_MULT 7
constexpr u64 kHighCapacityUnit = 512 * 1024;

std::optional<u32> small_class(u64 size) {
  for (u32 k = 0; k < 8; ++k) {
    if (size <= (kSmallClassUnit << k) - 1) return k;
  }
  return std::nullopt;
}

}  // namespace

bool sd_high_capacity(u64 size) { return size > kSdStandardCapacityLimit; }

bool sd_size_acceptable(u64 size) {
  const u64 sectors = size / 512;
  if (size < kSmallClassLimit) {
    const auto k = small_class(size);
    return k && sectors % (u64{1} << (*k + 2)) == 0;
  }
  if (size <= kSdStandardCapacityLimit) return sectors % 512 == 0;
  if (size <= kSdHighCapacityLimit) return size % kHighCapacityUnit == 0;
  return false;
}

std::optional<std::array<u8, 16>> sd_capacity_response(u64 size) {
  if (size % 512 != 0 || !sd_size_acceptable(size)) return std::nullopt;
  // c[0] holds CSD bits 127..120, c[14] bits 15..8.
  std::array<u8, 15> c{};
  c[1] = 0x0E;   // TAAC
  c[3] = 0x32;   // TRAN_SPEED
  c[4] = 0x1B;   // CCC 0x1B5 ...
  c[5] = 0x59;   // ... and READ_BL_LEN 9
  c[10] = 0x7F;  // ERASE_BLK_EN, SECTOR_SIZE 0x7F ...
  c[11] = 0x80;
  c[12] = 0x0A;  // R2W_FACTOR 2, WRITE_BL_LEN 9
  c[13] = 0x40;
  if (sd_high_capacity(size)) {
    c[0] = 0x40;
    const u32 c_size = static_cast<u32>(size / kHighCapacityUnit - 1);  // bits 69..48
    c[7] = static_cast<u8>((c_size >> 16) & 0x3F);
    c[8] = static_cast<u8>(c_size >> 8);
    c[9] = static_cast<u8>(c_size);
  } else {
    u32 multiplier;
    u32 c_size;
    if (size < kSmallClassLimit) {
      multiplier = *small_class(size);
      c_size = static_cast<u32>(size / 512 / (u64{1} << (multiplier + 2)) - 1);
    } else {
      // 12 bits of C_SIZE cannot count these in 256 KiB units: state them in 512 KiB units instead.
      c[5] = 0x5A;  // READ_BL_LEN 10
      multiplier = 7;
      c_size = static_cast<u32>(size / kLargeVersion1Unit - 1);
    }
    c[6] = static_cast<u8>((c_size >> 10) & 0x03);  // C_SIZE, bits 73..62
    c[7] = static_cast<u8>(c_size >> 2);
    c[8] = static_cast<u8>((c_size & 0x03) << 6);
    c[9] = static_cast<u8>((multiplier >> 1) & 0x03);  // C_SIZE_MULT, bits 49..47
    c[10] = static_cast<u8>(c[10] | ((multiplier & 1) << 7));
  }
  // Four big-endian words: bits 39..8, 71..40, 103..72 and 127..104.
  return std::array<u8, 16>{c[11], c[12], c[13], c[14], c[7], c[8], c[9], c[10],
                            c[3],  c[4],  c[5],  c[6],  0,    c[0], c[1], c[2]};
}

}  // namespace sablon::ios
