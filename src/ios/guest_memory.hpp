// The guest as the IOS devices see it: the one buffer check that every device applies to a guest address
// before it reads or writes there, and the store path through which device data reaches guest memory with
// the effects of a guest store (reservations cleared, translated code over the bytes invalidated).
#pragma once

#include <optional>
#include <span>

#include "base/types.hpp"

struct CPUState;

namespace sablon::ios {

// MEM1 and MEM2 views: each view's offset must also lie below the memory's current size.
inline constexpr u32 kMem1ViewSize = 0x1800000;
inline constexpr u32 kMem2ViewSize = 0x4000000;
inline constexpr u32 kMem2Physical = 0x10000000;

class GuestMemory {
 public:
  explicit GuestMemory(CPUState* cpu) : cpu_(cpu) {}

  // The address lies in a MEM1 view (physical, 0x80000000, 0xC0000000) or a MEM2 view (0x10000000,
  // 0x90000000, 0xD0000000) of the current memory sizes.
  bool accepts(u32 address) const;
  // The physical address (MEM1 from 0, MEM2 from 0x10000000) of an accepted address.
  std::optional<u32> physical(u32 address) const;
  // The host bytes [address, address + length) when the address is accepted and resolves with at least
  // `length` bytes available behind it. Reading through the span is fine; writes go through store().
  std::optional<std::span<u8>> buffer(u32 address, u64 length) const;
  std::optional<u32> read32(u32 address) const;
  // The bytes from an accepted address to the end of its memory block, at most `limit` of them.
  std::optional<std::span<u8>> reachable(u32 address, u32 limit) const;

  void store8(u32 address, u8 value);
  void store32(u32 address, u32 value);
  // The same as storing each byte in turn, with code invalidation and the reservation handled once for
  // the range. The range must have passed buffer().
  void store(u32 address, std::span<const u8> bytes);
  // Stores `length` zero bytes.
  void store_zero(u32 address, u64 length);

  u64 now() const;
  u32 pc() const;
  // Ends the running slice at once (the driver then looks at what changed).
  void end_slice();
  CPUState* cpu() const { return cpu_; }

 private:
  CPUState* cpu_;
};

}  // namespace sablon::ios
