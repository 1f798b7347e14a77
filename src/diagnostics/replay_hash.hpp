// The 64-bit hash written into recording files for snapshots and frame parts. It uses the primes of the
// 64-bit xxHash but is its own, simpler procedure: one accumulator, no seed, its own tail and length mix.
// Feeding may be split anywhere; the result is the same as for the bytes in one piece.
#pragma once

#include <array>
#include <span>

#include "base/types.hpp"

namespace trelk::diagnostics {

class ReplayHash {
 public:
  void update(const void* data, u64 length);
  void update(std::span<const u8> bytes) { update(bytes.data(), bytes.size()); }
  // The hash of everything fed so far; feeding may go on afterwards.
  u64 finish() const;

 private:
  void absorb_word(u64 word);

  u64 accumulator_ = kPrime1;
  u64 total_length_ = 0;
  std::array<u8, 8> buffer_{};
  u32 buffered_ = 0;

 public:
  static constexpr u64 kPrime1 = 0x9E3779B185EBCA87ull;
  static constexpr u64 kPrime2 = 0xC2B2AE3D27D4EB4Full;
  static constexpr u64 kPrime3 = 0x165667B19E3779F9ull;
};

u64 replay_hash(const void* data, u64 length);

}  // namespace trelk::diagnostics
