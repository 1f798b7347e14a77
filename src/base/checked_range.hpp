// Range tests done in 64 bits, so that sums of outside lengths cannot wrap.
#pragma once

#include <optional>
#include <span>

#include "base/types.hpp"

namespace sablon {

// True when [offset, offset + size) lies within [0, limit).
constexpr bool range_within(u64 offset, u64 size, u64 limit) { return offset <= limit && size <= limit - offset; }

// The sub-span [offset, offset + size), or nothing when it does not lie within `bytes`.
template <typename T>
constexpr std::optional<std::span<T>> checked_subspan(std::span<T> bytes, u64 offset, u64 size) {
  if (!range_within(offset, size, bytes.size())) return std::nullopt;
  return bytes.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(size));
}

// a + b, or nothing when the sum passes 64 bits.
constexpr std::optional<u64> checked_add(u64 a, u64 b) {
  u64 sum;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

constexpr std::optional<u64> checked_mul(u64 a, u64 b) {
  u64 product;
  if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
  return product;
}

}  // namespace sablon
