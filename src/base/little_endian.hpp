// Little-endian loads and stores, for the outside formats that are written that way (patch footers,
// saved-state and replay headers). Reads need at least sizeof(T) bytes at `p`; callers check the length.
#pragma once

#include <bit>
#include <cstring>

#include "base/big_endian.hpp"
#include "base/types.hpp"

namespace sablon {

template <typename T>
inline T load_le(const void* p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) value = byte_swap(value);
  return value;
}

template <typename T>
inline void store_le(void* p, T value) {
  if constexpr (std::endian::native == std::endian::big) value = byte_swap(value);
  std::memcpy(p, &value, sizeof(T));
}

inline u16 load_le16(const void* p) { return load_le<u16>(p); }
inline u32 load_le32(const void* p) { return load_le<u32>(p); }
inline u64 load_le64(const void* p) { return load_le<u64>(p); }
inline void store_le16(void* p, u16 v) { store_le(p, v); }
inline void store_le32(void* p, u32 v) { store_le(p, v); }

}  // namespace sablon
