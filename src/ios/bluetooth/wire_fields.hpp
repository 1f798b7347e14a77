// Fields of the Bluetooth wire formats (HCI and L2CAP are little-endian, SDP big-endian), read from bytes
// whose length the caller has already checked, and the refusal that stops the controller: every refusal
// is a runtime error carrying its fixed text, caught by the controller's entry points.
#pragma once

#include <stdexcept>

#include "base/types.hpp"

namespace IOS::HLE::wire {

inline u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

inline void put_le16(u8* p, u16 value) {
  p[0] = static_cast<u8>(value);
  p[1] = static_cast<u8>(value >> 8);
}

inline u16 be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }

inline u32 be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

[[noreturn]] inline void fail(const char* message) { throw std::runtime_error(message); }

}  // namespace IOS::HLE::wire
