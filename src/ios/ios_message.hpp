// The IOS request record (`WiiIosMessage`) as it lies in guest memory, 32 big-endian bytes, and the
// vector table of an ioctlv. The reply stores the result at +4, the answered command at +8 and the reply
// marker 8 at +0.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "base/types.hpp"
#include "ios/guest_memory.hpp"

namespace sablon::ios {

inline constexpr u32 kIosMessageSize = 32;

enum IosCommand : u32 {
  kIosOpen = 1,
  kIosClose = 2,
  kIosRead = 3,
  kIosWrite = 4,
  kIosSeek = 5,
  kIosIoctl = 6,
  kIosIoctlv = 7,
  kIosReplyMarker = 8,
};

inline constexpr u32 kIosResultOffset = 0x04;
inline constexpr u32 kIosReplyCommandOffset = 0x08;

struct IosRequest {
  u32 address = 0;
  u32 command = 0;
  u32 descriptor = 0;
  std::array<u32, 5> arguments{};  // the words at 0x0C..0x1C

  static IosRequest parse(std::span<const u8> record, u32 address);

  // open
  u32 path() const { return arguments[0]; }
  u32 mode() const { return arguments[1]; }
  // read, write
  u32 buffer() const { return arguments[0]; }
  u32 length() const { return arguments[1]; }
  // seek
  s32 offset() const { return static_cast<s32>(arguments[0]); }
  s32 whence() const { return static_cast<s32>(arguments[1]); }
  // ioctl and ioctlv
  u32 number() const { return arguments[0]; }
  u32 in_address() const { return arguments[1]; }
  u32 in_length() const { return arguments[2]; }
  u32 out_address() const { return arguments[3]; }
  u32 out_length() const { return arguments[4]; }
  u32 in_count() const { return arguments[1]; }
  u32 io_count() const { return arguments[2]; }
  u32 table() const { return arguments[3]; }
};

struct IosVector {
  u32 address = 0;
  u32 size = 0;
};

inline constexpr u32 kMaxIosVectors = 16;

struct IosVectors {
  std::array<IosVector, kMaxIosVectors> entries{};
  u32 count = 0;
  const IosVector& operator[](u32 i) const { return entries[i]; }
};

// The first `count` entries of a vector table; nothing when there are more than kMaxIosVectors or the
// table is not a usable guest buffer of 8 bytes per entry. No vectors at all needs no table.
std::optional<IosVectors> read_vectors(const GuestMemory& guest, u32 table, u64 count);

}  // namespace sablon::ios
