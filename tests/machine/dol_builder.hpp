// Builds DOL files section by section, for tests that need well-formed and damaged programs.
#pragma once

#include <vector>

#include "base/big_endian.hpp"
#include "base/types.hpp"

namespace sablon::machine::testing {

class DolBuilder {
 public:
  DolBuilder() : bytes_(0x100, 0) {}
  // Appends the payload to the file and names it in the slot (text 0..6, data 7..17).
  DolBuilder& section(u32 slot, u32 address, std::vector<u8> payload) {
    put(0x00 + 4 * slot, static_cast<u32>(bytes_.size()));
    put(0x48 + 4 * slot, address);
    put(0x90 + 4 * slot, static_cast<u32>(payload.size()));
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  // Rewrites one header field of a slot: 0 offset, 1 address, 2 size.
  DolBuilder& field(u32 slot, u32 which, u32 value) {
    put(0x48 * which + 4 * slot, value);
    return *this;
  }
  DolBuilder& bss(u32 address, u32 size) {
    put(0xD8, address);
    put(0xDC, size);
    return *this;
  }
  DolBuilder& entry(u32 address) {
    put(0xE0, address);
    return *this;
  }
  std::vector<u8> bytes() const { return bytes_; }

 private:
  void put(u32 at, u32 value) { store_be32(&bytes_[at], value); }
  std::vector<u8> bytes_;
};

inline std::vector<u8> words(std::initializer_list<u32> values) {
  std::vector<u8> out;
  for (u32 value : values) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<u8>(value >> shift));
  }
  return out;
}

}  // namespace sablon::machine::testing
