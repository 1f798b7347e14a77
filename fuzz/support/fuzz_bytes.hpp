// Reads typed values from the front of a fuzz input; once the input runs out, every value read is zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sablon::fuzzing {

struct FuzzBytes {
  const std::uint8_t* data;
  std::size_t size;

  void take(void* out, std::size_t n) {
    if (n == 0) return;
    const std::size_t have = n < size ? n : size;
    if (have != 0) std::memcpy(out, data, have);
    std::memset(static_cast<std::uint8_t*>(out) + have, 0, n - have);
    data += have;
    size -= have;
  }

  template <typename T>
  T get() {
    T value;
    take(&value, sizeof value);
    return value;
  }
};

}  // namespace sablon::fuzzing
