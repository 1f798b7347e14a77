// The fixed constants of the WiiConnect24 id and of the System Menu's settings file, kept in one place.
// The settings seed is the one publicly documented for the console's setting.txt; the id's masks and
// permutations are this system's own. Neither has been checked against a console.
#pragma once

#include <array>

#include "base/types.hpp"

namespace sablon::nand::nwc24 {

// Start of the key word that setting.txt is scrambled with; it rotates left by one bit per byte.
inline constexpr u32 kSettingSeed = 0x73B5DBFA;

// Masks applied before and after the nibble and byte permutations of the id.
inline constexpr u64 kFirstMask = 0x0000B3B3B3B3B3B3;
inline constexpr u64 kSecondMask = 0x00005E4A3C7B2D91;

// Image of each 4-bit value.
inline constexpr std::array<u8, 16> kNibblePermutation = {0x9, 0x4, 0xE, 0x1, 0xB, 0x7, 0x0, 0xD,
                                                          0x3, 0xA, 0x6, 0xF, 0x2, 0x8, 0x5, 0xC};
// Output byte i takes input byte kBytePermutation[i] (bytes 0 to 5 of the 48 low bits).
inline constexpr std::array<u8, 6> kBytePermutation = {3, 0, 5, 1, 4, 2};

// The generator of the 10 check bits.
inline constexpr u64 kCheckPolynomial = 0x635;

}  // namespace sablon::nand::nwc24
