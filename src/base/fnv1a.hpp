// FNV-1a, 64-bit: the identity of a guest code page and of the native layers' code checks; and the
// published 32-bit form, which some recording files carry.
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

inline constexpr u32 kFnv1a32OffsetBasis = 0x811C9DC5u;
inline constexpr u32 kFnv1a32Prime = 0x01000193u;

constexpr u32 fnv1a32(std::span<const u8> bytes, u32 hash = kFnv1a32OffsetBasis) {
  for (const u8 byte : bytes) {
    hash ^= byte;
    hash *= kFnv1a32Prime;
  }
  return hash;
}

}  // namespace sablon
