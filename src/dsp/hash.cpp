/*
 * Computes the Adler-32 of a span with zlib, in pieces of at most 1 GiB so that each length fits
 * zlib's uInt.
 */
#include "dsp/hash.hpp"

#include <zlib.h>

#include <algorithm>

namespace Common {

u32 HashAdler32(std::span<const u8> bytes) {
  // The starting value is 1, which is also the result for empty input.
  uLong sum = adler32(0L, Z_NULL, 0);
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), 1u << 30);
    sum = adler32(sum, bytes.data(), static_cast<uInt>(chunk));
    bytes = bytes.subspan(chunk);
  }
  return static_cast<u32>(sum);
}

}  // namespace Common
