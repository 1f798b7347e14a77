// FNV-1a, 64-bit: the identity of a guest code page and of the native layers' code checks.
#pragma once

#include <span>
#include <string_view>

#include "base/types.hpp"

namespace sablon {

inline constexpr u64 kFnv1a64OffsetBasis = 0xCBF29CE484222325ull;
inline constexpr u64 kFnv1a64Prime = 0x100000001B3ull;

constexpr u64 fnv1a64(std::span<const u8> bytes, u64 hash = kFnv1a64OffsetBasis) {
  for (const u8 byte : bytes) {
    hash ^= byte;
    hash *= kFnv1a64Prime;
  }
  return hash;
}

constexpr u64 fnv1a64(std::string_view text, u64 hash = kFnv1a64OffsetBasis) {
  for (const char c : text) {
    hash ^= static_cast<u8>(c);
    hash *= kFnv1a64Prime;
  }
  return hash;
}

}  // namespace sablon
