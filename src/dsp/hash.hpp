// Checksums used by the DSP code: the microcode checksum that identifies an uploaded program, and
// Adler-32 for the coefficient image.
#pragma once

#include <span>

#include "base/types.hpp"

namespace Common {

// Each byte is XORed into the low 8 bits, then the whole value rotates left by 3.
constexpr u32 HashEctor(std::span<const u8> bytes) {
  u32 crc = 0;
  for (const u8 byte : bytes) {
    crc ^= byte;
    crc = (crc << 3) | (crc >> 29);
  }
  return crc;
}

u32 HashAdler32(std::span<const u8> bytes);

}  // namespace Common
